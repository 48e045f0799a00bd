#include "store/TransactionGuard.h"
#include "core/CatalogueError.h"
#include "core/HandlerGuard.h"
#include "store/CatalogueFile.h"
#include "store/CatalogueSeeds.h"
#include "store/FilmOperations.h"
#include "store/FolderOperations.h"
#include "store/StoredVariables.h"
#include "store/UploadOperations.h"
#include "tests/support/CatalogueFixture.h"

#include <functional>

class TransactionGuardTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // Kept because reopen() needs the path to attach the same file again.
        file = newCatalogue();
    }

    CatalogueTransaction& transaction() { return catalogue().transaction; }
    // Detaches and attaches again: what is read afterwards was committed.
    void reopen()
    {
        DetachBase();
        AttachBase(file);
    }
    // Every row of the catalogue's own tables.
    QList<QVariantList> everything()
    {
        QList<QVariantList> out;
        // The fixed order makes two snapshots comparable with ==; without it the same rows could
        // come back in a different sequence and count as a change.
        for (const char* sql :
             {"select * from DIF_VARS order by NAME_U", "select * from FRIEND_TABLE order by 1",
              "select * from ARCHIV_BASE order by 1", "select * from ALL_FILMS order by 1",
              "select * from FILM_PROPERTIES order by 1", "select * from FOLDERS_BASE order by 1"})
            out << rows(QString::fromLatin1(sql));
        return out;
    }
    // Sorted by ID, so expected lists name the films in the order they were added.
    QStringList titles()
    {
        QStringList out;
        for (const QVariantList& row : rows(u"select NAME_U from ALL_FILMS order by ID"_qs))
            out << row[0].toString();
        return out;
    }
    static TFilm film(const QString& name)
    {
        TFilm f;
        f.name = name;
        return f;
    }

    QString file;
};

TEST_F(TransactionGuardTest, NoOperationCommitsInsideAnOpenTransaction)
{
    // These rows give the update, lend, copy and delete operations something to work on. No
    // transaction is open yet, so each call commits its own work before the snapshot is taken.
    const int copy = addFilm(u"Present"_qs);
    const int folder = InsertFolder(u"Shelf"_qs, 0, 0);
    SaveFriend(5, u"Friend"_qs);
    const QList<QVariantList> before = everything();

    const struct {
        const char* name;
        std::function<void()> operation;
    } operations[] = {
        {"SetVar", [] { SetVar(u"CurentMarker"_qs, u"2"_qs); }},
        {"SaveFriend", [] { SaveFriend(6, u"Other"_qs); }},
        {"InsertArchive", [] { InsertArchive(7, u"Archive"_qs, u"https://example.org"_qs); }},
        {"InsertFilm", [] { InsertFilm(film(u"New"_qs), {}); }},
        {"UpdateFilm",
         [copy] {
             TFilmProperties p;
             p.propertiesId = copy;
             p.filmType = 3;
             UpdateFilm(film(u"Renamed"_qs), p);
         }},
        {"LendFilm", [copy] { LendFilm(copy, u"Friend"_qs); }},
        {"MarkFilmDeleted", [copy] { MarkFilmDeleted(copy); }},
        {"InsertFolder", [folder] { InsertFolder(u"Inner"_qs, folder, 1); }},
        {"FileCopyInFolder", [copy, folder] { FileCopyInFolder(copy, folder); }},
        {"DeleteFolderRow", [folder] { DeleteFolderRow(folder); }},
        {"MarkCopySent", [copy] { MarkCopySent(copy); }},
        {"MarkTitleSent", [] { MarkTitleSent(2); }},
    };
    for (const auto& o : operations) {
        SCOPED_TRACE(o.name);
        {
            ScopedRollback outer(transaction());
            // active() alone would miss an operation that ended this transaction and started
            // another; an unchanged serial rules that out.
            const quint64 serial = transaction().serial();
            o.operation();
            EXPECT_TRUE(transaction().active());
            EXPECT_EQ(transaction().serial(), serial);
            // Shows that the operation did something, as otherwise the comparison after the
            // rollback would prove nothing. The read joins the open transaction, so it sees
            // uncommitted rows and does not commit them.
            EXPECT_NE(everything(), before);
        }
        // outer was left without commit(), so the file must again hold exactly what it held
        // before. This also gives the next operation the same starting point.
        reopen();
        EXPECT_EQ(everything(), before);
    }
    // Film operations report a refusal in a dialog instead of throwing, so the list of dialogs
    // must be empty too.
    EXPECT_TRUE(presenter.shown().isEmpty());
}

