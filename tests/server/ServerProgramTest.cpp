// The reelbook-server program as a process of its own.

#include "messaging/ContactListRecords.h"
#include "messaging/MessagingClient.h"
#include "messaging/MessagingError.h"
#include "messaging/RegistrationRecords.h"
#include "messaging/ServerStatusRecord.h"
#include "tests/support/TestCertificates.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ServerProcess {
public:
    explicit ServerProcess(const QStringList& arguments, const QProcessEnvironment& environment = {})
    {
        if (!environment.isEmpty())
            m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(REELBOOK_SERVER_BINARY), arguments);
    }
    ~ServerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // Reads its log until a line matches; the match, or none after the timeout.
    QRegularExpressionMatch waitForLine(const QRegularExpression& pattern, int timeoutMs = 20000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            m_log += QString::fromUtf8(m_process.readAllStandardError());
            const QRegularExpressionMatch match = pattern.match(m_log);
            if (match.hasMatch() || deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return match;
            m_process.waitForReadyRead(50);
        }
    }

    // The exit code once it has ended; -1 when it still runs after the timeout or crashed.
    int exitCode(int timeoutMs = 30000)
    {
        if (!m_process.waitForFinished(timeoutMs) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_process.exitCode();
    }

    void terminate() { m_process.terminate(); }
    const QString& log() const { return m_log; }

private:
    QProcess m_process;
    QString m_log;
};

const QRegularExpression kListening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));

Reply send(quint16 port, qint32 code, const QByteArray& payload, bool tls = false)
{
    MessagingClient client;
    client.setTls(tls);
    client.setTimeout(20000);
    Message message;
    message.code = code;
    message.replyData = true;
    message.data = payload;
    return client.send(QStringLiteral("MCSocketTransport:127.0.0.1:%1|Main").arg(port), message);
}

QByteArray contactListFetch(qint32 code, const QString& password)
{
    TMM_GetContactList record;
    record.login = {code, password};
    return record.encode();
}

// The config file server.conf in the folder, holding the text; empty when it cannot be written.
QString writtenConfig(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(QStringLiteral("server.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

} // namespace

TEST(ServerProgram, AnswersAndStopsOnSigtermAfterTheRequestInFlight)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = writtenConfig(
        dir, "[server]\nthreads=2\n[status]\nnotice_number=7\n"
             "notice_text=\"Сервер обновлён, #13#10спасибо\"\nnotice_page=https://example.org/n\n");
    ASSERT_FALSE(config.isEmpty());
    ServerProcess server({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
                          QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("server.sqlite")),
                          QStringLiteral("--config"), config});
    const QRegularExpressionMatch listening = server.waitForLine(kListening);
    ASSERT_TRUE(listening.hasMatch()) << server.log().toStdString();
    const quint16 port = quint16(listening.captured(1).toUInt());

    TServerStatus poll;
    const Reply status = send(port, 7, poll.encode());
    ASSERT_EQ(status.result, TServerStatus::kNoticeResult);
    const TServerStatus notice = TServerStatus::fromReply(poll.encode(), status.data);
    EXPECT_EQ(notice.notice, QStringLiteral("Сервер обновлён, #13#10спасибо"));
    EXPECT_EQ(notice.address, QStringLiteral("https://example.org/n"));
    EXPECT_EQ(notice.noticeNumber, 7);

    // The third failure in a row from this address is answered only after a delay: SIGTERM
    // comes while it waits, and it is answered all the same.
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(send(port, 3, contactListFetch(4711, QStringLiteral("guessed"))).result, 1);
    Reply late{1, {}};
    QString lateError;
    std::unique_ptr<QThread> inFlight(QThread::create([&] {
        try {
            late = send(port, 3, contactListFetch(4711, QStringLiteral("guessed")));
        } catch (const MessagingError& error) {
            lateError = error.message();
        }
    }));
    inFlight->start();
    ASSERT_TRUE(
        server.waitForLine(QRegularExpression(QStringLiteral("3 failure\\(s\\) in a row"))).hasMatch())
        << server.log().toStdString();
    server.terminate();
    EXPECT_TRUE(inFlight->wait(30000));
    EXPECT_EQ(lateError, QString());
    EXPECT_NE(late.result, 1);
    EXPECT_EQ(server.exitCode(), 0) << server.log().toStdString();
    EXPECT_TRUE(server.log().contains(QStringLiteral("stopped"))) << server.log().toStdString();
    EXPECT_FALSE(server.log().contains(QStringLiteral("guessed")));
}

TEST(ServerProgram, WithoutADatabaseItKeepsSqliteInItsStateDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STATE_DIRECTORY"), dir.path());
    ServerProcess server({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}, environment);
    const QRegularExpressionMatch listening = server.waitForLine(kListening);
    ASSERT_TRUE(listening.hasMatch()) << server.log().toStdString();
    EXPECT_EQ(send(quint16(listening.captured(1).toUInt()), 7, TServerStatus().encode()).result, 1);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("reelbook-server.sqlite"))));
    server.terminate();
    EXPECT_EQ(server.exitCode(), 0) << server.log().toStdString();
}

