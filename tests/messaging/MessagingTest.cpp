#include "RandomBytes.h"
#include "messaging/Destination.h"
#include "messaging/Frame.h"
#include "messaging/MessagingClient.h"
#include "messaging/MessagingError.h"
#include "messaging/MessagingServer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace {
const QString kLocalHost = QStringLiteral("127.0.0.1");

QString destinationFor(quint16 port, const QString& queue = QStringLiteral("Main"))
{
    return QStringLiteral("MCSocketTransport:127.0.0.1:%1|%2").arg(port).arg(queue);
}

QString addressFor(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// Works on its own copy. Reversing makes the reply differ from the request, so bytes merely echoed
// back would not pass for an answer from the handler.
QByteArray reversed(QByteArray bytes)
{
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Runs the action and requires a MessagingError of this kind with exactly this text. A mismatch is
// recorded without ending the test; exceptions of another type pass through to the caller.
void expectError(const std::function<void()>& action, MessagingErrorKind kind, const QString& message)
{
    try {
        action();
        ADD_FAILURE() << "no error raised";
    } catch (const MessagingError& error) {
        EXPECT_EQ(error.kind(), kind) << error.message().toStdString();
        EXPECT_EQ(error.message().toStdString(), message.toStdString());
    }
}

// A port that nobody listens on.
quint16 closedPort()
{
    QTcpServer probe;
    // No port is named, so the system picks a free one. Once the probe is closed, a connection to
    // that port is refused.
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// A misbehaving peer on a thread of its own: once a whole request frame has arrived it hands
// the socket to `answer`, which may write anything or nothing.
class RawPeer {
public:
    using Answer = std::function<void(QTcpSocket*)>;

    explicit RawPeer(Answer answer)
        : m_answer(std::move(answer))
    {
        // The thread has to be running before onThread is used, since that call blocks until the
        // thread's event loop has done the step. Moving m_context there makes the server and its
        // sockets belong to that thread too.
        m_thread.start();
        m_context.moveToThread(&m_thread);
        // Returns only after the port has been stored, so port() can be read as soon as the
        // constructor is done.
        onThread([this] {
            auto* server = new QTcpServer(&m_context);
            server->listen(QHostAddress::LocalHost);
            m_port = server->serverPort();
            QObject::connect(server, &QTcpServer::newConnection, &m_context, [this, server] {
                // Several connections may be pending by the time the signal is handled, so they
                // are taken until none is left.
                while (QTcpSocket* socket = server->nextPendingConnection())
                    watch(socket);
            });
        });
    }

    ~RawPeer()
    {
        // The server and its sockets must be deleted on the thread they live on, and while its
        // event loop still runs; the blocking call sees to both before the thread is told to quit.
        onThread([this] { qDeleteAll(m_context.children()); });
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }

private:
    // Runs a step on m_thread and waits for it to finish. It must not be called from m_thread
    // itself, where the blocking call would wait for its own thread for ever.
    template <typename F> void onThread(F step)
    {
        QMetaObject::invokeMethod(&m_context, std::move(step), Qt::BlockingQueuedConnection);
    }

    void watch(QTcpSocket* socket)
    {
        // Shared with the handler below, which keeps the bytes alive between signals, as a request
        // may arrive in pieces.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            // The length can be read only once the whole header is there, hence the order of the
            // two tests. Until the count equals the announced size, the bytes just go on
            // collecting.
            if (buffer->size() >= kFrameHeaderSize && buffer->size() == frameSizeFromHeader(*buffer)) {
                // Emptied before the answer, so that a further request on this socket would start
                // afresh.
                buffer->clear();
                m_answer(socket);
            }
        });
    }

    Answer m_answer;
    QThread m_thread;
    // Receives the calls made through onThread and owns the server as its child.
    QObject m_context;
    quint16 m_port = 0;
};

class MessagingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Handlers run on the server's threads, hence the lock around the list that the test
        // thread also reads.
        server.setHandler(QStringLiteral("Main"), [this](const Message& message) {
            QMutexLocker lock(&mutex);
            received.append(message);
            // The sum must fit into qint32. The extreme case therefore uses the lowest code, which
            // gives -2147483648 + 1000 = -2147482648.
            return Reply{message.code + 1000, reversed(message.data)};
        });
        // The return type is written out because a lambda that only throws would otherwise be
        // taken to return void. The exception's text is expected back in the client's error.
        server.setHandler(QStringLiteral("Failing"),
                          [](const Message&) -> Reply { throw std::runtime_error("disk full"); });
        port = server.listen();
        ASSERT_NE(port, 0);
    }

    // Hands over what was recorded and leaves the list empty, so that the next case sees only its
    // own messages.
    QList<Message> takeReceived()
    {
        QMutexLocker lock(&mutex);
        return std::exchange(received, {});
    }

    // A good exchange, to show that the server still serves.
    void expectServing()
    {
        Message message;
        message.code = 2;
        message.replyData = true;
        message.data = "still there";
        const Reply reply = MessagingClient().send(destinationFor(port), message);
        EXPECT_EQ(reply.result, 1002);
        EXPECT_EQ(reply.data, reversed(message.data));
    }

    QMutex mutex;
    QList<Message> received;
    quint16 port = 0;
    // Last, so that it stops before the handlers' state goes.
    MessagingServer server;
};

