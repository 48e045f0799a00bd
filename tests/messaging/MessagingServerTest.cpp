// The server under load and at its limits, with real clients on 127.0.0.1.

#include "messaging/MessagingServer.h"
#include "RandomBytes.h"
#include "messaging/MessagingClient.h"
#include "messaging/MessagingError.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>

namespace {

// Bounds the waits that are expected to succeed, so that a hang turns into a failed test after ten
// seconds.
constexpr int kWaitMs = 10'000;

QString destinationFor(quint16 port)
{
    return QStringLiteral("MCSocketTransport:127.0.0.1:%1|Main").arg(port);
}

Message message(qint32 code, const QByteArray& data = {})
{
    Message m;
    m.code = code;
    // Asks for the reply's data, which the tests compare with what was sent.
    m.replyData = true;
    m.data = data;
    return m;
}

// Holds the handlers that enter it until it is opened.
class Gate {
public:
    // Counts the caller in and then blocks it until the gate opens. The count rises before the
    // wait, so waitEntered sees handlers that are still held. Once open, the gate stays open and
    // later callers pass straight through.
    void enter()
    {
        std::unique_lock lock(m_mutex);
        ++m_entered;
        // A waiting test and the held handlers share one condition variable, so all are woken and
        // each checks its own condition.
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    // Gives false if fewer than count handlers have entered within kWaitMs. The number is not
    // lowered when a handler leaves, so it counts entries since the gate was made.
    bool waitEntered(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                  [&] { return m_entered >= count; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_open = false;
};

// Sends on a thread of its own; the future gives the reply or raises what the send raised.
std::future<Reply> sendLater(quint16 port, const Message& m, int timeoutMs = kWaitMs)
{
    // The message is copied into the task, as the caller's may be a temporary. A future from
    // std::async also waits for its thread when it is destroyed, so a test that returns early
    // still sits out the send, up to its time-out.
    return std::async(std::launch::async, [port, m, timeoutMs] {
        MessagingClient client;
        client.setTimeout(timeoutMs);
        return client.send(destinationFor(port), m);
    });
}

Reply send(quint16 port, const Message& m, int timeoutMs = kWaitMs)
{
    MessagingClient client;
    client.setTimeout(timeoutMs);
    return client.send(destinationFor(port), m);
}

// Hands back the error that the send raised. If the send succeeds, the test is marked as failed
// and a stand-alone Network error is returned so that the caller's checks can still run.
MessagingError sendFailing(quint16 port, const Message& m)
{
    try {
        send(port, m);
    } catch (const MessagingError& error) {
        return error;
    }
    ADD_FAILURE() << "the send did not fail";
    return MessagingError(MessagingErrorKind::Network, {});
}

// Code 1 waits at the gate; every other code is answered at once with code + 1000, code 3
// with a delay of param1 ms.
class MessagingServerTest : public ::testing::Test {
protected:
    // Installs the handler but does not listen: the tests do that themselves, after setting the
    // limits they need.
    void SetUp() override
    {
        server.setHandler(u"Main"_qs, [this](const Message& m) {
            if (m.code == 1)
                gate.enter();
            if (m.code != 3)
                return Reply{m.code + 1000, m.data};
            // The delay goes in the third field of the reply, so the handler returns at once and
            // the waiting is left to the server.
            const Reply answer{m.code + 1000, m.data, m.param1};
            ++delayedHandled;
            return answer;
        });
    }
    static Message delayed(int ms)
    {
        Message m = message(3, "late");
        m.param1 = ms;
        return m;
    }
    // Polls once a millisecond until count delayed requests have been through the handler, and
    // gives false after kWaitMs. The counter is atomic because handlers raise it on the server's
    // threads.
    bool waitDelayedHandled(int count)
    {
        const QDeadlineTimer deadline(kWaitMs);
        while (delayedHandled.load() < count && !deadline.hasExpired())
            QThread::msleep(1);
        return delayedHandled.load() >= count;
    }
    // A failed ASSERT leaves a test early; opening the gate here lets held handlers return before
    // the fixture's members are destroyed.
    void TearDown() override { gate.open(); }

    // Code 2 neither waits at the gate nor asks for a delay, so 2 + 1000 = 1002 comes back at
    // once.
    void expectServing() { EXPECT_EQ(send(port, message(2, "still there")).result, 1002); }

    Gate gate;
    std::atomic<int> delayedHandled{0};
    // Last, so that it stops before the handlers' state goes.
    MessagingServer server;
    quint16 port = 0;
};

TEST_F(MessagingServerTest, AHandlerThatWaitsHoldsUpNoOtherClient)
{
    // Two threads: one to be held at the gate, one left for the second client.
    server.setThreadCount(2);
    port = server.listen();
    std::future<Reply> waiting = sendLater(port, message(1, "first"));
    ASSERT_TRUE(gate.waitEntered(1));

    // Answered while the first handler still waits; a server that ran one handler at a time
    // would let this send time out.
    const Reply second = send(port, message(2, "second"), 5000);
    EXPECT_EQ(second.result, 1002);
    EXPECT_EQ(second.data, QByteArray("second"));
    // A wait of zero only asks whether the future is ready; timeout means the first client has no
    // reply yet.
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    gate.open();
    const Reply first = waiting.get();
    EXPECT_EQ(first.result, 1001);
    EXPECT_EQ(first.data, QByteArray("first"));
}

TEST_F(MessagingServerTest, RequestsOnTheLaneWaitWithoutHoldingUpTheOthers)
{
    server.setThreadCount(1);
    // Picks code 1 on the queue Main for the lane; the other requests stay with the pool.
    server.setLane(1, [](const QString& queue, qint32 code) { return queue == u"Main"_qs && code == 1; });
    port = server.listen();
    // One pool thread and one lane thread.
    EXPECT_EQ(server.threadCount(), 2);
    std::future<Reply> waiting = sendLater(port, message(1, "on the lane"));
    ASSERT_TRUE(gate.waitEntered(1));

    // The pool's one thread is free: the lane's request waits on a thread of its own.
    EXPECT_EQ(send(port, message(2, "meanwhile"), 5000).result, 1002);
    gate.open();
    EXPECT_EQ(waiting.get().data, QByteArray("on the lane"));
    server.stop();
    // The lane's thread ends with the pool's, so nothing is left to count.
    EXPECT_EQ(server.threadCount(), 0);
}

TEST_F(MessagingServerTest, ADelayedAnswerHoldsNoThreadAndStillLeavesLate)
{
    server.setThreadCount(1);
    port = server.listen();
    QElapsedTimer sent;
    sent.start();
    // The delay of 2000 ms is longer than the 1500 ms given to the next client, so a worker that
    // slept through it would make that send time out.
    std::future<Reply> late = sendLater(port, delayed(2000));
    ASSERT_TRUE(waitDelayedHandled(1));

    // The one worker thread answers another client while the answer waits out its delay.
    EXPECT_EQ(send(port, message(2, "meanwhile"), 1500).result, 1002);
    EXPECT_EQ(late.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    const Reply reply = late.get();
    EXPECT_EQ(reply.result, 1003);
    EXPECT_EQ(reply.data, QByteArray("late"));
    // Timers may fire a little early.
    EXPECT_GE(sent.elapsed(), 1900);
}

TEST_F(MessagingServerTest, DelayedAnswersPastTheBoundLeaveAtOnceAndStopSendsTheHeldOnes)
{
    server.setMaxHeldAnswers(1);
    server.setHandlerTimeout(60'000);
    port = server.listen();
    std::future<Reply> held = sendLater(port, delayed(60'000));
    // The first request must have been handled before the second is sent, or the second might take
    // the one place for held answers.
    ASSERT_TRUE(waitDelayedHandled(1));
    // One answer is held already: the next leaves without its delay.
    EXPECT_EQ(send(port, delayed(60'000), 5000).result, 1003);
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    // Stopping sends the held answer at once (the client gives up long before its delay).
    std::future<bool> stopped = std::async(std::launch::async, [this] { return server.stop(kWaitMs); });
    EXPECT_EQ(held.get().result, 1003);
    // True: everything was wound up within the wait given to stop.
    EXPECT_TRUE(stopped.get());
}

TEST_F(MessagingServerTest, ConnectionsPastTheLimitAreClosedAtOnce)
{
    server.setMaxConnections(2);
    port = server.listen();
    // These sockets send nothing; being connected is enough to take up a place.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 2; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(idle.back()->waitForConnected(kWaitMs));
    }
    // Both places are taken, so the third connection is made and then closed, which the client
    // reports as Reset and not as Refused.
    EXPECT_EQ(sendFailing(port, message(2)).kind(), MessagingErrorKind::Reset);

    // Once one of them has gone, a client is served again.
    idle.front()->disconnectFromHost();
    const QDeadlineTimer deadline(kWaitMs);
    std::optional<Reply> reply;
    // The server learns of the hang-up in its own time, so the send is repeated until a place is
    // free. Until then Reset is the one error accepted; another kind ends the test.
    while (!reply && !deadline.hasExpired()) {
        try {
            reply = send(port, message(2));
        } catch (const MessagingError& error) {
            ASSERT_EQ(error.kind(), MessagingErrorKind::Reset) << error.what();
        }
    }
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->result, 1002);
}

TEST_F(MessagingServerTest, MessagesPastTheSizeLimitAreRefused)
{
    server.setMaxMessageSize(1000);
    port = server.listen();
    struct Case {
        const char* name;
        QByteArray payload;
        bool accepted;
    };
    // The runs of one letter compress to very little, so the first two cases test the payload's
    // own length. 995 random bytes are under the limit but do not shrink: stored as they are, they
    // gain 11 bytes of zlib framing and reach 1006.
    const Case cases[] = {
        {"at the limit", QByteArray(1000, 'a'), true},
        {"one byte past it", QByteArray(1001, 'a'), false},
        {"compressed past it", randomBytes(995, 3), false},
        // Refused while the client is still sending.
        {"far past it", randomBytes(8 << 20, 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            EXPECT_EQ(send(port, message(2, c.payload)).data, c.payload);
            continue;
        }
        const MessagingError error = sendFailing(port, message(2, c.payload));
        EXPECT_EQ(error.kind(), MessagingErrorKind::Oversized) << error.what();
        // The number in the text shows that the limit set above was applied, and not the general
        // limit on frames.
        EXPECT_TRUE(error.message().contains(u"the limit of 1000"_qs)) << error.what();
    }
    // After the refusals a new client must still be served.
    expectServing();
}

TEST_F(MessagingServerTest, AHandlerPastItsTimeIsAnsweredWithAnError)
{
    // Code 1 stays at the gate, so the 300 ms run out long before the client's own ten seconds,
    // and the error is the server's answer.
    server.setHandlerTimeout(300);
    port = server.listen();
    const MessagingError error = sendFailing(port, message(1));
    EXPECT_EQ(error.kind(), MessagingErrorKind::ServerError);
    EXPECT_TRUE(error.message().endsWith(u"no answer within 300 ms"_qs)) << error.what();
    // Until the gate opens the overdue handler still occupies its thread.
    gate.open();
    expectServing();
}

TEST_F(MessagingServerTest, StopLetsTheRequestInFlightFinishAndAcceptsNoMore)
{
    port = server.listen();
    std::future<Reply> inFlight = sendLater(port, message(1, "in flight"));
    // The request has to be inside the handler before stop is called; otherwise it would not count
    // as in flight.
    ASSERT_TRUE(gate.waitEntered(1));
    std::future<bool> stopped = std::async(std::launch::async, [this] { return server.stop(kWaitMs); });

    // The listener goes first: new clients are refused while the request is still handled.
    const QDeadlineTimer deadline(kWaitMs);
    bool refused = false;
    // While the listener is still open a send may succeed or fail in another way. Such results are
    // passed over, and Refused alone ends the loop early.
    while (!refused && !deadline.hasExpired()) {
        try {
            send(port, message(2));
        } catch (const MessagingError& error) {
            refused = error.kind() == MessagingErrorKind::Refused;
        }
    }
    EXPECT_TRUE(refused);
    // New clients are refused, yet stop has not returned: it is waiting for the held request.
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    gate.open();
    const Reply reply = inFlight.get();
    EXPECT_EQ(reply.result, 1001);
    EXPECT_EQ(reply.data, QByteArray("in flight"));
    EXPECT_TRUE(stopped.get());
    EXPECT_EQ(server.threadCount(), 0);
}

TEST_F(MessagingServerTest, StopGivesUpOnAHandlerPastItsWait)
{
    port = server.listen();
    std::future<Reply> inFlight = sendLater(port, message(1));
    ASSERT_TRUE(gate.waitEntered(1));
    std::future<bool> stopped = std::async(std::launch::async, [this] { return server.stop(200); });
    // The connection is dropped after the wait; the threads end once the handler returns.
    EXPECT_THROW(inFlight.get(), MessagingError);
    // Opened before stop's result is fetched, because stop may itself be waiting for the handler's
    // thread to end.
    gate.open();
    // False: the 200 ms ran out with a request still in its handler.
    EXPECT_FALSE(stopped.get());
}

TEST(MessagingServerThreadsTest, EachThreadRunsItsHooksAndHandlersLearnThePeer)
{
    // Guards the containers below, which hooks and handlers fill on the server's threads. The
    // server is declared after them and so destroyed first: the second listen at the end leaves
    // threads running whose finish hooks still write here.
    std::mutex mutex;
    // A multiset keeps repeats, so a hook that ran twice on one thread would show up in the count.
    std::multiset<QThread*> started;
    std::multiset<QThread*> finished;
    std::set<QThread*> handling;
    QList<Peer> peers;
    MessagingServer server;
    server.setThreadCount(3);
    server.setThreadHooks(
        [&] {
            std::lock_guard lock(mutex);
            started.insert(QThread::currentThread());
        },
        [&] {
            std::lock_guard lock(mutex);
            finished.insert(QThread::currentThread());
        });
    server.setHandler(u"Main"_qs, [&](const Message& m, const Peer& peer) {
        std::lock_guard lock(mutex);
        handling.insert(QThread::currentThread());
        peers.append(peer);
        return Reply{m.code, {}};
    });
    const quint16 port = server.listen();
    EXPECT_EQ(server.threadCount(), 3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(send(port, message(i)).result, i);
    EXPECT_TRUE(server.stop());

    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(started.size(), 3u);
        EXPECT_EQ(std::set<QThread*>(started.begin(), started.end()).size(), 3u);
        // Equal contents mean that each thread that ran the start hook ran the finish hook as
        // often.
        EXPECT_EQ(finished, started);
        for (QThread* thread : handling)
            EXPECT_TRUE(started.contains(thread));
        ASSERT_EQ(peers.size(), 6);
        for (const Peer& peer : peers) {
            EXPECT_EQ(peer.address, QHostAddress(QHostAddress::LocalHost));
            // The system chooses the client's port, so the test can only require that one was
            // passed on.
            EXPECT_NE(peer.port, 0);
        }
    }

    // After a stop the threads start again with the next listen.
    const quint16 again = server.listen();
    EXPECT_EQ(send(again, message(9)).result, 9);
}

TEST(MessagingServerThreadsTest, AStartHookThatFailsKeepsTheServerFromListening)
{
    std::atomic<int> calls = 0;
    std::atomic<int> finishes = 0;
    MessagingServer server;
    server.setThreadCount(4);
    server.setThreadHooks(
        [&] {
            // The atomic increment gives each call its own number, so exactly one thread fails,
            // whichever comes second.
            if (++calls == 2)
                throw std::runtime_error("database unreachable");
        },
        [&] { ++finishes; });
    try {
        server.listen();
        ADD_FAILURE() << "listen did not fail";
    } catch (const MessagingError& error) {
        EXPECT_EQ(error.kind(), MessagingErrorKind::ServerError);
        EXPECT_TRUE(error.message().contains(u"database unreachable"_qs)) << error.what();
    }
    // The failed listen leaves neither an open port nor running threads behind.
    EXPECT_EQ(server.port(), 0);
    EXPECT_EQ(server.threadCount(), 0);
    // One failure does not keep the other three threads from running their start hook.
    EXPECT_EQ(calls, 4);
    // The threads whose start succeeded have run their finish hook.
    EXPECT_EQ(finishes, 3);
}

} // namespace
