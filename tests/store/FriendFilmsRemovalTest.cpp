#include "core/CatalogueError.h"
#include "store/CatalogueDatabase.h"
#include "store/ContactListOperations.h"
#include "store/FriendsTabOperations.h"
#include "tests/support/CatalogueFixture.h"

#include <QDateTime>

#include <map>
#include <set>

namespace {

constexpr int32_t kLeaving = 9;
constexpr int32_t kStaying = 10;

} // namespace

// The user's own films and two friends' films: one friend is about to leave. Their titles are
// of every kind a removal has to tell apart.
class FriendFilmsRemovalTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        fill(u"test.cgdb"_qs);
    }
    // A new catalogue holding the films.
    void fill(const QString& file)
    {
        newCatalogue(file);
        ownCopies.clear();
        stayingCopies.clear();
        leavingCopies.clear();
        addFriend(kLeaving, u"Leaving"_qs, FriendState::kConfirmed);
        addFriend(kStaying, u"Staying"_qs, FriendState::kConfirmed);
        execSql(u"update FRIEND_TABLE set LAST_ID=77, UPDATE_DATE=? where FRIEND_ID=?"_qs,
                {QDateTime(QDate(2026, 5, 1), QTime(12, 0)), kLeaving});

        onlyTheirs = addTitle(u"Only theirs"_qs);
        leavingCopies << addCopy(onlyTheirs, kLeaving);
        leavingCopies << addCopy(onlyTheirs, kLeaving); // two copies, one title
        const int32_t theirsDeleted = addTitle(u"Theirs, deleted by them"_qs);
        leavingCopies << addCopy(theirsDeleted, kLeaving, 1);
        gone = {onlyTheirs, theirsDeleted};

        sharedWithOwn = addTitle(u"Shared with the user"_qs);
        leavingCopies << addCopy(sharedWithOwn, kLeaving);
        ownCopies << addCopy(sharedWithOwn, 0);
        sharedWithFriend = addTitle(u"Shared with a friend"_qs);
        leavingCopies << addCopy(sharedWithFriend, kLeaving);
        stayingCopies << addCopy(sharedWithFriend, kStaying);
        sharedWithOwnDeleted = addTitle(u"Shared with a copy the user deleted"_qs);
        leavingCopies << addCopy(sharedWithOwnDeleted, kLeaving);
        ownCopies << addCopy(sharedWithOwnDeleted, 0, 1);
        leavingCopies << addCopy(0, kLeaving); // a copy without a title

        const int32_t own = addTitle(u"The user's own"_qs);
        ownCopies << addCopy(own, 0);
        // Lent to the leaving friend: the user's copy stays, the lending with it.
        execSql(u"update FILM_PROPERTIES set TAKE_FRIEND_ID=? where PROPERTIES_ID=?"_qs,
                {kLeaving, ownCopies.last()});
        const int32_t other = addTitle(u"The other friend's own"_qs);
        stayingCopies << addCopy(other, kStaying);
        kept = {sharedWithOwn, sharedWithFriend, sharedWithOwnDeleted, own, other};
    }

    void addFriend(int32_t code, const QString& nick, int state)
    {
        execSql(u"insert into FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) values (?, ?, ?)"_qs,
                {code, nick, state});
    }
    int32_t addTitle(const QString& name)
    {
        execSql(u"insert into ALL_FILMS (ID, NAME_U) values (gen_id(ID_GEN, 1), ?)"_qs, {name});
        return scalar(u"select max(ID) from ALL_FILMS"_qs).toInt();
    }
    int32_t addCopy(int32_t title, int32_t owner, int status = 0)
    {
        execSql(u"insert into FILM_PROPERTIES (ALL_FILMS_ID, FRIEND_ID_LNK, STATUS) values (?, ?, ?)"_qs,
                {title == 0 ? QVariant() : QVariant(title), owner, status});
        return scalar(u"select max(PROPERTIES_ID) from FILM_PROPERTIES"_qs).toInt();
    }
    std::set<int32_t> ids(const QString& sql)
    {
        std::set<int32_t> out;
        for (const QVariantList& row : rows(sql))
            out.insert(row.value(0).toInt());
        return out;
    }
    std::set<int32_t> copies() { return ids(u"select PROPERTIES_ID from FILM_PROPERTIES"_qs); }
    std::set<int32_t> titles() { return ids(u"select ID from ALL_FILMS"_qs); }
    std::optional<int16_t> state(int32_t code) { return ReadFriendState(code); }

    // The leaving friend is gone from the catalogue and nothing else changed.
    void expectRemoved()
    {
        std::set<int32_t> remaining(ownCopies.begin(), ownCopies.end());
        remaining.insert(stayingCopies.begin(), stayingCopies.end());
        EXPECT_EQ(copies(), remaining);
        EXPECT_EQ(titles(), kept);
        EXPECT_EQ(state(kLeaving), FriendState::kDeleted); // the row stays, ended
        EXPECT_EQ(scalar(u"select LAST_ID from FRIEND_TABLE where FRIEND_ID=?"_qs, {kLeaving}).toInt(), 0);
        EXPECT_TRUE(
            scalar(u"select UPDATE_DATE from FRIEND_TABLE where FRIEND_ID=?"_qs, {kLeaving}).isNull());
        EXPECT_EQ(
            scalar(u"select TAKE_FRIEND_ID from FILM_PROPERTIES where PROPERTIES_ID=?"_qs, {ownCopies.last()})
                .toInt(),
            kLeaving);
        EXPECT_EQ(state(kStaying), FriendState::kConfirmed);
    }
    void expectUntouched()
    {
        std::set<int32_t> all(ownCopies.begin(), ownCopies.end());
        all.insert(stayingCopies.begin(), stayingCopies.end());
        all.insert(leavingCopies.begin(), leavingCopies.end());
        EXPECT_EQ(copies(), all);
        std::set<int32_t> allTitles = kept;
        allTitles.insert(gone.begin(), gone.end());
        EXPECT_EQ(titles(), allTitles);
        EXPECT_EQ(scalar(u"select LAST_ID from FRIEND_TABLE where FRIEND_ID=?"_qs, {kLeaving}).toInt(), 77);
    }

    int32_t onlyTheirs = 0;
    int32_t sharedWithOwn = 0;
    int32_t sharedWithFriend = 0;
    int32_t sharedWithOwnDeleted = 0;
    QList<int32_t> ownCopies;
    QList<int32_t> stayingCopies;
    QList<int32_t> leavingCopies;
    std::set<int32_t> gone;
    std::set<int32_t> kept;
};