// A message to send; the expected reply is worked out from the same fields.
struct RoundTrip {
    const char* name;
    qint32 code;
    qint32 param1;
    qint32 param2;
    bool replyData;
    QByteArray payload;
};

TEST_F(MessagingTest, MessagesAndRepliesArriveExact)
{
    const RoundTrip cases[] = {
        {"empty payload, reply wanted", 3, 0, 0, true, {}},
        {"small payload, reply wanted", 7, 0, 0, true, "login and more"},
        {"extreme parameters", std::numeric_limits<qint32>::min(), -1, std::numeric_limits<qint32>::max(),
         true, "x"},
        {"1 MiB random, reply wanted", 6, 0, 0, true, randomBytes(1 << 20, 7)},
        {"1 MiB random, no reply data", 5, 0, 0, false, randomBytes(1 << 20, 8)},
        {"1 MiB of one byte, reply wanted", 6, 0, 0, true, QByteArray(1 << 20, 'a')},
    };
    // One client serves all the cases, which also shows that it can send repeatedly.
    MessagingClient client;
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        Message message;
        message.code = c.code;
        message.param1 = c.param1;
        message.param2 = c.param2;
        message.replyData = c.replyData;
        message.data = c.payload;
        const Reply reply = client.send(destinationFor(port), message);

        // The handler records a message before it returns, so once the reply is here the list is
        // complete.
        const QList<Message> seen = takeReceived();
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].code, c.code);
        EXPECT_EQ(seen[0].param1, c.param1);
        EXPECT_EQ(seen[0].param2, c.param2);
        EXPECT_EQ(seen[0].replyData, c.replyData);
        EXPECT_TRUE(seen[0].data == c.payload);
        EXPECT_EQ(reply.result, c.code + 1000);
        // Without replyData the result still arrives but its payload is empty.
        EXPECT_TRUE(reply.data == (c.replyData ? reversed(c.payload) : QByteArray()));
    }
}

TEST_F(MessagingTest, ServesManyClientsAtOnce)
{
    constexpr int kClients = 16;
    constexpr int kMessagesEach = 4;
    // One slot for each thread, made before the threads start: they write to different elements
    // and need no lock.
    std::vector<std::optional<QString>> failures(kClients);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < kClients; ++i) {
        // The index is copied, because the loop changes it while the thread is running.
        threads.emplace_back(QThread::create([this, i, &failures] {
            MessagingClient client;
            for (int n = 0; n < kMessagesEach; ++n) {
                Message message;
                // With n below 100 no two messages share a code, so a mixed-up reply shows in its
                // result: message 2 of client 3 has code 302 and must get 1302.
                message.code = i * 100 + n;
                message.replyData = true;
                message.data = randomBytes(10'000 + i * 1000 + n, quint32(i * 100 + n));
                try {
                    const Reply reply = client.send(destinationFor(port), message);
                    if (reply.result != message.code + 1000 || reply.data != reversed(message.data))
                        failures[i] = QStringLiteral("client %1 got another's reply").arg(i);
                } catch (const MessagingError& error) {
                    failures[i] = error.message();
                }
            }
        }));
        threads.back()->start();
    }
    // The threads use the fixture and the failure slots, so all must have ended before the slots
    // are read.
    for (auto& thread : threads)
        thread->wait();
    for (int i = 0; i < kClients; ++i)
        EXPECT_FALSE(failures[i].has_value()) << failures[i].value_or(QString()).toStdString();
    // 16 * 4 = 64 messages: none lost and none handled twice.
    EXPECT_EQ(takeReceived().size(), kClients * kMessagesEach);
}

