// A refused login's delay against the catalogue server on 127.0.0.1 with one worker thread.

#include "ServerFixture.h"
#include "ServerLogCapture.h"

#include "messaging/ContactListRecords.h"
#include "messaging/MessagingClient.h"
#include "messaging/ServerStatusRecord.h"
#include "server/CatalogueServer.h"
#include "server/RequestHandlers.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <future>
#include <memory>

namespace {

constexpr int kWaitMs = 10'000;

} // namespace

class HeldRefusalTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        alice = registered(QStringLiteral("Alice"), QStringLiteral("alice-pw"));
        logCapture = std::make_unique<ServerLogCapture>();
        ServerConfig config;
        config.listenAddress = QHostAddress(QHostAddress::LocalHost);
        config.listenPort = 0;
        config.threads = 1;
        ServerStoreOptions options;
        options.hashCost = PasswordHashCost::minimum();
        server = std::make_unique<CatalogueServer>(config, location, options);
        port = server->start();
    }
    void TearDown() override
    {
        server->stop(kWaitMs);
        logCapture.reset();
    }

    Reply send(qint32 code, const QByteArray& payload) const
    {
        MessagingClient client;
        client.setTimeout(kWaitMs);
        return client.send(QStringLiteral("MCSocketTransport:127.0.0.1:%1|Main").arg(port),
                           Message{code, 0, 0, true, payload});
    }
    QByteArray contactListFetch(const QString& password) const
    {
        TMM_GetContactList record;
        record.login = {alice, password};
        return record.encode();
    }
    bool waitForLog(const QString& part)
    {
        const QDeadlineTimer deadline(kWaitMs);
        while (!deadline.hasExpired()) {
            for (const QString& line : logCapture->captured())
                if (line.contains(part))
                    return true;
            QThread::msleep(1);
        }
        return false;
    }

    std::unique_ptr<ServerLogCapture> logCapture;
    std::unique_ptr<CatalogueServer> server;
    quint16 port = 0;
    qint32 alice = 0;
};

TEST_F(HeldRefusalTest, ARefusalWaitingOutItsDelayHoldsNoWorkerAndArrivesLate)
{
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(send(3, contactListFetch(QStringLiteral("guessed"))).result, WireResult::kLoginRefused);
    QElapsedTimer sent;
    sent.start();
    std::future<Reply> late = std::async(
        std::launch::async, [this] { return send(3, contactListFetch(QStringLiteral("guessed"))); });
    ASSERT_TRUE(waitForLog(QStringLiteral("3 failure(s) in a row")));

    // The only worker thread answers a status poll while the refusal is held back.
    EXPECT_EQ(send(7, TServerStatus().encode()).result, WireResult::kDone);
    EXPECT_EQ(late.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    EXPECT_EQ(late.get().result, WireResult::kLoginRefused);
    // The first delay, less what a timer may fire early.
    EXPECT_GE(sent.elapsed(), LoginThrottle::kFirstDelayMs * 9 / 10);
}
