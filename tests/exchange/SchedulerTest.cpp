#include "ExchangeFixture.h"
#include "exchange/PendingFriendChecks.h"
#include "store/CatalogueSeeds.h"

#include <QCoreApplication>
#include <QTest>

class SchedulerTest : public ExchangeFixture {
protected:
    // Empties the record under its mutex, so that a later messages() holds just what was sent
    // since.
    void clearMessages()
    {
        std::lock_guard lock(mutex);
        received.clear();
    }
    // Kinds whose workers are not built yet finish at once; let that happen.
    void settle()
    {
        // The spy is attached before busy() is asked, so a finish right after the question is
        // still caught. An idle dispatcher is not waited for, as wait() would then run to its 2 s
        // limit. A failed assertion here leaves this helper only, not the test that called it.
        QSignalSpy finished(&dispatcher, &TMessagesDispatcher::workerFinished);
        if (dispatcher.busy()) {
            ASSERT_TRUE(finished.wait(2000));
        }
    }
};

TEST_F(SchedulerTest, NothingStartsWithoutAnAccount)
{
    // With the setting at 0 a tick drops nothing: both counts are still 1 afterwards and can be
    // served later.
    SetVar(u"UseInternet"_qs, u"0"_qs);
    dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
    dispatcher.raise(TMessagesDispatcher::kServerStatus);
    dispatcher.Tick();
    EXPECT_FALSE(dispatcher.busy());
    EXPECT_EQ(dispatcher.pending(4), 1);
    EXPECT_EQ(dispatcher.pending(6), 1);
    // A value that is no number counts as switched off.
    SetVar(u"UseInternet"_qs, u"garbage"_qs);
    dispatcher.Tick();
    EXPECT_FALSE(dispatcher.busy());
    EXPECT_TRUE(messages().isEmpty());

    SetVar(u"UseInternet"_qs, u"1"_qs);
    // The work raised while offline goes without being raised again, and kind 4 goes before kind
    // 6.
    ASSERT_TRUE(runNextWorker());
    EXPECT_EQ(dispatcher.currentKind(), 4);
}

TEST_F(SchedulerTest, WaitingKindsTakeTurnsAndCountsFollowTheirRules)
{
    dispatcher.raise(2);
    // Kind 1 waits twice, kinds 2 and 5 once each, so the order to expect is 1, 2, 5, 1.
    dispatcher.raise(1, 2);
    dispatcher.raise(5);
    int refreshes = 0;
    // The callback refers to a local of this test, so the kind 2 worker has to end before the body
    // does.
    dispatcher.setContactListRefresher([&] { ++refreshes; });

    // The lowest kind first, while none has been served.
    dispatcher.Tick();
    EXPECT_EQ(dispatcher.currentKind(), 1);
    EXPECT_TRUE(dispatcher.busy());
    dispatcher.Tick(); // busy: nothing else starts
    EXPECT_EQ(dispatcher.currentKind(), 1);
    settle();
    EXPECT_EQ(dispatcher.pending(1), 1); // minus one

    // Kind 1 still waits, but the kinds that have not had their turn go before it.
    dispatcher.Tick();
    EXPECT_EQ(dispatcher.currentKind(), 2);
    settle();
    EXPECT_EQ(dispatcher.pending(2), 0);
    // The refresh belongs to the end of a kind 2 worker; the kind 1 worker before it caused none.
    EXPECT_EQ(refreshes, 1);

    dispatcher.Tick();
    EXPECT_EQ(dispatcher.currentKind(), 5);
    settle();
    EXPECT_EQ(dispatcher.pending(5), 0);

    dispatcher.Tick();
    EXPECT_EQ(dispatcher.currentKind(), 1);
    settle();
    EXPECT_EQ(dispatcher.pending(1), 0);
    // Every count is back at zero, so this tick has nothing to start.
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
    // Reset() clears the counts while the worker is still out, and the flag lets the worker's end
    // know that its result is no longer wanted.
    dispatcher.Reset();
    EXPECT_TRUE(dispatcher.resetSinceStart());
    settle();
    EXPECT_EQ(refreshes, 0);
    // The end of kind 2 leaves its count at 0 here, where kind 3 below, which subtracts one, goes
    // under zero.
    EXPECT_EQ(dispatcher.pending(2), 0);

    dispatcher.raise(3);
    dispatcher.Tick();
    // Each new start clears the flag, otherwise one reset would mark all later workers too.
    EXPECT_FALSE(dispatcher.resetSinceStart());
    dispatcher.Reset();
    settle();
    // One raised, set to 0 by Reset(), then minus one when the worker ends: -1.
    EXPECT_EQ(dispatcher.pending(3), -1);
    dispatcher.Tick(); // a negative count is nothing pending
    EXPECT_FALSE(dispatcher.busy());
}