TEST(ServerProgram, BadOptionsAndConfigValuesExitWithTwo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto configWith = [&](const QByteArray& text) {
        static int n = 0;
        const QString file = dir.filePath(QStringLiteral("bad%1.conf").arg(++n));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(text);
        return file;
    };
    const QString db = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("never.sqlite"));
    const struct {
        QStringList arguments;
        QString named; // what the error names
    } cases[] = {
        {{QStringLiteral("--listen"), QStringLiteral("nohost")}, QStringLiteral("--listen")},
        {{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:65536")}, QStringLiteral("65536")},
        {{QStringLiteral("--listen"), QStringLiteral("somewhere.example:4038")}, QStringLiteral("somewhere")},
        {{QStringLiteral("--listen")}, QStringLiteral("--listen")},
        {{QStringLiteral("--bogus")}, QStringLiteral("--bogus")},
        {{QStringLiteral("--db"), QStringLiteral("mysql://films")}, QStringLiteral("--db")},
        {{QStringLiteral("--config"), dir.filePath(QStringLiteral("missing.conf"))},
         QStringLiteral("missing.conf")},
        {{QStringLiteral("--config"), configWith("[server]\nthreads=many\n")},
         QStringLiteral("server/threads")},
        {{QStringLiteral("--config"), configWith("[server]\nlisten=0.0.0.0\n")},
         QStringLiteral("server/listen")},
        {{QStringLiteral("--config"), configWith("[server]\nthreds=4\n")}, QStringLiteral("server/threds")},
        {{QStringLiteral("--config"), configWith("[status]\nmoved_address=not an address\n")},
         QStringLiteral("status/moved_address")},
        {{QStringLiteral("--config"), configWith("[server]\nmax_message_bytes=10\n")},
         QStringLiteral("server/max_message_bytes")},
        {{QStringLiteral("--config"), configWith("[tls]\nenabled=true\n")}, QStringLiteral("tls/enabled")},
    };
    for (const auto& c : cases) {
        QStringList arguments = c.arguments;
        if (!arguments.contains(QStringLiteral("--db")))
            arguments = QStringList{QStringLiteral("--db"), db} + arguments;
        ServerProcess server(arguments);
        EXPECT_EQ(server.exitCode(), 2) << arguments.join(u' ').toStdString() << "\n"
                                        << server.log().toStdString();
        EXPECT_TRUE(server.log().contains(c.named)) << server.log().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("never.sqlite"))));
}

TEST(ServerProgram, ANamedCertificateTurnsTlsOnAndPlainIsRefusedOffLoopback)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TestCertificate& pair = TestCertificates::get(0);
    const QString config = writtenConfig(
        dir,
        QStringLiteral("[tls]\ncertificate=%1\nkey=%2\n").arg(pair.certificateFile, pair.keyFile).toUtf8());
    ASSERT_FALSE(config.isEmpty());
    const QString db = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("server.sqlite"));
    {
        ServerProcess server({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                              QStringLiteral("--db"), db, QStringLiteral("--config"), config});
        const QRegularExpressionMatch listening = server.waitForLine(kListening);
        ASSERT_TRUE(listening.hasMatch()) << server.log().toStdString();
        const quint16 port = quint16(listening.captured(1).toUInt());
        EXPECT_EQ(send(port, 7, TServerStatus().encode(), true).result, 1);
        EXPECT_THROW(send(port, 7, TServerStatus().encode(), false), MessagingError);
        EXPECT_FALSE(server.log().contains(QStringLiteral("TLS is off"))) << server.log().toStdString();
    }

    const QString plain = dir.filePath(QStringLiteral("plain.conf"));
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[tls]\nenabled=false\ncertificate=%1\nkey=%2\n")
                       .arg(pair.certificateFile, pair.keyFile)
                       .toUtf8());
    }
    ServerProcess refused({QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0"), QStringLiteral("--db"),
                           QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("never.sqlite")),
                           QStringLiteral("--config"), plain});
    EXPECT_EQ(refused.exitCode(), 2) << refused.log().toStdString();
    EXPECT_TRUE(refused.log().contains(QStringLiteral("tls/allow_plain_on_network")))
        << refused.log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("never.sqlite"))));
}

TEST(ServerProgram, TheConfigSetsTheRegistrationsPerHourAndTheirRefusal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = writtenConfig(
        dir, "[server]\nregistrations_per_hour=2\n[refusals]\ntoo_many_registrations=\"Later, please.\"\n");
    ASSERT_FALSE(config.isEmpty());
    ServerProcess server({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
                          QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("server.sqlite")),
                          QStringLiteral("--config"), config});
    const QRegularExpressionMatch listening = server.waitForLine(kListening);
    ASSERT_TRUE(listening.hasMatch()) << server.log().toStdString();
    const quint16 port = quint16(listening.captured(1).toUInt());
    QList<RegistrationReply> replies;
    for (int n = 1; n <= 3; ++n) {
        TRegistrationRequest record;
        record.nickname = QStringLiteral("User %1").arg(n);
        record.password = QStringLiteral("secret");
        const Reply reply = send(port, 1, record.encode());
        replies.append(RegistrationReply::decode(reply.result, reply.data));
    }
    EXPECT_EQ(replies[0].outcome, RegistrationReply::Created);
    EXPECT_EQ(replies[1].outcome, RegistrationReply::Created);
    EXPECT_EQ(replies[2].outcome, RegistrationReply::Refused);
    EXPECT_EQ(replies[2].reason, QStringLiteral("Later, please."));
    server.terminate();
    EXPECT_EQ(server.exitCode(), 0) << server.log().toStdString();
    EXPECT_EQ(server.log().count(QStringLiteral("registered account")), 2) << server.log().toStdString();
}
