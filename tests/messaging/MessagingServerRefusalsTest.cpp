// What the server turns away before a handler sees it, and what it tells of each: real clients
// on 127.0.0.1 and other addresses of 127.0.0.0/8.

#include "RawClient.h"
#include "messaging/MessagingClient.h"
#include "messaging/MessagingError.h"
#include "messaging/MessagingServer.h"
#include "tests/support/TestCertificates.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWaitMs = 10'000;
using Refusal = MessagingServer::Refusal;

struct Told {
    Refusal refusal;
    QHostAddress address;
};

class MessagingServerRefusalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setHandler(QStringLiteral("Main"), [](const Message& m) {
            return Reply{m.code + 1000, m.data};
        });
        server.setRefusalHook([this](Refusal refusal, const QHostAddress& address) {
            QMutexLocker lock(&mutex);
            told.push_back({refusal, address});
        });
    }

    int toldCount(Refusal refusal, const QHostAddress& address)
    {
        QMutexLocker lock(&mutex);
        return int(std::count_if(told.begin(), told.end(), [&](const Told& t) {
            return t.refusal == refusal && t.address == address;
        }));
    }
    bool waitTold(Refusal refusal, const QHostAddress& address, int count)
    {
        const QDeadlineTimer deadline(kWaitMs);
        while (toldCount(refusal, address) < count && !deadline.hasExpired())
            QThread::msleep(2);
        return toldCount(refusal, address) >= count;
    }
    qsizetype toldTotal()
    {
        QMutexLocker lock(&mutex);
        return qsizetype(told.size());
    }

    // A whole request from `from`; the answer's code, or -1 when there was none.
    qint32 exchange(const QHostAddress& from, const QByteArray& bytes)
    {
        RawClient client(from);
        if (!client.connectTo(port))
            return -1;
        client.write(bytes);
        const std::optional<Frame> answer = client.waitAnswer();
        return answer ? answer->code : -1;
    }

    const QHostAddress local = QHostAddress(QHostAddress::LocalHost);
    const QHostAddress other = QHostAddress(QStringLiteral("127.0.0.2"));
    QMutex mutex;
    std::vector<Told> told;
    MessagingServer server;
    quint16 port = 0;
};

} // namespace