// The notice that a worker has ended may not come (it is eaten here); the next tick finishes
// that worker and the scheduler goes on, rather than staying busy for good.
TEST_F(SchedulerTest, AWorkerWhoseEndNoticeIsLostIsFinishedAtTheNextTick)
{
    struct EatNotices : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::MetaCall)
                return false;
            ++eaten;
            return true;
        }
        int eaten = 0;
    } eat;
    // The status poll hands no step to the main thread: only its end notice is eaten.
    dispatcher.raise(TMessagesDispatcher::kServerStatus);
    dispatcher.installEventFilter(&eat);
    dispatcher.Tick();
    ASSERT_TRUE(dispatcher.busy());
    const int first = dispatcher.currentKind();
    ASSERT_TRUE(QTest::qWaitFor([&] { return eat.eaten > 0; }, 10000));
    dispatcher.removeEventFilter(&eat);
    EXPECT_TRUE(dispatcher.busy());
    dispatcher.raise(TMessagesDispatcher::kContactList);

    QSignalSpy finished(&dispatcher, &TMessagesDispatcher::workerFinished);
    dispatcher.Tick();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].toInt(), first);
    EXPECT_EQ(dispatcher.pending(first), 0);
    // The other kind starts at the same tick and ends as usual.
    EXPECT_TRUE(dispatcher.busy());
    EXPECT_NE(dispatcher.currentKind(), first);
    settle();
    EXPECT_FALSE(dispatcher.busy());
    EXPECT_EQ(messages().size(), 2);
}

TEST_F(SchedulerTest, KindsSevenToTenStartNothing)
{
    dispatcher.raise(7);
    dispatcher.Tick();
    // Kind 7 is chosen and becomes the current kind, but no worker runs, so nothing ever ends and
    // its count stays at 1.
    EXPECT_EQ(dispatcher.currentKind(), 7);
    EXPECT_FALSE(dispatcher.busy());
    EXPECT_EQ(dispatcher.pending(7), 1);
}

TEST_F(SchedulerTest, PendingFriendChangesRaiseTheCountToTheirNumber)
{
    SaveFriend(11, u"a"_qs);
    SaveFriend(12, u"b"_qs);
    SaveFriend(13, u"c"_qs);
    // Friends 11 and 12 stay additions (ADDED=0) and 13 becomes a deletion, so kind 1 should count
    // 2 and kind 3 should count 1.
    execSql(u"update FRIEND_TABLE set ADDED=3 where FRIEND_ID=13"_qs);
    CheckAdedAndNotSend(dispatcher);
    CheckDeltedAndNotSend(dispatcher);
    EXPECT_EQ(dispatcher.pending(1), 2);
    EXPECT_EQ(dispatcher.pending(3), 1);
    // Counting the same rows again asks for nothing more, and never takes work away.
    CheckAdedAndNotSend(dispatcher);
    EXPECT_EQ(dispatcher.pending(1), 2);
    // Three more on top of 2 make 5. The check then finds two rows, and as it only lifts a count
    // that is too low, 5 stays.
    dispatcher.raise(1, 3);
    CheckAdedAndNotSend(dispatcher);
    EXPECT_EQ(dispatcher.pending(1), 5);
    // The user's own row (state 0 too) is never counted.
    execSql(u"delete from FRIEND_TABLE where FRIEND_ID<>0"_qs);
    // Without this reset the 5 from above would remain and hide whether the user's own row was
    // counted.
    dispatcher.Reset();
    CheckAdedAndNotSend(dispatcher);
    EXPECT_EQ(dispatcher.pending(1), 0);
}