TEST_F(TransactionGuardTest, TheOuterCommitKeepsTheInnerWork)
{
    {
        ScopedCommit outer(transaction());
        // False for the guard that started the transaction, true for one that found it already
        // active.
        EXPECT_FALSE(outer.joined());
        SetVar(u"CurentFilmType"_qs, u"3"_qs);
        InsertFilm(film(u"Inside"_qs), {});
        {
            ScopedCommit inner(transaction());
            EXPECT_TRUE(inner.joined());
            InsertFolder(u"Folder"_qs, 0, 0);
            inner.commit(); // joined: commits nothing
            EXPECT_TRUE(transaction().active());
        }
        // The end of the inner guard must not close the transaction either: that is left to the
        // guard that started it.
        EXPECT_TRUE(transaction().active());
        outer.commit();
        EXPECT_FALSE(transaction().active());
    }
    reopen();
    EXPECT_EQ(GetVar(u"CurentFilmType"_qs), u"3"_qs);
    EXPECT_EQ(titles(), QStringList{u"Inside"_qs});
    EXPECT_EQ(scalar(u"select count(*) from FOLDERS_BASE"_qs).toInt(), 1);
}

TEST_F(TransactionGuardTest, AFailedInnerOperationLosesOnlyItsOwnWork)
{
    const QList<int> before{addFilm(u"Before"_qs)};
    {
        ScopedCommit outer(transaction());
        const quint64 serial = transaction().serial();
        SetVar(u"first"_qs, u"1"_qs);
        InsertFilm(film(u"Kept 1"_qs), {});
        guarded([&] { InsertFilm(film(QString(901, u'x')), {}); }); // the title is too long
        TFilmProperties nowhere;
        nowhere.folderId = 99; // no such folder: the title is made, then the copy is refused
        guarded([&] { InsertFilm(film(u"Orphan"_qs), nowhere); });
        TFilmProperties missing;
        missing.propertiesId = 12345;
        guarded([&] { UpdateFilm(film(u"Nobody"_qs), missing); });
        SetVar(u"second"_qs, u"2"_qs);
        InsertFilm(film(u"Kept 2"_qs), {});
        EXPECT_EQ(transaction().serial(), serial);
        EXPECT_TRUE(transaction().active());
    }
    ASSERT_EQ(presenter.shown().size(), 3);
    reopen();
    EXPECT_EQ(titles(), (QStringList{u"Before"_qs, u"Kept 1"_qs, u"Kept 2"_qs}));
    EXPECT_EQ(scalar(u"select count(*) from FILM_PROPERTIES"_qs).toInt(), 3);
    EXPECT_EQ(GetVar(u"first"_qs), u"1"_qs);
    EXPECT_EQ(GetVar(u"second"_qs), u"2"_qs);
}

