#include "messaging/CertificatePolicy.h"
#include "messaging/MessagingClient.h"
#include "messaging/MessagingError.h"
#include "messaging/MessagingServer.h"
#include "tests/support/TestCertificates.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

QString destinationFor(quint16 port)
{
    return QStringLiteral("MCSocketTransport:127.0.0.1:%1|Main").arg(port);
}

// Records what it is shown; refuses when told to.
class RecordingPolicy : public CertificatePolicy {
public:
    void check(const QString& address, const QByteArray& sha256) override
    {
        QMutexLocker lock(&mutex);
        addresses << address;
        fingerprints << formatFingerprint(sha256);
        if (refuse)
            throw MessagingError(MessagingErrorKind::CertificateRefused, QStringLiteral("not this one"));
    }
    QMutex mutex;
    QStringList addresses;
    QStringList fingerprints;
    std::atomic<bool> refuse{false};
};

class TlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setHandler(QStringLiteral("Main"), [this](const Message& message) {
            QMutexLocker lock(&mutex);
            received.append(message);
            return Reply{message.code + 1000, message.data + QByteArrayLiteral("!")};
        });
    }

    quint16 listenWith(int certificate)
    {
        const TestCertificate& pair = TestCertificates::get(certificate);
        server.setTls(pair.certificate, pair.key);
        return server.listen();
    }
    qsizetype receivedCount()
    {
        QMutexLocker lock(&mutex);
        return received.size();
    }
    MessagingClient tlsClient()
    {
        MessagingClient client;
        client.setTimeout(10'000);
        client.setTls(true);
        client.setCertificatePolicy(policy);
        return client;
    }
    MessagingErrorKind failureOf(const MessagingClient& client, quint16 port, QString* message = nullptr)
    {
        try {
            client.send(destinationFor(port), Message{7, 0, 0, true, "status"});
        } catch (const MessagingError& error) {
            if (message)
                *message = error.message();
            return error.kind();
        }
        ADD_FAILURE() << "the exchange did not fail";
        return MessagingErrorKind::ServerError;
    }

    MessagingServer server;
    std::shared_ptr<RecordingPolicy> policy = std::make_shared<RecordingPolicy>();
    QMutex mutex;
    QList<Message> received;
};

} // namespace

TEST_F(TlsTest, EncryptedExchangeCarriesMessagesBothWaysAndShowsTheCertificate)
{
    const quint16 port = listenWith(0);
    ASSERT_TRUE(server.tls());
    const MessagingClient client = tlsClient();

    // Large enough to take many TLS records and several reads each way.
    QByteArray big(3 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 3);
    for (const QByteArray& payload : {QByteArrayLiteral("hello"), QByteArray(), big}) {
        const Reply reply = client.send(destinationFor(port), Message{6, 0, 0, true, payload});
        EXPECT_EQ(reply.result, 1006);
        EXPECT_EQ(reply.data, payload + "!");
    }
    ASSERT_EQ(receivedCount(), 3);
    EXPECT_EQ(received[2].data, big);

    QMutexLocker lock(&policy->mutex);
    EXPECT_EQ(policy->addresses, QStringList(3, QStringLiteral("127.0.0.1:%1").arg(port)));
    EXPECT_EQ(policy->fingerprints, QStringList(3, TestCertificates::get(0).fingerprint));
}

TEST_F(TlsTest, RefusedCertificateEndsTheExchangeBeforeAnythingIsSent)
{
    const quint16 port = listenWith(1);
    policy->refuse = true;
    QString message;
    EXPECT_EQ(failureOf(tlsClient(), port, &message), MessagingErrorKind::CertificateRefused);
    EXPECT_EQ(message, QStringLiteral("not this one"));
    {
        QMutexLocker lock(&policy->mutex);
        EXPECT_EQ(policy->fingerprints, QStringList{TestCertificates::get(1).fingerprint});
    }
    // The next exchange on the same server goes through: the refusal cost nothing but its own.
    policy->refuse = false;
    EXPECT_EQ(tlsClient().send(destinationFor(port), Message{3, 0, 0, true, "list"}).result, 1003);
    EXPECT_EQ(receivedCount(), 1);
}

TEST_F(TlsTest, PlainAndEncryptedSidesThatMeetFailCleanly)
{
    // A plain client to a TLS server: the server cannot read it as a handshake and hangs up.
    const quint16 tlsPort = listenWith(0);
    MessagingClient plain;
    plain.setTimeout(10'000);
    QString message;
    EXPECT_EQ(failureOf(plain, tlsPort, &message), MessagingErrorKind::Reset) << message.toStdString();
    EXPECT_EQ(receivedCount(), 0);
    // The server goes on serving.
    EXPECT_EQ(tlsClient().send(destinationFor(tlsPort), Message{3, 0, 0, true, "list"}).result, 1003);

    // A TLS client to a plain server: the server's answer is no handshake.
    MessagingServer plainServer;
    std::atomic<int> handled{0};
    plainServer.setHandler(QStringLiteral("Main"), [&](const Message&) {
        ++handled;
        return Reply{1, {}};
    });
    const quint16 plainPort = plainServer.listen();
    EXPECT_EQ(failureOf(tlsClient(), plainPort, &message), MessagingErrorKind::Tls) << message.toStdString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("TLS handshake with 127.0.0.1:%1 failed").arg(plainPort)))
        << message.toStdString();
    EXPECT_EQ(handled, 0);
    QMutexLocker lock(&policy->mutex);
    EXPECT_EQ(policy->fingerprints.size(), 1); // only the exchange that went through
}

