// The reelbook-server program as a process of its own.

#include "messaging/ContactListRecords.h"
#include "messaging/MessagingClient.h"
#include "messaging/MessagingError.h"
#include "messaging/RegistrationRecords.h"
#include "messaging/ServerStatusRecord.h"
#include "server/LoginThrottle.h"
#include "tests/messaging/RawClient.h"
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
#include <vector>

namespace {

// Owns one running server: the constructor starts it, and m_log collects what it writes to
// standard error. Output enters m_log only inside waitForLine() and exitCode(), so log() is no
// fresher than the last of these calls.
class ServerProcess {
public:
    explicit ServerProcess(const QStringList& arguments, const QProcessEnvironment& environment = {})
    {
        // Without an environment of its own the process inherits the one of the test.
        if (!environment.isEmpty())
            m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(REELBOOK_SERVER_BINARY), arguments);
    }
    ~ServerProcess()
    {
        // A test that leaves early through a failed ASSERT gets here with the server still
        // running, so it is killed and waited for.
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
            // The log is kept whole and matched from its start each time. A line that arrives in
            // two pieces is therefore still found, and so is one that an earlier wait has already
            // read.
            m_log += QString::fromUtf8(m_process.readAllStandardError());
            const QRegularExpressionMatch match = pattern.match(m_log);
            if (match.hasMatch() || deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return match;
            // Waits in short slices, so that the deadline and the state of the process are looked
            // at again even when nothing is written.
            m_process.waitForReadyRead(50);
        }
    }

    // The exit code once it has ended; -1 when it still runs after the timeout or crashed.
    int exitCode(int timeoutMs = 30000)
    {
        if (!m_process.waitForFinished(timeoutMs) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        // Takes in what was written since the last read, so that log() holds the final lines for
        // the checks that follow.
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_process.exitCode();
    }

    // Sends SIGTERM on Unix and returns at once; exitCode() does the waiting.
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

// The payload carries the login itself, so a wrong code or password here makes the request count
// as a failed login.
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

// Sends the bytes from a local address of its choice; the answer frame's code, -1 for none.
qint32 exchangeFrom(const QString& from, quint16 port, const QByteArray& bytes)
{
    RawClient client{QHostAddress(from)};
    if (!client.connectTo(port))
        return -1;
    client.write(bytes);
    const std::optional<Frame> answer = client.waitAnswer(20000);
    return answer ? answer->code : -1;
}

// A plain test server on 127.0.0.1 with the config's text; empty when it did not start.
std::unique_ptr<ServerProcess> startedServer(const QTemporaryDir& dir, const QByteArray& config,
                                             quint16& port)
{
    const QString file = writtenConfig(dir, config);
    if (file.isEmpty())
        return {};
    auto server = std::make_unique<ServerProcess>(
        QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
                    QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("server.sqlite")),
                    QStringLiteral("--config"), file});
    const QRegularExpressionMatch listening = server->waitForLine(kListening);
    if (!listening.hasMatch()) {
        ADD_FAILURE() << server->log().toStdString();
        return {};
    }
    port = quint16(listening.captured(1).toUInt());
    return server;
}

// Stops the server and gives its whole log.
QString stoppedLog(ServerProcess& server)
{
    server.terminate();
    EXPECT_EQ(server.exitCode(), 0) << server.log().toStdString();
    return server.log();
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
    // Starts from the full environment, because the one passed on replaces the inherited one
    // instead of adding to it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STATE_DIRECTORY"), dir.path());
    ServerProcess server({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}, environment);
    const QRegularExpressionMatch listening = server.waitForLine(kListening);
    ASSERT_TRUE(listening.hasMatch()) << server.log().toStdString();
    // With no config file there is no notice to send, and the poll gets the plain result 1.
    EXPECT_EQ(send(quint16(listening.captured(1).toUInt()), 7, TServerStatus().encode()).result, 1);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("reelbook-server.sqlite"))));
    server.terminate();
    EXPECT_EQ(server.exitCode(), 0) << server.log().toStdString();
}