TEST_F(MessagingServerRefusalsTest, OneAddressHoldsOnlyItsShareAndASilentStartIsCutEarly)
{
    server.setMaxConnections(10);
    server.setMaxConnectionsPerAddress(3);
    // Long enough that a slow machine connects the fourth while the three still hold.
    server.setFirstBytesTimeout(2000);
    server.setReadTimeout(60'000);
    port = server.listen();

    // One byte each: never a whole header.
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 3; ++i) {
        slow.push_back(std::make_unique<RawClient>(local));
        ASSERT_TRUE(slow.back()->connectTo(port));
        slow.back()->write("R");
    }
    // Past the address's share a connection is closed at once, and the refusal told.
    RawClient fourth(local);
    ASSERT_TRUE(fourth.connectTo(port));
    EXPECT_TRUE(fourth.waitClosed(kWaitMs));
    EXPECT_TRUE(fourth.received().isEmpty());
    EXPECT_TRUE(waitTold(Refusal::AddressFull, local, 1));
    // Another address still gets in while they hold theirs.
    EXPECT_EQ(exchange(other, requestFrame(2, "from elsewhere")), 1002);

    // The first-bytes limit cuts them long before the whole request's minute.
    QElapsedTimer cut;
    cut.start();
    for (const auto& client : slow)
        EXPECT_TRUE(client->waitClosed(kWaitMs));
    EXPECT_LT(cut.elapsed(), 30'000);
    EXPECT_TRUE(waitTold(Refusal::SlowStart, local, 3));
    EXPECT_EQ(toldCount(Refusal::AddressFull, other) + toldCount(Refusal::SlowStart, other), 0);
    // Their slots are free again.
    EXPECT_EQ(exchange(local, requestFrame(2, "again")), 1002);
}

TEST_F(MessagingServerRefusalsTest, AHeaderInTimeHasTheWholeRequestLimitForTheRest)
{
    server.setFirstBytesTimeout(1000);
    server.setReadTimeout(3000);
    port = server.listen();
    const QByteArray frame = requestFrame(2, "slowly");
    RawClient client(local);
    ASSERT_TRUE(client.connectTo(port));
    QElapsedTimer sent;
    sent.start();
    client.write(frame.left(kFrameHeaderSize + 1));
    EXPECT_TRUE(client.waitClosed(kWaitMs));
    // Cut at the request's limit (less what a timer may fire early), not at the header's.
    EXPECT_GE(sent.elapsed(), 3000 * 9 / 10);
    EXPECT_TRUE(waitTold(Refusal::SlowRequest, local, 1));
    EXPECT_EQ(toldCount(Refusal::SlowStart, local), 0);
}

TEST_F(MessagingServerRefusalsTest, EachRefusedRequestIsToldWithItsKindAndAddress)
{
    server.setMaxMessageSize(64 * 1024);
    port = server.listen();
    QByteArray notARequest = requestFrame(2, "reply");
    notARequest[6] = char(FrameKind::Reply);
    notARequest = resealed(notARequest);
    QByteArray wrongMagic = requestFrame(2, "x");
    wrongMagic[0] = 'X';
    struct Case {
        const char* name;
        QByteArray bytes;
        Refusal refusal;
        MessagingErrorKind answer;
    };
    const Case cases[] = {
        {"oversized", requestFrame(2, QByteArray(64 * 1024 + 1, 'a')), Refusal::Oversized,
         MessagingErrorKind::Oversized},
        {"wrong magic", wrongMagic, Refusal::BadFrame, MessagingErrorKind::BadFrame},
        {"not a request", notARequest, Refusal::BadFrame, MessagingErrorKind::BadFrame},
        {"bad seal", badSealFrame(2), Refusal::BadSeal, MessagingErrorKind::BadSeal},
        {"decompression bomb", bombFrame(2), Refusal::BadCompression, MessagingErrorKind::BadFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = toldCount(c.refusal, other);
        EXPECT_EQ(exchange(other, c.bytes), qint32(c.answer));
        EXPECT_TRUE(waitTold(c.refusal, other, before + 1));
    }
    // A request that goes through is told of nowhere.
    const qsizetype total = toldTotal();
    EXPECT_EQ(exchange(other, requestFrame(2, "fine")), 1002);
    EXPECT_EQ(toldTotal(), total);
}

TEST_F(MessagingServerRefusalsTest, PlainBytesAndABadHelloOnTheTlsPortAreToldApart)
{
    const TestCertificate& pair = TestCertificates::get(0);
    server.setTls(pair.certificate, pair.key);
    port = server.listen();

    RawClient plain(other);
    ASSERT_TRUE(plain.connectTo(port));
    plain.write(requestFrame(2, "plain"));
    EXPECT_TRUE(plain.waitClosed(kWaitMs));
    EXPECT_TRUE(waitTold(Refusal::PlainOnTls, other, 1));

    RawClient garbled(other);
    ASSERT_TRUE(garbled.connectTo(port));
    garbled.write(badTlsHello());
    EXPECT_TRUE(garbled.waitClosed(kWaitMs));
    EXPECT_TRUE(waitTold(Refusal::BadTlsHello, other, 1));
    EXPECT_EQ(toldCount(Refusal::PlainOnTls, other), 1);

    // A client that shakes hands properly is served and told of nowhere.
    const qsizetype total = toldTotal();
    MessagingClient client;
    client.setTimeout(kWaitMs);
    client.setTls(true);
    EXPECT_EQ(client
                  .send(QStringLiteral("MCSocketTransport:127.0.0.1:%1|Main").arg(port),
                        Message{2, 0, 0, true, "encrypted"})
                  .result,
              1002);
    EXPECT_EQ(toldTotal(), total);
}
