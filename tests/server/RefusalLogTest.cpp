// The server's warnings of refused connections and requests, against the catalogue server on
// 127.0.0.1 with a clock of the test's.

#include "ServerFixture.h"
#include "ServerLogCapture.h"

#include "server/CatalogueServer.h"
#include "tests/messaging/RawClient.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

constexpr int kWaitMs = 10'000;

class RefusalLogTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        logCapture = std::make_unique<ServerLogCapture>();
    }
    // The server, letting one address have `connectionsPerAddress` connections at once.
    void startServer(int connectionsPerAddress)
    {
        ServerConfig config;
        config.listenAddress = QHostAddress(QHostAddress::LocalHost);
        config.listenPort = 0;
        config.threads = 1;
        config.maxConnectionsPerAddress = connectionsPerAddress;
        config.firstBytesTimeLimitMs = 200;
        ServerStoreOptions options;
        options.hashCost = PasswordHashCost::minimum();
        options.clock = [this] { return clockMs.load(); };
        server = std::make_unique<CatalogueServer>(config, location, options);
        port = server->start();
    }
    void TearDown() override
    {
        if (server)
            server->stop(kWaitMs);
        logCapture.reset();
    }

    // Sends the bytes from the address and waits for the answer frame.
    bool refusedFrom(const QString& from, const QByteArray& bytes)
    {
        RawClient client{QHostAddress(from)};
        if (!client.connectTo(port))
            return false;
        client.write(bytes);
        return client.waitAnswer(kWaitMs).has_value();
    }
    qsizetype lines(const QString& part) const
    {
        const QStringList captured = logCapture->captured();
        return std::count_if(captured.begin(), captured.end(),
                             [&](const QString& line) { return line.contains(part); });
    }
    bool waitForLines(const QString& part, qsizetype count) const
    {
        const QDeadlineTimer deadline(kWaitMs);
        while (lines(part) < count && !deadline.hasExpired())
            QThread::msleep(2);
        return lines(part) >= count;
    }
    std::string log() const { return logCapture->captured().join(u'\n').toStdString(); }

    std::atomic<qint64> clockMs{1'800'000'000'000};
    std::unique_ptr<ServerLogCapture> logCapture;
    std::unique_ptr<CatalogueServer> server;
    quint16 port = 0;
};

} // namespace

TEST_F(RefusalLogTest, EachKindIsLoggedOncePerAddressAndMinute)
{
    // One client after another, but the server may not yet have seen the earlier ones close
    // when the next one connects: room for all five of 127.0.0.1.
    startServer(5);
    const QString badSeal = QStringLiteral("from 127.0.0.1: request refused, its checksum does not match");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(refusedFrom(QStringLiteral("127.0.0.1"), badSealFrame(7)));
    ASSERT_TRUE(refusedFrom(QStringLiteral("127.0.0.1"), bombFrame(7)));
    ASSERT_TRUE(refusedFrom(QStringLiteral("127.0.0.2"), badSealFrame(7)));
    // The hook has run before the answer leaves.
    EXPECT_EQ(lines(badSeal), 1) << log();
    EXPECT_EQ(lines(QStringLiteral("from 127.0.0.1: request refused, its payload does not inflate")), 1)
        << log();
    EXPECT_EQ(lines(QStringLiteral("from 127.0.0.2: request refused, its checksum")), 1) << log();

    // A minute on, the next one is logged, with how many were left out.
    clockMs += 60'000;
    ASSERT_TRUE(refusedFrom(QStringLiteral("127.0.0.1"), badSealFrame(7)));
    EXPECT_EQ(lines(badSeal), 2) << log();
    EXPECT_EQ(lines(badSeal + QStringLiteral(" (2 more like it since the last line)")), 1) << log();
}

TEST_F(RefusalLogTest, AnAddressPastItsConnectionsAndASlowStartAreLogged)
{
    startServer(1);
    RawClient holding{QHostAddress(QStringLiteral("127.0.0.3"))};
    ASSERT_TRUE(holding.connectTo(port));
    holding.write("R");
    ASSERT_TRUE(
        waitForLines(QStringLiteral("from 127.0.0.3: connection cut, no request header within 200 ms"), 1))
        << log();
    ASSERT_TRUE(holding.waitClosed(kWaitMs));

    // A header in, the rest still to come: the connection holds the address's only slot.
    const QHostAddress other(QStringLiteral("127.0.0.4"));
    RawClient first{other};
    ASSERT_TRUE(first.connectTo(port));
    first.write(requestFrame(7).left(kFrameHeaderSize + 1));
    for (int i = 0; i < 3; ++i) {
        RawClient past{other};
        ASSERT_TRUE(past.connectTo(port));
        EXPECT_TRUE(past.waitClosed(kWaitMs));
    }
    EXPECT_TRUE(waitForLines(QStringLiteral("from 127.0.0.4: connection refused, the address has its 1 "
                                            "connections open"),
                             1))
        << log();
    EXPECT_EQ(lines(QStringLiteral("from 127.0.0.4: connection refused")), 1) << log();
    EXPECT_EQ(lines(QStringLiteral("from 127.0.0.4: connection cut")), 0) << log();
}