// Each case starts the program with one mistake and expects exit code 2 and an error that names
// the culprit.
TEST(ServerProgram, BadOptionsAndConfigValuesExitWithTwo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto configWith = [&](const QByteArray& text) {
        // The counter outlives the call, so the files become bad1.conf, bad2.conf and so on, and
        // no case overwrites the file of another.
        static int n = 0;
        const QString file = dir.filePath(QStringLiteral("bad%1.conf").arg(++n));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(text);
        return file;
    };
    const QString db = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("never.sqlite"));
    // Covers both sources of settings. On the command line: an address without a port, a port one
    // above the largest (65535), a host given by name, an option without its value, an unknown
    // option, a foreign database kind and a missing file. In the config: values of the wrong form
    // or range and a misspelt key, named as section/key.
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
        // The database option goes in front, not at the end: in the case with a bare --listen it
        // would otherwise be taken as the missing value. A case that brings its own --db keeps it.
        QStringList arguments = c.arguments;
        if (!arguments.contains(QStringLiteral("--db")))
            arguments = QStringList{QStringLiteral("--db"), db} + arguments;
        ServerProcess server(arguments);
        // Comes before the look at the log, since exitCode() is what reads the output.
        EXPECT_EQ(server.exitCode(), 2) << arguments.join(u' ').toStdString() << "\n"
                                        << server.log().toStdString();
        EXPECT_TRUE(server.log().contains(c.named)) << server.log().toStdString();
    }
    // Bad settings must be found before the database is opened, so not even an empty file may
    // appear.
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

TEST(ServerProgram, OneAddressGetsItsShareOfConnectionsAndEachRefusalIsOneWarning)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    quint16 port = 0;
    const auto server =
        startedServer(dir,
                      "[server]\nmax_connections_per_address=2\nfirst_bytes_time_limit_ms=2000\n"
                      "max_message_bytes=1024\n[tls]\nenabled=false\n",
                      port);
    ASSERT_TRUE(server);
    std::vector<std::unique_ptr<RawClient>> holding;
    for (int i = 0; i < 2; ++i) {
        holding.push_back(std::make_unique<RawClient>());
        ASSERT_TRUE(holding.back()->connectTo(port));
        holding.back()->write("R");
    }
    for (int i = 0; i < 3; ++i) {
        RawClient past;
        ASSERT_TRUE(past.connectTo(port));
        EXPECT_TRUE(past.waitClosed());
        EXPECT_TRUE(past.received().isEmpty());
    }
    // Another address is served meanwhile; the holders are cut at the first-bytes limit.
    EXPECT_EQ(exchangeFrom(QStringLiteral("127.0.0.2"), port, requestFrame(7, TServerStatus().encode())), 1);
    for (const auto& client : holding)
        EXPECT_TRUE(client->waitClosed(15000));

    const QString log = stoppedLog(*server);
    const struct {
        QString line;
        int count;
    } expected[] = {
        {QStringLiteral(
             "warning: from 127.0.0.1: connection refused, the address has its 2 connections open"),
         1},
        {QStringLiteral("warning: from 127.0.0.1: connection cut, no request header within 2000 ms"), 1},
        {QStringLiteral("from 127.0.0.2"), 0},
    };
    for (const auto& e : expected)
        EXPECT_EQ(log.count(e.line), e.count) << e.line.toStdString() << "\n" << log.toStdString();
}

TEST(ServerProgram, EachKindOfRefusedRequestIsOneWarningPerAddress)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    quint16 port = 0;
    // Loose connection limits: on a slow machine the last connection of an address may still be
    // counted when its next one comes.
    const auto server = startedServer(dir, "[server]\nmax_message_bytes=1024\n[tls]\nenabled=false\n", port);
    ASSERT_TRUE(server);
    QByteArray notAFrame = requestFrame(7, TServerStatus().encode());
    notAFrame[0] = 'X';
    const QString from = QStringLiteral("127.0.0.5");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(exchangeFrom(from, port, requestFrame(7, QByteArray(2000, 'a'))),
                  qint32(MessagingErrorKind::Oversized));
        EXPECT_EQ(exchangeFrom(from, port, badSealFrame(7)), qint32(MessagingErrorKind::BadSeal));
        EXPECT_EQ(exchangeFrom(from, port, bombFrame(7, 512 * 1024)), qint32(MessagingErrorKind::BadFrame));
        EXPECT_EQ(exchangeFrom(from, port, notAFrame), qint32(MessagingErrorKind::BadFrame));
    }
    const QString log = stoppedLog(*server);
    for (const QString& line : {
             QStringLiteral("warning: from 127.0.0.5: request refused, larger than 1024 bytes"),
             QStringLiteral("warning: from 127.0.0.5: request refused, its checksum does not match"),
             QStringLiteral("warning: from 127.0.0.5: request refused, its payload does not inflate"),
             QStringLiteral("warning: from 127.0.0.5: request refused, not a request frame"),
         })
        EXPECT_EQ(log.count(line), 1) << line.toStdString() << "\n" << log.toStdString();
}

