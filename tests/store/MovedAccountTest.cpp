// Save As takes the server account to the copy and leaves a note in the original, which then
// exchanges under no account; a note that a kill left half-made is settled at the next opening.
#include "store/MovedAccount.h"
#include "core/CatalogueError.h"
#include "core/HandlerGuard.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueFile.h"
#include "store/StoredVariables.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/EngineReadOnly.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// The rows that say what is stored per film, in a fixed order.
const QString kFilmRows = QStringLiteral(
    "select p.PROPERTIES_ID, p.ALL_FILMS_ID, p.FRIEND_ID_LNK, p.STATUS, p.FILM_TYPE, p.SEND_STATUS, "
    "f.SEND_STATUS from FILM_PROPERTIES p join ALL_FILMS f on f.ID = p.ALL_FILMS_ID order by 1");
const QString kVariables = QStringLiteral("select NAME_U, VALUE_U from DIF_VARS order by NAME_U");

} // namespace

class MovedAccountTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        original = newCatalogue(QStringLiteral("Dored.cgdb"));
        copy = path(QStringLiteral("copy.cgdb"));
    }

    void registerAccount()
    {
        SetVar(u"login"_qs, u"4711"_qs);
        SetVar(u"password"_qs, u"secret1"_qs);
        SetVar(u"NickName"_qs, u"Алиса"_qs);
        SetVar(u"UseInternet"_qs, u"1"_qs);
    }

    QString original;
    QString copy;
};

TEST_F(MovedAccountTest, SaveAsTakesTheAccountToTheCopyAndNotesTheOriginal)
{
    registerAccount();
    addFilm(u"Alpha"_qs);
    addFilm(u"Beta"_qs);
    const QList<QVariantList> films = rows(kFilmRows);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    ASSERT_TRUE(guarded([&] { CopyBaseTo(copy); }));
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    EXPECT_TRUE(presenter.shown().isEmpty());

    // The copy is attached and keeps the account, with no note of its own.
    ASSERT_EQ(catalogue().currentFile, copy);
    EXPECT_TRUE(hasOwnAccount());
    EXPECT_FALSE(accountMovedAway());
    EXPECT_EQ(GetVar(u"login"_qs), u"4711"_qs);
    EXPECT_EQ(GetVar(u"password"_qs), u"secret1"_qs);
    EXPECT_EQ(rows(kFilmRows), films);

    AttachBase(original);
    EXPECT_FALSE(hasOwnAccount());
    EXPECT_TRUE(accountMovedAway());
    const std::optional<MovedAccount> moved = movedAccount();
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->copy, copy);
    EXPECT_FALSE(moved->told);
    EXPECT_TRUE(moved->when >= before && moved->when <= after)
        << moved->when.toString(Qt::ISODate).toStdString();
    // Nothing else changes: the films and their upload states, the account's own variables.
    EXPECT_EQ(rows(kFilmRows), films);
    EXPECT_EQ(GetVar(u"basever"_qs), u"1"_qs);
    EXPECT_EQ(GetVarInt(u"UseInternet"_qs), 1);
    // Settling a complete note and telling it change nothing but the told mark.
    settleAccountMove();
    markAccountMoveTold();
    ASSERT_TRUE(movedAccount().has_value());
    EXPECT_TRUE(movedAccount()->told);
    EXPECT_EQ(movedAccount()->copy, copy);
    // A copy deleted later does not give the account back.
    ASSERT_TRUE(QFile::remove(copy));
    settleAccountMove();
    EXPECT_TRUE(accountMovedAway());

    // A new account registered here clears the note.
    clearAccountMove();
    EXPECT_TRUE(hasOwnAccount());
    EXPECT_FALSE(movedAccount().has_value());
}

// Without an account, onto an existing file, or from a file whose account had gone already,
// the original's stored variables stay exactly as they were.
TEST_F(MovedAccountTest, ASaveAsThatMovesNoAccountLeavesTheOriginalAsItWas)
{
    struct Case {
        const char* what;
        bool account;
        bool movedBefore;
        bool targetExists;
    };
    const Case cases[] = {
        {"no account", false, false, false},
        {"onto an existing file", true, false, true},
        {"account gone already", true, true, false},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("original%1.cgdb").arg(++serial));
        const QString target = path(QStringLiteral("target%1.cgdb").arg(serial));
        if (c.targetExists) {
            makeCatalogue(target);
            DetachBase();
        }
        makeCatalogue(file);
        if (c.account)
            registerAccount();
        if (c.movedBefore) {
            markAccountMoving(path(u"elsewhere.cgdb"_qs), QDateTime::currentDateTimeUtc());
            markAccountMoved();
        }
        const QList<QVariantList> variables = rows(kVariables);
        presenter.clear();
        const bool copied = guarded([&] { CopyBaseTo(target); });
        EXPECT_EQ(copied, !c.targetExists);
        AttachBase(file);
        EXPECT_EQ(rows(kVariables), variables);
        if (copied) {
            AttachBase(target);
            // The copy carries the original's state: an account gone before stays gone.
            EXPECT_EQ(accountMovedAway(), c.movedBefore);
        }
    }
}

// The states a kill between the steps of Save As leaves, as the next opening settles them.
TEST_F(MovedAccountTest, AHalfMadeNoteIsSettledByWhetherTheCopyGotItsName)
{
    for (const bool copyThere : {false, true}) {
        SCOPED_TRACE(copyThere ? "killed after the copy got its name"
                               : "killed before the copy got its name");
        const QString file = path(copyThere ? u"a.cgdb"_qs : u"b.cgdb"_qs);
        const QString target = path(copyThere ? u"a-copy.cgdb"_qs : u"b-copy.cgdb"_qs);
        makeCatalogue(file);
        registerAccount();
        if (copyThere) {
            ASSERT_TRUE(guarded([&] { CopyBaseTo(target); }));
            AttachBase(file);
            clearAccountMove();
        }
        markAccountMoving(target, QDateTime::currentDateTimeUtc());
        // Until settled, the file exchanges under no account, and there is nothing to tell yet.
        EXPECT_FALSE(hasOwnAccount());
        EXPECT_FALSE(movedAccount().has_value());
        DetachBase();
        AttachBase(file);
        settleAccountMove();
        EXPECT_EQ(hasOwnAccount(), !copyThere);
        EXPECT_EQ(movedAccount().has_value(), copyThere);
        if (copyThere) {
            EXPECT_EQ(movedAccount()->copy, target);
            EXPECT_FALSE(movedAccount()->told);
        }
    }
}

// An original that cannot take the note gives no copy: the account is never in two files.
TEST_F(MovedAccountTest, AnOriginalThatCannotBeNotedIsNotCopied)
{
    registerAccount();
    DetachBase();
    setEngineReadOnly(original, true);
    AttachBase(original);
    EXPECT_FALSE(guarded([&] { CopyBaseTo(copy); }));
    ASSERT_EQ(presenter.shown().size(), 1);
    const QString lead = Txt(TextId::ErrCreateBase).section(u"%s"_qs, 0, 0);
    EXPECT_TRUE(presenter.shown()[0].text.startsWith(lead)) << presenter.shown()[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(catalogue().currentFile, original);
    EXPECT_TRUE(catalogue().database.connected());
    EXPECT_TRUE(hasOwnAccount());
    DetachBase();
    setEngineReadOnly(original, false);
}