TEST_F(SchedulerTest, PendingFriendAdditionsDoNotStarveTheOtherKinds)
{
    // Twelve additions are more than the six rounds below can serve, so kind 1 is waiting at every
    // tick. If the lowest kind always won, kinds 4 and 6 would never get a turn.
    for (int code = 101; code <= 112; ++code)
        ASSERT_TRUE(SaveFriend(code, u"friend %1"_qs.arg(code)));
    ASSERT_EQ(scalar(u"select count(*) from FRIEND_TABLE where FRIEND_ID<>0 AND ADDED=0"_qs).toInt(), 12);
    addFilm(u"Solaris"_qs);
    dispatcher.raise(TMessagesDispatcher::kServerStatus);
    QList<int> served;
    for (int tick = 0; tick < 6; ++tick) {
        // Timer3's work before every tick, more often than the 4 s the program waits.
        CheckAdedAndNotSend(dispatcher);
        CheckDeltedAndNotSend(dispatcher);
        dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
        // A served addition may lower the count, and the next check lifts it to the number of rows
        // again. A check that added instead would pass 12 in the second round.
        EXPECT_LE(dispatcher.pending(1), 12);
        ASSERT_TRUE(runNextWorker()) << "tick " << tick;
        served << dispatcher.currentKind();
    }
    // Three kinds wait, so each should have had its turn within four starts.
    const QList<int> firstFour = served.mid(0, 4);
    EXPECT_TRUE(firstFour.contains(1))
        << ::testing::PrintToString(std::vector<int>(served.begin(), served.end()));
    EXPECT_TRUE(firstFour.contains(4))
        << ::testing::PrintToString(std::vector<int>(served.begin(), served.end()));
    EXPECT_TRUE(firstFour.contains(6))
        << ::testing::PrintToString(std::vector<int>(served.begin(), served.end()));
    // The upload really went, and the status poll.
    EXPECT_EQ(
        scalar(u"select count(*) from FILM_PROPERTIES where SEND_STATUS=0 AND FRIEND_ID_LNK=0"_qs).toInt(),
        0);
    // These are message codes, not kinds: the upload (kind 4) sends code 5 and the status poll
    // (kind 6) sends code 7.
    QList<int> codes;
    for (const Message& m : messages())
        codes << m.code;
    EXPECT_TRUE(codes.contains(5));
    EXPECT_TRUE(codes.contains(7));
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
}