TEST(ServerProgram, PlainBytesAndBadHellosOnTheTlsPortAreEachOneWarning)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TestCertificate& pair = TestCertificates::get(0);
    quint16 port = 0;
    const auto server = startedServer(
        dir,
        QStringLiteral("[tls]\ncertificate=%1\nkey=%2\n").arg(pair.certificateFile, pair.keyFile).toUtf8(),
        port);
    ASSERT_TRUE(server);
    for (int i = 0; i < 2; ++i) {
        for (const QByteArray& bytes : {requestFrame(7, TServerStatus().encode()), badTlsHello()}) {
            RawClient client{QHostAddress(QStringLiteral("127.0.0.6"))};
            ASSERT_TRUE(client.connectTo(port));
            client.write(bytes);
            EXPECT_TRUE(client.waitClosed());
        }
    }
    EXPECT_EQ(send(port, 7, TServerStatus().encode(), true).result, 1);
    const QString log = stoppedLog(*server);
    EXPECT_EQ(
        log.count(QStringLiteral("warning: from 127.0.0.6: connection refused, plain bytes on the TLS port")),
        1)
        << log.toStdString();
    EXPECT_EQ(
        log.count(QStringLiteral("warning: from 127.0.0.6: connection refused, the TLS handshake failed")), 1)
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("warning: from 127.0.0.1")), 0) << log.toStdString();
}

TEST(ServerProgram, LoginFailuresAreLoggedOncePerAddressAndAccountAndTheRightPasswordGetsIn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    quint16 port = 0;
    // Refusals are held back for at most half the request limit: 1 s. Each guess costs a
    // password check, which must end within the limit on a loaded machine too.
    const auto server =
        startedServer(dir, "[server]\nrequest_time_limit_ms=2000\n[tls]\nenabled=false\n", port);
    ASSERT_TRUE(server);
    TRegistrationRequest registration;
    registration.nickname = QStringLiteral("Alice");
    registration.password = QStringLiteral("alice-pw");
    const Reply registered = send(port, 1, registration.encode());
    const RegistrationReply created = RegistrationReply::decode(registered.result, registered.data);
    ASSERT_EQ(created.outcome, RegistrationReply::Created);
    const qint32 alice = created.uniqueCode;

    // Guesses at codes of no account from one address, past its free failures...
    const QString nat = QStringLiteral("127.0.0.1");
    for (int i = 1; i <= LoginThrottle::kAddressFreeFailures + 3; ++i)
        EXPECT_EQ(
            exchangeFrom(nat, port, requestFrame(3, contactListFetch(alice + 100 + i, QStringLiteral("x")))),
            6);
    // ...hold up no right password from that address.
    EXPECT_EQ(exchangeFrom(nat, port, requestFrame(3, contactListFetch(alice, QStringLiteral("alice-pw")))),
              1);

    // One guess each at Alice's account from many addresses slows it for all...
    for (int i = 1; i <= LoginThrottle::kAccountFreeFailures + 3; ++i)
        EXPECT_EQ(exchangeFrom(QStringLiteral("127.0.1.%1").arg(i), port,
                               requestFrame(3, contactListFetch(alice, QStringLiteral("guess")))),
                  6);
    // ...and her right password gets in once the current wait is over (AccountsTest shows the
    // wait itself on a clock of its own).
    const QByteArray right = requestFrame(3, contactListFetch(alice, QStringLiteral("alice-pw")));
    const QDeadlineTimer deadline(20000);
    qint32 result = 0;
    while (result != 1 && !deadline.hasExpired())
        result = exchangeFrom(QStringLiteral("127.0.2.1"), port, right);
    EXPECT_EQ(result, 1);

    const QString log = stoppedLog(*server);
    EXPECT_EQ(log.count(QStringLiteral("login failures from 127.0.0.1:")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("login failures at account %1:").arg(alice)), 1) << log.toStdString();
    // Each failure before the slowing has a line of its own; none after it.
    EXPECT_EQ(log.count(QStringLiteral("login refused: code")),
              LoginThrottle::kAddressFreeFailures + LoginThrottle::kAccountFreeFailures)
        << log.toStdString();
}
