#include "CatalogueSeeds.h"
#include "ExchangeFixture.h"
#include "PendingFriendChecks.h"

#include <QCoreApplication>

class SchedulerTest : public ExchangeFixture {
protected:
    // Kinds whose workers are not built yet finish at once; let that happen.
    void settle()
    {
        QSignalSpy finished(&dispatcher, &TMessagesDispatcher::workerFinished);
        if (dispatcher.busy()) {
            ASSERT_TRUE(finished.wait(2000));
        }
    }
};

TEST_F(SchedulerTest, NothingStartsWithoutAnAccount)
{
    SetVar(u"UseInternet"_qs, u"0"_qs);
    dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
    dispatcher.raise(TMessagesDispatcher::kServerStatus);
    dispatcher.Tick();
    EXPECT_FALSE(dispatcher.busy());
    EXPECT_EQ(dispatcher.pending(4), 1);
    EXPECT_EQ(dispatcher.pending(6), 1);
    SetVar(u"UseInternet"_qs, u"garbage"_qs);
    dispatcher.Tick();
    EXPECT_FALSE(dispatcher.busy());
    EXPECT_TRUE(messages().isEmpty());

    SetVar(u"UseInternet"_qs, u"1"_qs);
    ASSERT_TRUE(runNextWorker());
    EXPECT_EQ(dispatcher.currentKind(), 4);
}

TEST_F(SchedulerTest, LowestKindGoesFirstAndCountsFollowTheirRules)
{
    dispatcher.raise(2);
    dispatcher.raise(1, 2);
    dispatcher.raise(5);
    int refreshes = 0;
    dispatcher.setContactListRefresher([&] { ++refreshes; });

    dispatcher.Tick();
    EXPECT_EQ(dispatcher.currentKind(), 1);
    EXPECT_TRUE(dispatcher.busy());
    dispatcher.Tick(); // busy: nothing else starts
    EXPECT_EQ(dispatcher.currentKind(), 1);
    settle();
    EXPECT_EQ(dispatcher.pending(1), 1); // minus one

    dispatcher.Tick();
    settle();
    EXPECT_EQ(dispatcher.pending(1), 0);

    dispatcher.Tick();
    EXPECT_EQ(dispatcher.currentKind(), 2);
    settle();
    EXPECT_EQ(dispatcher.pending(2), 0);
    EXPECT_EQ(refreshes, 1);

    dispatcher.Tick();
    EXPECT_EQ(dispatcher.currentKind(), 5);
    settle();
    EXPECT_EQ(dispatcher.pending(5), 0);
    dispatcher.Tick();
    EXPECT_FALSE(dispatcher.busy());
}

TEST_F(SchedulerTest, ResetDuringAContactListFetchSkipsTheRefreshAndCanGoNegative)
{
    int refreshes = 0;
    dispatcher.setContactListRefresher([&] { ++refreshes; });
    dispatcher.raise(2);
    dispatcher.Tick();
    ASSERT_TRUE(dispatcher.busy());
    dispatcher.Reset();
    EXPECT_TRUE(dispatcher.resetSinceStart());
    settle();
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(dispatcher.pending(2), 0);

    dispatcher.raise(3);
    dispatcher.Tick();
    EXPECT_FALSE(dispatcher.resetSinceStart());
    dispatcher.Reset();
    settle();
    EXPECT_EQ(dispatcher.pending(3), -1);
    dispatcher.Tick(); // a negative count is nothing pending
    EXPECT_FALSE(dispatcher.busy());
}

TEST_F(SchedulerTest, KindsSevenToTenStartNothing)
{
    dispatcher.raise(7);
    dispatcher.Tick();
    EXPECT_EQ(dispatcher.currentKind(), 7);
    EXPECT_FALSE(dispatcher.busy());
    EXPECT_EQ(dispatcher.pending(7), 1);
}

TEST_F(SchedulerTest, PendingFriendChangesRaiseByTheirNumber)
{
    SaveFriend(11, u"a"_qs);
    SaveFriend(12, u"b"_qs);
    SaveFriend(13, u"c"_qs);
    execSql(u"update FRIEND_TABLE set ADDED=3 where FRIEND_ID=13"_qs);
    CheckAdedAndNotSend(dispatcher);
    CheckDeltedAndNotSend(dispatcher);
    EXPECT_EQ(dispatcher.pending(1), 2);
    EXPECT_EQ(dispatcher.pending(3), 1);
    CheckAdedAndNotSend(dispatcher);
    EXPECT_EQ(dispatcher.pending(1), 4);
    // The user's own row (state 0 too) is never counted.
    execSql(u"delete from FRIEND_TABLE where FRIEND_ID<>0"_qs);
    dispatcher.Reset();
    CheckAdedAndNotSend(dispatcher);
    EXPECT_EQ(dispatcher.pending(1), 0);
}

TEST_F(SchedulerTest, WorkersCarryTheLoginBlock)
{
    SetVar(u"password"_qs, u"abcdefghijklmnopqrstuvwxyz"_qs);
    dispatcher.raise(6);
    ASSERT_TRUE(runNextWorker());
    const QList<Message> sent = messages();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].code, 7);
    EXPECT_TRUE(sent[0].replyData);
    const QByteArray expected = [] {
        LoginBlock login;
        login.uniqueCode = 4242;
        login.password = u"abcdefghijklmnopqrst"_qs;
        return login.encode();
    }();
    EXPECT_EQ(sent[0].data.left(52), expected);
}