TEST_F(SchedulerTest, ALoginThatIsNoNumberSendsNothingInTheAccountsName)
{
    // The first login starts with digits but goes on with letters; the second is all digits but
    // too large for 32 bits. Neither may be cut down to some other account's code.
    for (const QString& login : {u"123abc"_qs, u"99999999999"_qs}) {
        SCOPED_TRACE(login.toStdString());
        clearMessages();
        log.clear();
        SetVar(u"login"_qs, login);
        addFilm(u"Stalker "_qs + login);
        for (int tick = 0; tick < 4; ++tick) {
            dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
            dispatcher.raise(TMessagesDispatcher::kAddFriend);
            dispatcher.raise(TMessagesDispatcher::kServerStatus);
            // The result is not asserted, because with such a login only the status poll is sure
            // to go.
            runNextWorker();
        }
        // Only the status poll went, with neither a code nor the password.
        const QList<Message> sent = messages();
        // With no message at all the loop below would pass without checking anything.
        ASSERT_FALSE(sent.isEmpty());
        for (const Message& m : sent) {
            EXPECT_EQ(m.code, 7);
            EXPECT_EQ(m.data.left(52), LoginBlock{}.encode());
            // The password is looked for as UTF-16 text, low byte first. The length is passed
            // because the literal holds zero bytes and would otherwise end after its first letter.
            EXPECT_FALSE(m.data.contains(QByteArray("s\0e\0c\0r\0e\0t", 11)));
        }
        EXPECT_GT(dispatcher.pending(4), 0); // the upload still waits
        EXPECT_GT(dispatcher.pending(1), 0);
        // Four rounds met the same bad login, yet it is logged a single time.
        ASSERT_EQ(log.size(), 1) << log.join(u'\n').toStdString();
        EXPECT_TRUE(
            log[0].startsWith(u"!! TMessagesDispatcher.Tick error - the stored login is no unique code"_qs))
            << log[0].toStdString();
        EXPECT_TRUE(log[0].contains(login));
        EXPECT_FALSE(log[0].contains(u"secret"_qs));

        // Mended: the waiting upload goes at the next tick, in the account's name.
        SetVar(u"login"_qs, u"4242"_qs);
        clearMessages();
        // Other waiting kinds may have their turn first, so the upload gets up to three starts.
        for (int tick = 0; tick < 3 && dispatcher.pending(4) > 0; ++tick)
            ASSERT_TRUE(runNextWorker());
        bool uploaded = false;
        for (const Message& m : messages()) {
            // The outer brackets keep the macro from splitting its arguments at the comma inside
            // the braces.
            EXPECT_EQ(m.data.left(52), (LoginBlock{4242, u"secret"_qs}.encode()));
            uploaded = uploaded || m.code == 5;
        }
        EXPECT_TRUE(uploaded);
        EXPECT_EQ(log.size(), 1);
    }
}

TEST_F(SchedulerTest, ErrorsOfTheTimersWorkAreLoggedOnceAndNeverRaised)
{
    dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
    // With the database gone, the tick and both checks fail in each of three rounds: nine
    // failures, but one log line for each of the three sources.
    catalogue().database.disconnect();
    for (int i = 0; i < 3; ++i) {
        dispatcher.Tick();
        CheckAdedAndNotSend(dispatcher);
        CheckDeltedAndNotSend(dispatcher);
    }
    EXPECT_FALSE(dispatcher.busy());
    ASSERT_EQ(log.size(), 3) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log[0].startsWith(u"!! TMessagesDispatcher.Tick error - "_qs)) << log[0].toStdString();
    EXPECT_TRUE(log[1].startsWith(u"!! TMainForm.CheckAdedAndNotSend error - "_qs)) << log[1].toStdString();
    EXPECT_TRUE(log[2].startsWith(u"!! TMainForm.CheckDeltedAndNotSend error - "_qs)) << log[2].toStdString();

    // Attached again, the work goes on; a later failure is logged again.
    catalogue().database.connect();
    // The upload raised before the failures is still pending and goes now. This success also ends
    // the silence, so the next failed tick brings the log from 3 lines to 4.
    ASSERT_TRUE(runNextWorker());
    EXPECT_EQ(dispatcher.currentKind(), 4);
    catalogue().database.disconnect();
    dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
    dispatcher.Tick();
    EXPECT_EQ(log.size(), 4);
    catalogue().database.connect();
}

TEST_F(SchedulerTest, WorkersCarryTheLoginBlock)
{
    // Builds the expected first 52 bytes of a message for the given password.
    const auto block = [](const QString& password) {
        LoginBlock login;
        login.uniqueCode = 4242;
        login.password = password;
        return login.encode();
    };
    dispatcher.raise(6);
    ASSERT_TRUE(runNextWorker());
    // A password changed since the last start is the one the next start sends.
    SetVar(u"password"_qs, u"abcdefghijklmnopqrstuvwxyz"_qs);
    dispatcher.raise(6);
    ASSERT_TRUE(runNextWorker());
    const QList<Message> sent = messages();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].code, 7);
    EXPECT_TRUE(sent[1].replyData);
    EXPECT_EQ(sent[0].data.left(52), block(u"secret"_qs));
    // The password has 26 letters and the block carries the first 20, up to "t".
    EXPECT_EQ(sent[1].data.left(52), block(u"abcdefghijklmnopqrst"_qs));
}