TEST_F(MessagingTest, ServerSideFailuresReachTheClient)
{
    Message message;
    message.code = 4;
    // No handler is set for Other, and the error has to name both the queue and the server's
    // address.
    expectError([&] { MessagingClient().send(destinationFor(port, QStringLiteral("Other")), message); },
                MessagingErrorKind::UnknownQueue,
                QStringLiteral("Unknown queue \"Other\" at %1").arg(addressFor(port)));
    // The text thrown by the handler must reach the client, after the address and the message
    // code.
    expectError([&] { MessagingClient().send(destinationFor(port, QStringLiteral("Failing")), message); },
                MessagingErrorKind::ServerError,
                QStringLiteral("%1 failed to handle message 4: disk full").arg(addressFor(port)));
    expectServing();
}

TEST_F(MessagingTest, ReplyPayloadTravelsOnlyWhenAskedFor)
{
    for (const bool wanted : {false, true}) {
        SCOPED_TRACE(wanted ? "asked for" : "not asked for");
        Frame request;
        request.code = 6;
        request.replyData = wanted;
        request.queue = QStringLiteral("Main");
        request.payload = "abc";
        // A raw socket lets the test look at the reply frame itself, so it can tell whether the
        // payload really crossed the wire.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(encodeFrame(request));
        // The server closes the connection after its reply, so the disconnect marks the point at
        // which the whole frame can be read.
        EXPECT_TRUE(socket.waitForDisconnected(10'000));
        const Frame reply = decodeFrame(socket.readAll());
        EXPECT_EQ(reply.kind, FrameKind::Reply);
        EXPECT_EQ(reply.code, 1006);
        EXPECT_EQ(reply.payload, wanted ? QByteArray("cba") : QByteArray());
    }
}

// A way for a peer to fail, with the error kind and text that the client must raise for it.
struct FailingPeer {
    const char* name;
    // Null: nobody listens.
    RawPeer::Answer answer;
    MessagingErrorKind kind;
    const char* message; // %1 is the peer's address
};

TEST(MessagingClientTest, FailingPeersRaiseWithAPlainMessage)
{
    Frame replyFrame;
    replyFrame.kind = FrameKind::Reply;
    replyFrame.code = 1;
    replyFrame.payload = QByteArray("reply payload ").repeated(100);
    const QByteArray reply = encodeFrame(replyFrame);
    QByteArray badSeal = reply;
    // The last byte but one lies in the payload, so the header and the frame's size stay right and
    // only the checksum is off.
    badSeal[badSeal.size() - 2] ^= 0x10;

    const FailingPeer cases[] = {
        {"nobody listens", nullptr, MessagingErrorKind::Refused, "Connection refused by %1"},
        {"never answers", [](QTcpSocket*) {}, MessagingErrorKind::Timeout, "No reply from %1 within 300 ms"},
        {"hangs up", [](QTcpSocket* s) { s->disconnectFromHost(); }, MessagingErrorKind::Reset,
         "Connection to %1 closed before the reply arrived"},
        {"hangs up halfway through the reply",
         [&](QTcpSocket* s) {
             // Half a reply counts as none: the error is the same as for a peer that closes
             // without a word.
             s->write(reply.left(reply.size() / 2));
             s->disconnectFromHost();
         },
         MessagingErrorKind::Reset, "Connection to %1 closed before the reply arrived"},
        {"answers garbage",
         [](QTcpSocket* s) {
             // 64 bytes are more than the 36 of a header, so the client has enough to see that the
             // magic is wrong.
             s->write(QByteArray(64, 'G'));
             s->disconnectFromHost();
         },
         MessagingErrorKind::BadFrame, "Bad reply from %1: not a message frame (wrong magic)"},
        {"answers with a broken seal",
         [&](QTcpSocket* s) {
             s->write(badSeal);
             s->disconnectFromHost();
         },
         MessagingErrorKind::BadSeal, "Bad reply from %1: frame checksum does not match"},
    };
    for (const FailingPeer& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty when nobody is to listen. Otherwise the peer and its thread end with the
        // case, before the next one starts.
        std::optional<RawPeer> peer;
        quint16 port = 0;
        if (c.answer) {
            peer.emplace(c.answer);
            port = peer->port();
        } else {
            port = closedPort();
        }
        MessagingClient client;
        // The silent peer runs into this limit, and the expected text quotes its 300 ms.
        client.setTimeout(300);
        expectError(
            [&] {
                client.send(destinationFor(port), Message{5, 0, 0, false, "batch"});
            },
            c.kind, QString::fromUtf8(c.message).arg(addressFor(port)));
    }
}

TEST(MessagingClientTest, AnInterruptedThreadStopsWaitingAtOnce)
{
    // Set on the peer's thread and read on this one. It is declared before the peer, so it is
    // still there when the peer is taken down.
    std::atomic<bool> requestArrived{false};
    RawPeer silent([&](QTcpSocket*) { requestArrived = true; });
    std::optional<MessagingError> raised;
    std::unique_ptr<QThread> sender(QThread::create([&] {
        MessagingClient client;
        // Far longer than the 3 seconds allowed below, so ending in time cannot be the work of
        // this time-out.
        client.setTimeout(20'000);
        try {
            client.send(destinationFor(silent.port()), Message{3, 0, 0, true, "request"});
        } catch (const MessagingError& error) {
            raised = error;
        }
    }));
    sender->start();
    QDeadlineTimer arrival(10'000);
    // The interruption is held back until the peer has the whole request, so that it meets the
    // client waiting for a reply.
    while (!requestArrived && !arrival.hasExpired())
        QThread::msleep(5);
    ASSERT_TRUE(requestArrived);
    QElapsedTimer clock;
    clock.start();
    sender->requestInterruption();
    // After a successful wait the thread is over, so raised can be read without a lock.
    ASSERT_TRUE(sender->wait(3000));
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->kind(), MessagingErrorKind::Aborted) << raised->message().toStdString();
}

TEST_F(MessagingTest, HostNamesAreLookedUpAndEachAddressTried)
{
    // "localhost" may name ::1 first, where nobody listens; 127.0.0.1 then answers.
    const Reply reply = MessagingClient().send(
        QStringLiteral("MCSocketTransport:localhost:%1|Main").arg(port), Message{8, 0, 0, true, "x"});
    EXPECT_EQ(reply.result, 1008);
    // A single letter reversed is itself.
    EXPECT_EQ(reply.data, QByteArray("x"));
}

TEST(MessagingClientTest, BadDestinationsRaiseBeforeConnecting)
{
    // The cases leave out a part, spoil the port or change the transport's name. Ports 0 and 65536
    // lie just outside the range whose ends, 1 and 65535, are accepted in PartsAreTakenApart.
    const char* cases[] = {
        "",
        "MCSocketTransport",
        "MCSocketTransport:127.0.0.1|Main",
        "MCSocketTransport:127.0.0.1:4038",
        "MCSocketTransport:127.0.0.1:4038|",
        "MCSocketTransport::4038|Main",
        "MCSocketTransport:127.0.0.1:0|Main",
        "MCSocketTransport:127.0.0.1:65536|Main",
        "MCSocketTransport:127.0.0.1:-1|Main",
        "MCSocketTransport:127.0.0.1:40x8|Main",
        "MCSocketTransport:127.0.0.1:|Main",
        "MCSocketTransport1:127.0.0.1:4038|Main",
        ":127.0.0.1:4038|Main",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        try {
            // MCSocketTransport1 is refused here although parseDestination accepts it in the test
            // below: parsing leaves the transport's name open, and sending does not.
            MessagingClient().send(QString::fromUtf8(text), Message{});
            ADD_FAILURE() << "no error raised";
        } catch (const MessagingError& error) {
            EXPECT_EQ(error.kind(), MessagingErrorKind::BadDestination);
            EXPECT_TRUE(error.message().startsWith(
                QStringLiteral("Bad destination \"%1\": ").arg(QString::fromUtf8(text))))
                << error.message().toStdString();
        }
    }
}

TEST(DestinationTest, PartsAreTakenApart)
{
    struct Case {
        const char* text;
        const char* host;
        quint16 port;
        const char* queue;
    };
    // The brackets keep the colons of an IPv6 address apart from the one before the port; they do
    // not become part of the host.
    const Case cases[] = {
        {"MCSocketTransport:catalogue.example.org:4038|Main", "catalogue.example.org", 4038, "Main"},
        {"MCSocketTransport:127.0.0.1:1|Main", "127.0.0.1", 1, "Main"},
        {"MCSocketTransport:[::1]:65535|Main", "::1", 65535, "Main"},
        {"MCSocketTransport1:host:4038|Other", "host", 4038, "Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Destination d = parseDestination(QString::fromUtf8(c.text));
        EXPECT_EQ(d.host, QString::fromUtf8(c.host));
        EXPECT_EQ(d.port, c.port);
        EXPECT_EQ(d.queue, QString::fromUtf8(c.queue));
    }
}

struct RawInput {
    const char* name;
    QByteArray bytes;
    // When set, the test closes the connection after writing and does not look for an answer.
    bool hangUp;
    // The error the server must answer with; none: it answers nothing and closes.
    std::optional<MessagingErrorKind> answer;
};

TEST_F(MessagingTest, SurvivesMalformedAndUnfinishedFrames)
{
    // Keeps the case of silence mid-frame short: the server has to give up after 200 ms, well
    // within the ten seconds that the test waits.
    server.setReadTimeout(200);
    Frame request;
    request.kind = FrameKind::Request;
    request.code = 5;
    request.queue = QStringLiteral("Main");
    request.payload = QByteArray("batch of films ").repeated(50);
    const QByteArray good = encodeFrame(request);
    QByteArray badSeal = good;
    badSeal[badSeal.size() - 5] ^= 0x01;
    QByteArray oversized = good.left(kFrameHeaderSize);
    // Offsets 24 and 28 hold the compressed and the plain payload length. Nothing but the header
    // is sent, so the server must refuse on the announcement instead of waiting for a body.
    qToLittleEndian<quint32>(kMaxFramePayload + 1, oversized.data() + 24);
    qToLittleEndian<quint32>(kMaxFramePayload + 1, oversized.data() + 28);

    const RawInput cases[] = {
        {"garbage", QByteArray(64, 'G'), false, MessagingErrorKind::BadFrame},
        {"broken seal", badSeal, false, MessagingErrorKind::BadSeal},
        {"oversized announcement", oversized, false, MessagingErrorKind::Oversized},
        {"hang-up mid-frame", good.left(good.size() / 2), true, std::nullopt},
        {"silence mid-frame", good.left(good.size() / 2), false, std::nullopt},
        {"hang-up mid-header", good.left(10), true, std::nullopt},
    };
    for (const RawInput& c : cases) {
        SCOPED_TRACE(c.name);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(c.bytes);
        // The bytes must have left before the hang-up, so that the server meets an unfinished
        // frame.
        ASSERT_TRUE(socket.waitForBytesWritten(5000));
        if (c.hangUp) {
            socket.disconnectFromHost();
        } else {
            // The server closes the connection in every case: after its answer or its time-out.
            EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState ||
                        socket.waitForDisconnected(10'000));
            const QByteArray answer = socket.readAll();
            if (c.answer) {
                const Frame frame = decodeFrame(answer);
                EXPECT_EQ(frame.kind, FrameKind::Error);
                // An error frame carries the number of the error kind as its code.
                EXPECT_EQ(frame.code, static_cast<qint32>(*c.answer));
            } else {
                EXPECT_TRUE(answer.isEmpty());
            }
        }
        // Run after each case, so that a server brought down by one input is noticed there and not
        // at the end.
        expectServing();
    }
    // Six cases with one good exchange each leave six messages; a malformed frame that got through
    // to the handler would raise the count.
    EXPECT_EQ(takeReceived().size(), qsizetype(std::size(cases)));
}
} // namespace