TEST_F(TransactionGuardTest, AFailureOfTheOuterStepAfterAnInnerSuccess)
{
    const struct {
        const char* name;
        bool outerRollsBack; // else it commits also when an error passes
        bool nestedRollbackGuard;
        // Follows outerRollsBack alone. A commit of the inner guard cannot save work that the
        // outer guard then drops.
        bool kept;
    } cases[] = {
        {"committing step", false, false, true},
        {"committing step, inner savepoint", false, true, true},
        {"rolling-back step", true, false, false},
        {"rolling-back step, inner savepoint", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the film a committing case left behind, so that titles() shows only what the
        // current case kept.
        execSql(u"delete from ALL_FILMS"_qs);
        const auto step = [&] {
            InsertFilm(film(u"Inner"_qs), {});
            if (c.nestedRollbackGuard) {
                ScopedRollback inner(transaction());
                EXPECT_TRUE(inner.joined());
                // The variable outlives a case, so it holds the case name. In the fourth case the
                // value left by the second is still there, and only the comparison by name shows
                // that the fourth one's write was undone.
                SetVar(u"inner"_qs, QString::fromLatin1(c.name));
                inner.commit();
            }
            // Leaves through the outer guard without commit(), so the guard's destructor decides
            // what happens to the work already done.
            throw CatalogueError(u"the step fails"_qs);
        };
        EXPECT_THROW(
            {
                if (c.outerRollsBack) {
                    ScopedRollback outer(transaction());
                    step();
                } else {
                    ScopedCommit outer(transaction());
                    step();
                }
            },
            CatalogueError);
        EXPECT_FALSE(transaction().active());
        reopen();
        EXPECT_EQ(titles(), c.kept ? QStringList{u"Inner"_qs} : QStringList{});
        if (c.nestedRollbackGuard) {
            EXPECT_EQ(GetVar(u"inner"_qs) == QString::fromLatin1(c.name), c.kept);
        }
    }
    EXPECT_TRUE(presenter.shown().isEmpty());
}

TEST_F(TransactionGuardTest, NestedSavepointsUndoInnermostFirst)
{
    {
        ScopedCommit outer(transaction());
        SetVar(u"outer"_qs, u"1"_qs);
        {
            ScopedRollback middle(transaction());
            SetVar(u"middle"_qs, u"1"_qs);
            {
                ScopedRollback inner(transaction());
                SetVar(u"inner"_qs, u"1"_qs);
                // not committed: only "inner" goes
            }
            // Read while middle is still open: the innermost work is gone and the work around it
            // is untouched.
            EXPECT_EQ(GetVar(u"inner"_qs), QString());
            EXPECT_EQ(GetVar(u"middle"_qs), u"1"_qs);
            // Hands the work on to outer. Without this call middle's destructor would undo it, as
            // happens to "dropped" below.
            middle.commit();
        }
        {
            // Opened after middle was kept, at the same level: undoing it must not take middle's
            // work along.
            ScopedRollback dropped(transaction());
            SetVar(u"dropped"_qs, u"1"_qs);
        }
    }
    reopen();
    EXPECT_EQ(GetVar(u"outer"_qs), u"1"_qs);
    EXPECT_EQ(GetVar(u"middle"_qs), u"1"_qs);
    EXPECT_EQ(GetVar(u"inner"_qs), QString());
    EXPECT_EQ(GetVar(u"dropped"_qs), QString());
}

TEST_F(TransactionGuardTest, DestructorsNeverThrow)
{
    // The transaction a nested guard joined was ended under it by someone else.
    EXPECT_NO_THROW({
        ScopedRollback outer(transaction());
        ScopedRollback inner(transaction());
        SetVar(u"ended"_qs, u"1"_qs);
        transaction().commit();
        inner.commit(); // nothing left to keep
    });
    // commit() ended the transaction inside the block, so the destructors found nothing to undo.
    // That is why "ended" is still stored at the end, although outer is a ScopedRollback without
    // commit().
    EXPECT_FALSE(transaction().active());

    // The connection goes away while guards are open: ending them fails quietly.
    EXPECT_NO_THROW({
        ScopedCommit outer(transaction());
        ScopedRollback inner(transaction());
        SetVar(u"lost"_qs, u"1"_qs);
        catalogue().database.disconnect();
    });
    reopen();
    EXPECT_EQ(GetVar(u"lost"_qs), QString());
    // The same loss with a ScopedRollback outermost, whose destructor has to attempt a rollback
    // instead of a commit on the closed connection.
    EXPECT_NO_THROW({
        ScopedRollback outer(transaction());
        SetVar(u"lost"_qs, u"2"_qs);
        catalogue().database.disconnect();
    });

    reopen();
    EXPECT_EQ(GetVar(u"ended"_qs), u"1"_qs);
    EXPECT_EQ(GetVar(u"lost"_qs), QString());
    // And the catalogue takes work again.
    SetVar(u"after"_qs, u"1"_qs);
    reopen();
    EXPECT_EQ(GetVar(u"after"_qs), u"1"_qs);
}

TEST_F(TransactionGuardTest, AnExplicitCommitReportsItsFailure)
{
    ScopedCommit guard(transaction());
    SetVar(u"lost"_qs, u"1"_qs);
    catalogue().database.disconnect();
    // Unlike a destructor, commit() throws, so the caller learns that the work was not stored. The
    // transaction counts as ended all the same.
    EXPECT_THROW(guard.commit(), CatalogueError);
    EXPECT_FALSE(transaction().active());
}

// The shared query reuses what it prepared: bound anew it reads the new row, and after the
// transaction ended (with the select still open) it reads what was committed since.
TEST_F(TransactionGuardTest, AReusedStatementReadsWhatIsStoredNow)
{
    const int first = addFilm(u"First"_qs);
    const int second = addFilm(u"Second"_qs);
    CatalogueQuery& q = catalogue().query;
    const QString select = u"select f.NAME_U from ALL_FILMS f join FILM_PROPERTIES p on "
                           "p.ALL_FILMS_ID=f.ID where p.PROPERTIES_ID=:val1"_qs;
    auto nameOf = [&](int copy) {
        // The text is the same in every call, so the prepared statement can be kept and only the
        // copy's id changes.
        q.setSql(select);
        q.bind(0, copy);
        q.open();
        return q.eof() ? QString() : q.field(0).toString();
    };

    transaction().start();
    EXPECT_EQ(nameOf(first), u"First"_qs);
    q.close();
    EXPECT_EQ(nameOf(second), u"Second"_qs); // the same statement, bound anew
    transaction().commit();                  // with the select still open

    TFilmProperties p;
    p.propertiesId = first;
    // No transaction is active here, so the update commits by itself and the rollbacks below
    // cannot undo it.
    UpdateFilm(film(u"Renamed"_qs), p);

    // The first round follows a commit and the second a rollback, so the statement is tried after
    // both ways of ending a transaction.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        transaction().start();
        // In round 0 this closes the select left open across the commit; in round 1 the query is
        // already closed and the call must do no harm.
        q.close();
        EXPECT_EQ(nameOf(first), u"Renamed"_qs);
        q.close();
        transaction().rollback();
    }
    reopen();
    EXPECT_EQ(titles().count(u"Renamed"_qs), 1);
    EXPECT_TRUE(presenter.shown().isEmpty());
}
