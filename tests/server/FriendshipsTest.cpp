#include "ServerFixture.h"

#include "server/Friendships.h"

#include <optional>

class FriendshipsTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        alice = registered(QStringLiteral("Alice"));
        bob = registered(QStringLiteral("Bob"));
    }

    // The status `viewer`'s contact list gives `other`, none when it lists him not.
    std::optional<qint16> seen(qint32 viewer, qint32 other)
    {
        const ContactListResult list = store->contactList(viewer);
        EXPECT_EQ(list.outcome, Outcome::Done);
        for (const ContactEntry& entry : list.entries)
            if (entry.code == other)
                return entry.status;
        return std::nullopt;
    }

    qint32 alice = 0;
    qint32 bob = 0;
};

// One story, step by step: who does what, and what each contact list then reports.
TEST_F(FriendshipsTest, TransitionsAsBothSidesSeeThem)
{
    enum Act { Add, Delete, Look };
    struct Step {
        const char* what;
        bool byAlice;
        Act act;
        std::optional<qint16> aliceSeesBob;
        std::optional<qint16> bobSeesAlice;
    };
    const QList<Step> steps = {
        {"nothing yet", true, Look, std::nullopt, std::nullopt},
        {"Alice adds Bob: a request for Bob", true, Add, 0, 1},
        {"Alice sends it again: nothing changes", true, Add, 0, 1},
        {"Bob adds Alice: confirmed", false, Add, 3, 3},
        {"Alice deletes Bob: ended for both", true, Delete, 4, 4},
        {"Bob adds Alice anew: a request for Alice", false, Add, 1, 0},
        {"Alice refuses it", true, Delete, 4, 4},
        {"the refusal stands at every later fetch", true, Look, 4, 4},
        {"Bob deleting as well keeps it ended", false, Delete, 4, 4},
        {"Alice adds Bob anew: offered again", true, Add, 0, 1},
        {"Bob accepts", false, Add, 3, 3},
        {"Bob deletes Alice", false, Delete, 4, 4},
        {"Alice adds Bob again", true, Add, 0, 1},
        {"Bob refuses", false, Delete, 4, 4},
        {"Bob changes his mind and adds Alice", false, Add, 1, 0},
        {"Alice accepts", true, Add, 3, 3},
    };
    for (const Step& step : steps) {
        const qint32 actor = step.byAlice ? alice : bob;
        const qint32 other = step.byAlice ? bob : alice;
        if (step.act == Add) {
            ASSERT_EQ(store->addFriend(actor, other).outcome, Outcome::Done) << step.what;
        } else if (step.act == Delete) {
            ASSERT_EQ(store->deleteFriend(actor, other).outcome, Outcome::Done) << step.what;
        }
        EXPECT_EQ(seen(alice, bob), step.aliceSeesBob) << step.what;
        EXPECT_EQ(seen(bob, alice), step.bobSeesAlice) << step.what;
        EXPECT_EQ(Friendships::confirmed(*db, alice, bob), step.aliceSeesBob == Friendships::kStatusConfirmed)
            << step.what;
    }
}

TEST_F(FriendshipsTest, ListsCarryNicknamesAndOnlyThoseMet)
{
    const qint32 carol = registered(QStringLiteral("Кэрол"));
    const qint32 dave = registered(QStringLiteral("Dave"));
    befriend(alice, bob);
    ASSERT_EQ(store->addFriend(carol, alice).outcome, Outcome::Done);
    const QList<ContactEntry> expected = {{bob, QStringLiteral("Bob"), 3},
                                          {carol, QStringLiteral("Кэрол"), 1}};
    EXPECT_EQ(store->contactList(alice).entries, expected);
    EXPECT_TRUE(store->contactList(dave).entries.isEmpty());
    // A third user's acts leave the pair alone.
    ASSERT_EQ(store->deleteFriend(carol, bob).outcome, Outcome::Done);
    EXPECT_EQ(seen(alice, bob), Friendships::kStatusConfirmed);
}

TEST_F(FriendshipsTest, UnknownCodesAndOneselfAreRefusedAndStoreNothing)
{
    for (const qint32 code : {0, -5, bob + 1000, alice}) {
        EXPECT_EQ(store->addFriend(alice, code).outcome, Outcome::NotAllowed) << code;
    }
    EXPECT_EQ(store->deleteFriend(alice, alice).outcome, Outcome::NotAllowed);
    // Deleting someone never met ends nothing, so it is done without a trace on either side.
    EXPECT_EQ(store->deleteFriend(alice, bob).outcome, Outcome::Done);
    EXPECT_EQ(store->deleteFriend(alice, bob + 1000).outcome, Outcome::Done);
    EXPECT_EQ(count(QStringLiteral("friend_sides")), 0);
    EXPECT_TRUE(store->contactList(alice).entries.isEmpty());
    EXPECT_TRUE(store->contactList(bob).entries.isEmpty());
}

TEST_F(FriendshipsTest, AtMostAHundredAdditionsADay)
{
    QList<qint32> others;
    for (int i = 0; i < 102; ++i)
        others.append(registered(QStringLiteral("friend %1").arg(i)));
    // Sending one addition again does not use up the day.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(store->addFriend(alice, others[0]).outcome, Outcome::Done);
    for (int i = 1; i < 100; ++i)
        ASSERT_EQ(store->addFriend(alice, others[i]).outcome, Outcome::Done) << i;
    EXPECT_EQ(store->addFriend(alice, others[100]).outcome, Outcome::NotAllowed);
    EXPECT_EQ(seen(others[100], alice), std::nullopt);
    // Deleting stays possible, and another account has its own hundred.
    EXPECT_EQ(store->deleteFriend(alice, others[1]).outcome, Outcome::Done);
    EXPECT_EQ(store->addFriend(bob, others[100]).outcome, Outcome::Done);

    nowMs += 24LL * 60 * 60 * 1000;
    EXPECT_EQ(store->addFriend(alice, others[100]).outcome, Outcome::Done);
    EXPECT_EQ(seen(others[100], alice), Friendships::kStatusRequest);
}