TEST_F(TlsTest, SilentServerTimesOutOrIsAbortedDuringTheHandshake)
{
    // Listens, so the connection is made, but never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    MessagingClient client = tlsClient();
    client.setTimeout(300);
    QString message;
    EXPECT_EQ(failureOf(client, silent.serverPort(), &message), MessagingErrorKind::Timeout);
    EXPECT_EQ(message,
              QStringLiteral("No connection to 127.0.0.1:%1 within 300 ms").arg(silent.serverPort()));

    std::optional<MessagingError> raised;
    std::atomic<bool> started{false};
    std::unique_ptr<QThread> sender(QThread::create([&] {
        MessagingClient patient = tlsClient();
        patient.setTimeout(60'000);
        started = true;
        try {
            patient.send(destinationFor(silent.serverPort()), Message{3, 0, 0, true, "list"});
        } catch (const MessagingError& error) {
            raised = error;
        }
    }));
    sender->start();
    const QDeadlineTimer deadline(10'000);
    while (!started && !deadline.hasExpired())
        QThread::msleep(5);
    sender->requestInterruption();
    ASSERT_TRUE(sender->wait(10'000));
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->kind(), MessagingErrorKind::Aborted) << raised->message().toStdString();
    QMutexLocker lock(&policy->mutex);
    EXPECT_TRUE(policy->fingerprints.isEmpty());
}

TEST_F(TlsTest, ClientThatNeverShakesHandsIsDroppedAfterTheReadTimeout)
{
    server.setReadTimeout(200);
    const quint16 port = listenWith(0);
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(idle.waitForConnected(5000));
    const QDeadlineTimer deadline(10'000);
    while (idle.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
        idle.waitForDisconnected(50);
    EXPECT_EQ(idle.state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(server.stop(5000));
}

TEST_F(TlsTest, UnusableCertificatesAndKeysAreRefusedWhenSet)
{
    const TestCertificate& pair = TestCertificates::get(0);
    struct Case {
        const char* what;
        QByteArray certificate;
        QByteArray key;
    };
    const Case cases[] = {
        {"no certificate", QByteArrayLiteral("not a certificate"), pair.key},
        {"the key as certificate", pair.key, pair.key},
        {"no key", pair.certificate,
         QByteArrayLiteral("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n")},
        {"the certificate as key", pair.certificate, pair.certificate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            server.setTls(c.certificate, c.key);
            ADD_FAILURE() << "accepted";
        } catch (const MessagingError& error) {
            EXPECT_EQ(error.kind(), MessagingErrorKind::Tls);
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("TLS cannot be set up: ")));
        }
        EXPECT_FALSE(server.tls());
    }
    EXPECT_THROW(server.setTlsFiles(pair.certificateFile, pair.keyFile + QStringLiteral(".missing")),
                 MessagingError);
    EXPECT_FALSE(server.tls());

    // From the files, as the server program reads them; clearTls() serves plain again.
    server.setTlsFiles(pair.certificateFile, pair.keyFile);
    const quint16 port = server.listen();
    EXPECT_EQ(tlsClient().send(destinationFor(port), Message{3, 0, 0, true, "list"}).result, 1003);
    server.clearTls();
    const quint16 plainPort = server.listen();
    MessagingClient plain;
    EXPECT_EQ(plain.send(destinationFor(plainPort), Message{3, 0, 0, true, "list"}).result, 1003);
}

TEST_F(TlsTest, ServerSideErrorsReachTheClientAsWithoutTls)
{
    server.setHandler(QStringLiteral("Failing"),
                      [](const Message&) -> Reply { throw std::runtime_error("disk full"); });
    server.setMaxMessageSize(64 * 1024);
    const quint16 port = listenWith(0);
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(port);
    const MessagingClient client = tlsClient();
    struct Case {
        const char* what;
        QString queue;
        QByteArray payload;
        MessagingErrorKind kind;
        QString message;
    };
    // Random bytes do not compress: the frame stays over the limit.
    QByteArray noise(512 * 1024, Qt::Uninitialized);
    quint32 state = 12345;
    for (char& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    const Case cases[] = {
        {"handler error", QStringLiteral("Failing"), "x", MessagingErrorKind::ServerError,
         QStringLiteral("%1 failed to handle message 5: disk full").arg(peer)},
        {"unknown queue", QStringLiteral("Other"), "x", MessagingErrorKind::UnknownQueue,
         QStringLiteral("Unknown queue \"Other\" at %1").arg(peer)},
        {"oversized", QStringLiteral("Main"), noise, MessagingErrorKind::Oversized, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            client.send(QStringLiteral("MCSocketTransport:127.0.0.1:%1|%2").arg(port).arg(c.queue),
                        Message{5, 0, 0, false, c.payload});
            ADD_FAILURE() << "no error raised";
        } catch (const MessagingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.message().toStdString();
            if (!c.message.isEmpty()) {
                EXPECT_EQ(error.message(), c.message);
            }
        }
    }
    EXPECT_EQ(receivedCount(), 0);
}