TEST_F(FriendFilmsRemovalTest, TheUsersDeletionTakesTheFilmsOutOnceTheServerHasIt)
{
    markFriendsDeleted({kLeaving});
    EXPECT_EQ(state(kLeaving), FriendState::kDeletionPending);
    expectUntouched(); // until the server has the deletion

    // The deletion's apply step, as the worker runs it on result 1.
    EXPECT_TRUE(MoveFriendState(kLeaving, FriendState::kDeletionPending, FriendState::kDeleted));
    expectRemoved();
    EXPECT_FALSE(catalogue().transaction.active());
}

TEST_F(FriendFilmsRemovalTest, ACodeAddedAgainWhileItsDeletionTravelledKeepsItsFilms)
{
    markFriendsDeleted({kLeaving});
    addFriendCode(kLeaving);
    EXPECT_FALSE(MoveFriendState(kLeaving, FriendState::kDeletionPending, FriendState::kDeleted));
    EXPECT_EQ(state(kLeaving), FriendState::kAdditionPending);
    expectUntouched();
}

TEST_F(FriendFilmsRemovalTest, TheContactListEndingAFriendshipTakesTheFilmsOut)
{
    struct Case {
        const char* name;
        int before;
        bool removed;
    };
    const Case cases[] = {
        {"confirmed", FriendState::kConfirmed, true},
        {"addition sent", FriendState::kAdditionSent, true},
        {"a request", FriendState::kRequested, true},
        {"already ended, films an earlier version kept", FriendState::kDeleted, true},
        {"the user's addition not sent yet wins", FriendState::kAdditionPending, false},
        {"the user's deletion not sent yet wins", FriendState::kDeletionPending, false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(u"case%1.cgdb"_qs.arg(++number));
        execSql(u"update FRIEND_TABLE set ADDED=? where FRIEND_ID=?"_qs, {c.before, kLeaving});
        ApplyContactEntry(kLeaving, u"Leaving"_qs, FriendState::kDeleted);
        if (c.removed) {
            expectRemoved();
        } else {
            EXPECT_EQ(state(kLeaving), c.before);
            expectUntouched();
        }
    }
}

// The contact list names an ended friend at every fetch: once their films are gone, nothing is
// written again, so nothing reads as changed.
TEST_F(FriendFilmsRemovalTest, AnEndedFriendWithoutFilmsIsNotWrittenAgain)
{
    ApplyContactEntry(kLeaving, u"Leaving"_qs, FriendState::kDeleted);
    expectRemoved();
    const quint64 serial = catalogue().writeSerial();
    ApplyContactEntry(kLeaving, u"Leaving"_qs, FriendState::kDeleted);
    EXPECT_EQ(catalogue().writeSerial(), serial);

    // A copy that came back (an earlier version kept it) is taken out at the next fetch.
    const int32_t title = addTitle(u"Kept by an earlier version"_qs);
    addCopy(title, kLeaving);
    ApplyContactEntry(kLeaving, u"Leaving"_qs, FriendState::kDeleted);
    EXPECT_EQ(scalar(u"select count(*) from FILM_PROPERTIES where FRIEND_ID_LNK=?"_qs, {kLeaving}).toInt(),
              0);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS where ID=?"_qs, {title}).toInt(), 0);
}

TEST_F(FriendFilmsRemovalTest, OtherStatesFromTheContactListKeepTheFilms)
{
    for (const int16_t reported :
         {FriendState::kConfirmed, FriendState::kRequested, FriendState::kAdditionPending}) {
        SCOPED_TRACE(reported);
        ApplyContactEntry(kLeaving, u"Leaving"_qs, reported);
        expectUntouched();
    }
}

TEST_F(FriendFilmsRemovalTest, AFailingRemovalLeavesTheFriendshipAndEveryFilm)
{
    execSql(u"create exception TITLE_KEPT 'title kept'"_qs);
    execSql(u"create trigger KEEP_TITLE for ALL_FILMS before delete as begin "
            "if (old.ID = "_qs +
            QString::number(onlyTheirs) + u") then exception TITLE_KEPT; end"_qs);

    markFriendsDeleted({kLeaving});
    EXPECT_THROW(MoveFriendState(kLeaving, FriendState::kDeletionPending, FriendState::kDeleted),
                 CatalogueError);
    EXPECT_EQ(state(kLeaving), FriendState::kDeletionPending); // sent again by a later worker
    expectUntouched();

    execSql(u"update FRIEND_TABLE set ADDED=2 where FRIEND_ID=?"_qs, {kLeaving});
    EXPECT_THROW(ApplyContactEntry(kLeaving, u"Leaving"_qs, FriendState::kDeleted), CatalogueError);
    EXPECT_EQ(state(kLeaving), FriendState::kConfirmed);
    expectUntouched();
    EXPECT_FALSE(catalogue().transaction.active());
}

TEST_F(FriendFilmsRemovalTest, EveryFriendsFilmsAreTheConfirmedFriendsOnesWithTheirOwners)
{
    // A friend without a nickname is named by the code, as in the friends list.
    addFriend(11, QString(), FriendState::kConfirmed);
    const int32_t nameless = addCopy(addTitle(u"Nameless friend's"_qs), 11);
    // Friends not confirmed: their copies show only when they are chosen.
    addFriend(12, u"Sent"_qs, FriendState::kAdditionSent);
    const int32_t unconfirmed = addCopy(addTitle(u"Unconfirmed friend's"_qs), 12);
    addFriend(13, u"Ended"_qs, FriendState::kDeleted);
    addCopy(addTitle(u"Ended friend's"_qs), 13);
    markFriendsDeleted({kStaying});

    std::map<int32_t, QString> owners;
    for (const FilmListRow& row : readFriendsFilmList({}))
        owners[row.propertiesId] = row.ownerName;
    std::map<int32_t, QString> expected{{nameless, u"11"_qs}};
    for (const int32_t copy : leavingCopies) {
        if (scalar(u"select 1 from FILM_PROPERTIES p join ALL_FILMS f on f.ID=p.ALL_FILMS_ID "
                   "where p.STATUS=0 and p.PROPERTIES_ID=?"_qs,
                   {copy})
                .isValid())
            expected[copy] = u"Leaving"_qs;
    }
    EXPECT_EQ(owners, expected);

    const QList<FilmListRow> chosen = readFriendsFilmList({12});
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0].propertiesId, unconfirmed);
    EXPECT_EQ(chosen[0].ownerName, u"Sent"_qs);
}
