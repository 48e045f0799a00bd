// Two users, each running the program's code in a process and a home folder of their own,
// become friends through one catalogue server and exchange their lists.
//
// E2E_SERVER=path runs the steps against that server program (reelbook-server options:
// --listen, --db, --config); unset, against the scripted stand-in, which confirms every
// addition at once, keeps no lists and answers every status poll plainly: the steps that need
// a server keeping state run only against the real one.
//
// The Postgres runs need REELBOOK_PG_URL (tests/server/pg/with-postgres.sh sets it): A and B
// talk to two server processes, started together, that share a database made for the run there.

#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TestCertificates.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString serverProgram()
{
    const QString chosen = qEnvironmentVariable("E2E_SERVER");
    return chosen.isEmpty() ? QStringLiteral(REELBOOK_SERVER) : chosen;
}

bool scriptedServer()
{
    return QFileInfo(serverProgram()).fileName() == u"reelbook-scripted-server";
}

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// A new, empty database in the cluster REELBOOK_PG_URL names; its URL, or empty with `error` set.
QString newPostgresDatabase(QString& error)
{
    QUrl url(qEnvironmentVariable("REELBOOK_PG_URL"));
    if (!url.isValid() || url.host().isEmpty()) {
        error = QStringLiteral("REELBOOK_PG_URL is not set or not a URL");
        return {};
    }
    static int made = 0;
    const QString name = QStringLiteral("e2e_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    QProcess createdb;
    createdb.setProcessChannelMode(QProcess::MergedChannels);
    createdb.start(QStringLiteral("/usr/lib/postgresql/15/bin/createdb"),
                   {QStringLiteral("-h"), url.host(), QStringLiteral("-p"), QString::number(url.port(5432)),
                    QStringLiteral("-U"), url.userName(), name});
    if (!createdb.waitForFinished(60000) || createdb.exitStatus() != QProcess::NormalExit ||
        createdb.exitCode() != 0) {
        error = QStringLiteral("createdb failed: ") + createdb.errorString() + u' ' +
                QString::fromLocal8Bit(createdb.readAll());
        return {};
    }
    url.setPath(u'/' + name);
    return url.toString();
}

bool accepting(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

// The server under test, on 127.0.0.1 with its files in `dir` (its SQLite database too, unless
// given another).
class ServerProcess {
public:
    // `database`: the server's --db; empty, an SQLite file in `dir`.
    explicit ServerProcess(QString dir, QString database = {})
        : m_dir(std::move(dir))
        , m_database(std::move(database))
    {
        if (m_database.isEmpty())
            m_database = QStringLiteral("sqlite:") + m_dir + QStringLiteral("/server.sqlite");
    }
    ~ServerProcess() { stop(); }

    // The test certificate (0 or 1) the real server presents; -1: plain connections.
    void setCertificate(int which) { m_certificate = which; }

    // `status` goes into the real server's config as its [status] section.
    void start(const QString& status = {}, quint16 port = 0)
    {
        ASSERT_NO_FATAL_FAILURE(launch(status, port));
        ASSERT_NO_FATAL_FAILURE(waitUntilListening());
    }

    // start() in two halves, so that several servers can be started at the same moment.
    void launch(const QString& status = {}, quint16 port = 0)
    {
        stop();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_process->setStandardErrorFile(m_dir + QStringLiteral("/server-stderr.txt"), QIODevice::Append);
        if (scriptedServer()) {
            m_process->start(serverProgram(), {logFile()});
            ASSERT_TRUE(m_process->waitForStarted(10000)) << qPrintable(m_process->errorString());
            const QDeadlineTimer deadline(15000);
            while (!m_process->canReadLine() && !deadline.hasExpired())
                m_process->waitForReadyRead(100);
            m_port = static_cast<quint16>(m_process->readLine().trimmed().toUInt());
            ASSERT_NE(m_port, 0) << "the scripted server named no port";
            return;
        }
        m_port = port != 0 ? port : freePort();
        ASSERT_NE(m_port, 0);
        const QString config = m_dir + QStringLiteral("/server-%1.conf").arg(m_port);
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        QString text = QStringLiteral("[status]\n") + status + u'\n';
        if (m_certificate >= 0) {
            const TestCertificate& pair = TestCertificates::get(m_certificate);
            text += QStringLiteral("[tls]\nenabled=true\ncertificate=%1\nkey=%2\n")
                        .arg(pair.certificateFile, pair.keyFile);
        }
        file.write(text.toUtf8());
        file.close();
        m_process->start(serverProgram(),
                         {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                          QStringLiteral("--db"), m_database, QStringLiteral("--config"), config});
        ASSERT_TRUE(m_process->waitForStarted(10000)) << qPrintable(m_process->errorString());
    }

    void waitUntilListening()
    {
        if (scriptedServer())
            return;
        ASSERT_TRUE(m_process);
        const QDeadlineTimer deadline(30000);
        while (!accepting(m_port) && !deadline.hasExpired() && m_process->state() == QProcess::Running)
            QThread::msleep(50);
        if (!accepting(m_port)) {
            QFile errors(m_dir + QStringLiteral("/server-stderr.txt"));
            const QByteArray said =
                errors.open(QIODevice::ReadOnly) ? errors.readAll().right(2000) : QByteArray();
            FAIL() << "the server does not listen on " << m_port << "; the servers' stderr ends:\n"
                   << said.toStdString();
        }
    }

    void stop()
    {
        if (!m_process)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(20000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
    }

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString logFile() const { return m_dir + QStringLiteral("/scripted-server.log"); }
    // The scripted server's log lines that hold every one of `fields`.
    QStringList logLines(const QStringList& fields) const
    {
        QFile file(logFile());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QStringList found;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList present = line.split(u'\t');
            if (std::all_of(fields.begin(), fields.end(),
                            [&](const QString& f) { return present.contains(f); }))
                found << line;
        }
        return found;
    }

private:
    QString m_dir;
    QString m_database;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    int m_certificate = -1;
};

// One client program with its own home folder, asked one command at a time.
class ClientProcess {
public:
    // `timers`: REELBOOK_TEST_TIMERS for the program, unless empty.
    ClientProcess(QString name, const QString& home, const QString& timers = {})
        : m_name(std::move(name))
    {
        QDir().mkpath(home);
        QProcessEnvironment environment = programEnvironment(home);
        if (!timers.isEmpty())
            environment.insert(QStringLiteral("REELBOOK_TEST_TIMERS"), timers);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(home + QStringLiteral("/client-stderr.txt"));
        m_process.start(QStringLiteral(REELBOOK_E2E_CLIENT), {});
        m_process.waitForStarted(30000);
    }
    ~ClientProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(20000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }

    // A command whose answer is read later, by ask({}) or ok({}).
    void send(const QString& command) { m_process.write((command + u'\n').toUtf8()); }
    // The answer line; empty when none came in time.
    QString ask(const QString& command, int timeoutMs = 120000)
    {
        if (!command.isEmpty())
            m_process.write((command + u'\n').toUtf8());
        const QDeadlineTimer deadline(timeoutMs);
        while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(100);
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        if (line.isEmpty())
            ADD_FAILURE() << qPrintable(m_name) << ": no answer to \"" << qPrintable(command) << '"';
        return line;
    }
    // The answer of a command that must succeed, without its "ok".
    QString ok(const QString& command, int timeoutMs = 120000)
    {
        const QString line = ask(command, timeoutMs);
        EXPECT_TRUE(line == u"ok" || line.startsWith(u"ok "))
            << qPrintable(m_name) << ": " << qPrintable(command) << " -> " << qPrintable(line);
        return line.mid(3);
    }
    // Both lists, fetched and uploaded, as the timers bring them round.
    // The answer may take the sync's time and the wait for a running worker (30 s) beyond it.
    void sync()
    {
        const QString line = ask(QStringLiteral("sync 60"), 120000);
        EXPECT_TRUE(line == u"ok") << qPrintable(m_name) << ": sync 60 -> " << qPrintable(line) << '\n'
                                   << qPrintable(line == u"ok" ? QString() : stacks());
    }
    // Where the client's threads are, when gdb is there to tell: the frames in the program's own code.
    QString stacks() const
    {
        const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
        if (gdb.isEmpty() || m_process.state() != QProcess::Running)
            return {};
        QProcess dump;
        dump.start(gdb,
                   {QStringLiteral("-batch"), QStringLiteral("-p"), QString::number(m_process.processId()),
                    QStringLiteral("-ex"), QStringLiteral("thread apply all bt")});
        if (!dump.waitForFinished(60000))
            return {};
        QStringList frames;
        for (const QString& line : QString::fromLocal8Bit(dump.readAllStandardOutput()).split(u'\n')) {
            static const QRegularExpression own(QStringLiteral(
                "^Thread |exchange/|app/|messaging/|store/|tests/e2e/|Exchange|Messaging|Catalogue|"
                "TMessages|TRequest|TSend|TGet|TAddon|TDelete|Worker"));
            if (own.match(line).hasMatch())
                frames << line.left(200);
        }
        return frames.join(u'\n');
    }
    QStringList lines(const QString& command) { return ok(command).split(u'\t', Qt::SkipEmptyParts); }

    bool quit()
    {
        ok(QStringLiteral("quit"));
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QString m_name;
    QProcess m_process;
};

// How a run is set up: over TLS (the program's default) or plain; one server with an SQLite
// file, or A and B each on a server of their own, the two sharing one PostgreSQL database.
struct Setup {
    bool tls;
    bool postgres;
    const char* name;
};

class FriendsEndToEndTest : public ::testing::TestWithParam<Setup> {
protected:
    void SetUp() override
    {
        if (tls() && scriptedServer())
            GTEST_SKIP() << "the scripted server talks plain only";
        if (postgres() && scriptedServer())
            GTEST_SKIP() << "the scripted server keeps no database";
        if (postgres() && !qEnvironmentVariableIsSet("REELBOOK_PG_URL"))
            GTEST_SKIP() << "REELBOOK_PG_URL is not set (tests/server/pg/with-postgres.sh sets it)";
        ASSERT_TRUE(m_dir.isValid());
        m_dir.setAutoRemove(!qEnvironmentVariableIsSet("E2E_KEEP"));
        if (postgres()) {
            QString error;
            m_database = newPostgresDatabase(error);
            ASSERT_FALSE(m_database.isEmpty()) << qPrintable(error);
        }
        server = newServer();
        if (postgres()) {
            // Both at once on an empty database: they migrate it together.
            serverOfB = newServer();
            ASSERT_NO_FATAL_FAILURE(server->launch());
            ASSERT_NO_FATAL_FAILURE(serverOfB->launch());
            ASSERT_NO_FATAL_FAILURE(server->waitUntilListening());
            ASSERT_NO_FATAL_FAILURE(serverOfB->waitUntilListening());
        } else {
            ASSERT_NO_FATAL_FAILURE(server->start());
        }
        a = newClient(QStringLiteral("A"));
        b = newClient(QStringLiteral("B"));
    }
    static bool tls() { return GetParam().tls; }
    static bool postgres() { return GetParam().postgres; }
    std::unique_ptr<ServerProcess> newServer()
    {
        auto made = std::make_unique<ServerProcess>(m_dir.path(), m_database);
        made->setCertificate(tls() ? 0 : -1);
        return made;
    }
    // The server B talks to.
    ServerProcess& bServer() { return serverOfB ? *serverOfB : *server; }
    std::unique_ptr<ClientProcess> newClient(const QString& name, const QString& timers = {})
    {
        auto made = std::make_unique<ClientProcess>(name, m_dir.filePath(name.toLower()), timers);
        EXPECT_EQ(made->ask({}), u"ok ready");
        if (!tls())
            made->ok(QStringLiteral("tls off"));
        return made;
    }
    void TearDown() override
    {
        a.reset();
        b.reset();
        server.reset();
        serverOfB.reset();
    }

    // No exchange failed: the program logs each failure as a line with "!!".
    static void expectNoFailures(ClientProcess& client, const char* who)
    {
        for (const QString& line : client.lines(QStringLiteral("log")))
            EXPECT_FALSE(line.contains(u"!!")) << who << ": " << qPrintable(line);
    }

    // Exactly one message box was shown since the last look, and its type and text begin so.
    static void expectOneBox(ClientProcess& client, const QString& start)
    {
        const QStringList shown = client.lines(QStringLiteral("boxes"));
        ASSERT_EQ(shown.size(), 1) << qPrintable(shown.join(u" | "));
        EXPECT_TRUE(shown[0].startsWith(start)) << qPrintable(shown[0]);
    }

    // The server goes silent: the exchanges fail and are logged, nothing received is lost, and
    // no box is shown for it.
    void silentServer(ClientProcess& client, const QStringList& films)
    {
        server->stop();
        // Work that failed may stay pending: the answer is either.
        client.ask(QStringLiteral("sync 3 failing"), 60000);
        const QStringList logged = client.lines(QStringLiteral("log"));
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const QString& l) {
            return l.contains(u"!!");
        })) << qPrintable(logged.join(u" | "));
        EXPECT_EQ(client.lines(QStringLiteral("friend-films")), films);
        EXPECT_TRUE(client.lines(QStringLiteral("boxes")).isEmpty());
    }

    QTemporaryDir m_dir;
    QString m_database;                    // the servers' --db; empty: an SQLite file in m_dir
    std::unique_ptr<ServerProcess> server; // A's, and B's too unless serverOfB is set
    std::unique_ptr<ServerProcess> serverOfB;
    std::unique_ptr<ClientProcess> a;
    std::unique_ptr<ClientProcess> b;
};

TEST_P(FriendsEndToEndTest, TwoUsersBecomeFriendsAndExchangeTheirLists)
{
    const bool real = !scriptedServer();

    // The address typed into File > Catalogue Server is kept for the exchanges and later runs.
    EXPECT_EQ(a->ok(u"server "_qs + server->address()), server->address());
    EXPECT_EQ(a->ok(u"setting server"_qs), server->address());
    EXPECT_EQ(b->ok(u"server "_qs + bServer().address()), bServer().address());
    // A wrong address is refused and the one stored stays.
    EXPECT_TRUE(a->ask(u"server no-port-here"_qs).startsWith(u"error "));
    EXPECT_EQ(a->ok(u"setting server"_qs), server->address());
    expectOneBox(*a, u"error:\"no-port-here\""_qs);

    // Both register through the wizard, typing as a user does.
    const QString codeA = a->ok(u"register\tАлиса\tsecret1\talice@example.org"_qs);
    const QString codeB = b->ok(u"register\tBoris\tsecret2\tboris@example.org"_qs);
    ASSERT_GT(codeA.toInt(), 0);
    ASSERT_GT(codeB.toInt(), 0);
    ASSERT_NE(codeA, codeB);
    EXPECT_EQ(a->ok(u"var login"_qs), codeA);
    EXPECT_EQ(a->ok(u"var NickName"_qs), u"Алиса");
    EXPECT_EQ(b->ok(u"var password"_qs), u"secret2");
    if (real) {
        // The nickname is taken: the server's reason is shown and nothing is stored. With two
        // servers, C asks A's about B's account, which B made through the other.
        auto c = newClient(QStringLiteral("C"));
        c->ok(u"server "_qs + server->address());
        EXPECT_TRUE(c->ask(u"register\tBoris\tsecret3\tother@example.org"_qs).startsWith(u"error "));
        EXPECT_TRUE(c->ok(u"var NickName"_qs).isEmpty());
        // An existing account is checked before it is kept.
        EXPECT_TRUE(c->ask(u"login "_qs + codeB + u" wrongpassword"_qs).startsWith(u"error "));
        EXPECT_EQ(c->ok(u"login "_qs + codeB + u" secret2"_qs), codeB);
        EXPECT_TRUE(c->quit());
    }

    // A adds B; B is asked and accepts.
    EXPECT_EQ(a->ok(u"add "_qs + codeB), u"0");
    EXPECT_TRUE(a->ask(u"add "_qs + codeA).startsWith(u"error ")) << "oneself is no friend";
    expectOneBox(*a, u"error:"_qs);
    a->sync();
    if (real) {
        EXPECT_EQ(a->ok(u"friends"_qs), codeB + u"=1"_qs) << "sent, not yet confirmed";
        b->ok(u"answer yes"_qs);
        b->sync();
        const QStringList asked = b->lines(u"boxes"_qs);
        ASSERT_EQ(asked.size(), 1) << qPrintable(asked.join(u" | "));
        EXPECT_TRUE(asked[0].startsWith(u"confirmation:")) << qPrintable(asked[0]);
        EXPECT_TRUE(asked[0].contains(codeA)) << qPrintable(asked[0]);
        EXPECT_TRUE(asked[0].contains(u"Алиса")) << qPrintable(asked[0]);
        a->sync();
    } else {
        // The stand-in confirms an addition at once and asks nobody: B adds A himself.
        EXPECT_EQ(b->ok(u"add "_qs + codeA), u"0");
        b->sync();
    }
    EXPECT_EQ(a->ok(u"friends"_qs), codeB + u"=2"_qs);
    EXPECT_EQ(b->ok(u"friends"_qs), codeA + u"=2"_qs);

    // Both upload; each downloads the other's films, and the hidden one never arrives.
    a->ok(u"film Alpha"_qs);
    a->ok(u"film\tThe Secret\thidden"_qs);
    b->ok(u"film Солярис"_qs);
    if (postgres()) {
        // Both servers write the shared database at the same moment.
        a->send(u"sync 60"_qs);
        b->sync();
        a->ok({}, 90000);
        a->sync();
        b->sync();
    } else {
        a->sync();
        b->sync();
        a->sync();
    }
    if (real) {
        EXPECT_EQ(a->lines(u"friend-films"_qs), QStringList{codeB + u":Солярис"_qs});
        EXPECT_EQ(b->lines(u"friend-films"_qs), QStringList{codeA + u":Alpha"_qs});
    } else {
        // Every copy goes up, the hidden one too: the server is the one that withholds it.
        EXPECT_FALSE(server->logLines({u"code=5"_qs, u"login="_qs + codeA, u"copies=2"_qs}).isEmpty());
        EXPECT_FALSE(server->logLines({u"code=5"_qs, u"login="_qs + codeB, u"copies=1"_qs}).isEmpty());
        EXPECT_EQ(a->lines(u"friend-films"_qs), QStringList{codeB + u":Received Film "_qs + codeB});
        EXPECT_EQ(b->lines(u"friend-films"_qs), QStringList{codeA + u":Received Film "_qs + codeA});
    }
    expectNoFailures(*a, "A");
    expectNoFailures(*b, "B");
    if (!real) {
        silentServer(*a, {codeB + u":Received Film "_qs + codeB});
        EXPECT_TRUE(a->quit());
        EXPECT_TRUE(b->quit());
        return;
    }

    // An edit and a deletion reach the other side; hiding a film takes it away from friends.
    a->ok(u"rename Alpha Omega"_qs);
    b->ok(u"delete Солярис"_qs);
    b->ok(u"film Сталкер"_qs);
    a->sync();
    b->sync();
    a->sync();
    EXPECT_EQ(a->lines(u"friend-films"_qs), QStringList{codeB + u":Сталкер"_qs});
    EXPECT_EQ(b->lines(u"friend-films"_qs), QStringList{codeA + u":Omega"_qs});

    // A notice is shown once.
    const quint16 first = server->port();
    ASSERT_NO_FATAL_FAILURE(server->start(
        u"notice_number=7\nnotice_text=\"Сервер переезжает#13#10Адрес сменится сам\"\nnotice_page="_qs,
        first));
    a->sync();
    a->sync();
    const QStringList notices = a->lines(u"boxes"_qs);
    ASSERT_EQ(notices.size(), 1) << qPrintable(notices.join(u" | "));
    EXPECT_TRUE(notices[0].startsWith(u"information:Сервер переезжает")) << qPrintable(notices[0]);
    EXPECT_TRUE(notices[0].contains(u"Адрес сменится сам")) << qPrintable(notices[0]);
    EXPECT_EQ(a->ok(u"setting LastMessageId"_qs), u"7");

    // A moved address is kept and used: the old address goes silent and the exchanges go on.
    auto secondServer = newServer();
    ServerProcess& second = *secondServer;
    ASSERT_NO_FATAL_FAILURE(second.start());
    ASSERT_NO_FATAL_FAILURE(server->start(u"moved_address="_qs + second.address(), first));
    a->sync();
    b->sync();
    EXPECT_EQ(a->ok(u"setting server"_qs), second.address());
    // With two servers B's own stays where it was, and B's films reach A through the other one.
    EXPECT_EQ(b->ok(u"setting server"_qs), postgres() ? bServer().address() : second.address());
    server->stop();
    b->ok(u"film\tАндрей Рублёв"_qs);
    b->sync();
    a->sync();
    EXPECT_EQ(a->lines(u"friend-films"_qs),
              (QStringList{codeB + u":Андрей Рублёв"_qs, codeB + u":Сталкер"_qs}));
    expectNoFailures(*a, "A");
    expectNoFailures(*b, "B");
    EXPECT_TRUE(a->lines(u"boxes"_qs).isEmpty()) << "the notice came once";
    server.swap(secondServer);
    silentServer(*a, {codeB + u":Андрей Рублёв"_qs, codeB + u":Сталкер"_qs});
    EXPECT_TRUE(a->quit());
    EXPECT_TRUE(b->quit());
}

// The server comes back with another certificate: nothing is sent to it, the user is told once
// with both fingerprints, and once the user accepts the new one the exchanges go on.
TEST_P(FriendsEndToEndTest, AChangedCertificateIsRefusedUntilTheUserAcceptsIt)
{
    if (!tls())
        GTEST_SKIP() << "only over TLS";
    a->ok(u"server "_qs + server->address());
    ASSERT_GT(a->ok(u"register\tАлиса\tsecret1\talice@example.org"_qs).toInt(), 0);
    b->ok(u"server "_qs + server->address());
    const QString friendCode = b->ok(u"register\tBoris\tsecret2\tboris@example.org"_qs);
    ASSERT_GT(friendCode.toInt(), 0);
    EXPECT_TRUE(a->lines(u"boxes"_qs).isEmpty()) << "the first meeting asks nothing";

    const quint16 port = server->port();
    server->setCertificate(1);
    ASSERT_NO_FATAL_FAILURE(server->start({}, port));
    a->ok(u"add "_qs + friendCode);
    a->ask(u"sync 3 failing"_qs, 60000); // the work stays pending: busy is the expected answer
    const QStringList told = a->lines(u"boxes"_qs);
    ASSERT_EQ(told.size(), 1) << qPrintable(told.join(u" | "));
    EXPECT_TRUE(told[0].contains(TestCertificates::get(0).fingerprint)) << qPrintable(told[0]);
    EXPECT_TRUE(told[0].contains(TestCertificates::get(1).fingerprint)) << qPrintable(told[0]);
    const QStringList logged = a->lines(u"log"_qs);
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const QString& l) {
        return l.contains(u"nothing was sent");
    })) << qPrintable(logged.join(u" | "));
    // Declined: no second box in this run, and the addition stays unsent.
    a->ask(u"sync 3 failing"_qs, 60000);
    EXPECT_TRUE(a->lines(u"boxes"_qs).isEmpty());
    EXPECT_EQ(a->ok(u"friends"_qs), friendCode + u"=0"_qs);
    EXPECT_TRUE(a->quit());

    // The next run asks again; accepted, the addition goes through.
    a = newClient(QStringLiteral("A"));
    a->ok(u"answer yes"_qs);
    a->sync();
    EXPECT_EQ(a->lines(u"boxes"_qs).size(), 1);
    EXPECT_EQ(a->ok(u"friends"_qs), friendCode + u"=1"_qs) << "sent, not yet confirmed";
    EXPECT_TRUE(a->quit());
    EXPECT_TRUE(b->quit());
}

// A's Save As copy goes on with A's account; the original, opened again, exchanges under it no
// more: the films added there never overwrite the copy's on the server, and it says so once.
TEST_P(FriendsEndToEndTest, ASaveAsCopyTakesTheAccountAndTheOriginalStopsUploadingUnderIt)
{
    if (scriptedServer())
        GTEST_SKIP() << "needs a server that keeps the lists";
    if (postgres())
        GTEST_SKIP() << "one server is enough";
    a->ok(u"server "_qs + server->address());
    b->ok(u"server "_qs + server->address());
    const QString codeA = a->ok(u"register\tАлиса\tsecret1\talice@example.org"_qs);
    const QString codeB = b->ok(u"register\tBoris\tsecret2\tboris@example.org"_qs);
    ASSERT_GT(codeA.toInt(), 0);
    ASSERT_GT(codeB.toInt(), 0);
    a->ok(u"add "_qs + codeB);
    a->sync();
    b->ok(u"answer yes"_qs);
    b->sync();
    a->ok(u"film Alpha"_qs);
    a->sync();
    b->sync();
    ASSERT_EQ(b->lines(u"friend-films"_qs), QStringList{codeA + u":Alpha"_qs});
    b->lines(u"boxes"_qs);

    const QString original = m_dir.filePath(u"a/Documents/Dored.cgdb"_qs);
    const QString copy = m_dir.filePath(u"a/Documents/copy.cgdb"_qs);
    ASSERT_EQ(a->ok(u"var login"_qs), codeA);
    a->lines(u"boxes"_qs);
    // The real Save As dialog, the name typed in: the copy opens, with the account.
    EXPECT_EQ(a->ok(u"save-as\t"_qs + copy), copy);
    EXPECT_TRUE(a->lines(u"boxes"_qs).isEmpty());
    EXPECT_EQ(a->ok(u"var login"_qs), codeA);
    a->ok(u"film Beta"_qs);
    a->sync();

    // The original says once where its account went, and uploads nothing under it.
    EXPECT_EQ(a->ok(u"open\t"_qs + original), original);
    const QStringList told = a->lines(u"boxes"_qs);
    ASSERT_EQ(told.size(), 1) << qPrintable(told.join(u" | "));
    EXPECT_TRUE(told[0].startsWith(u"information:")) << qPrintable(told[0]);
    EXPECT_TRUE(told[0].contains(copy)) << qPrintable(told[0]);
    a->ok(u"film Gamma"_qs);
    // The account's kinds stay pending: the answer is "still busy".
    a->ask(u"sync 3 failing"_qs, 60000);
    b->sync();
    EXPECT_EQ(b->lines(u"friend-films"_qs), (QStringList{codeA + u":Alpha"_qs, codeA + u":Beta"_qs}));

    // Opened again, in this run or the next, it says nothing more.
    EXPECT_EQ(a->ok(u"open\t"_qs + copy), copy);
    EXPECT_EQ(a->ok(u"open\t"_qs + original), original);
    EXPECT_TRUE(a->lines(u"boxes"_qs).isEmpty());
    EXPECT_TRUE(a->quit());
    a = newClient(QStringLiteral("A"));
    EXPECT_TRUE(a->lines(u"boxes"_qs).isEmpty());

    // A new account registered in the original is the original's own: it uploads under it, and
    // the copy keeps the first one.
    const QString codeNew = a->ok(u"register\tАлиса-2\tsecret3\talice2@example.org"_qs);
    ASSERT_GT(codeNew.toInt(), 0);
    EXPECT_NE(codeNew, codeA);
    EXPECT_TRUE(a->ok(u"var AccountMovedTo"_qs).isEmpty());
    a->ok(u"film Delta"_qs);
    a->sync();
    expectNoFailures(*a, "A");
    EXPECT_EQ(a->ok(u"open\t"_qs + copy), copy);
    EXPECT_EQ(a->ok(u"var login"_qs), codeA);
    a->ok(u"film Epsilon"_qs);
    a->sync();
    b->sync();
    EXPECT_EQ(b->lines(u"friend-films"_qs),
              (QStringList{codeA + u":Alpha"_qs, codeA + u":Beta"_qs, codeA + u":Epsilon"_qs}));
    expectNoFailures(*a, "A");
    expectNoFailures(*b, "B");
    EXPECT_TRUE(a->quit());
    EXPECT_TRUE(b->quit());
}

// A's friends B, C and D upload in turn; a change by the last of them reaches A within two of
// A's polls, however the three are ordered.
TEST_P(FriendsEndToEndTest, AChangeByOneOfThreeFriendsArrivesWithinTwoPolls)
{
    if (scriptedServer())
        GTEST_SKIP() << "needs a server that keeps the lists";
    if (tls() || postgres())
        GTEST_SKIP() << "one server is enough";
    // A's polls come every 3 s; the uploads every second.
    a.reset();
    a = newClient(QStringLiteral("A"), QStringLiteral("1000,3000"));
    auto c = newClient(QStringLiteral("C"));
    auto d = newClient(QStringLiteral("D"));
    ClientProcess* others[] = {b.get(), c.get(), d.get()};
    const QString names[] = {u"Boris"_qs, u"Clara"_qs, u"Dmitri"_qs};
    a->ok(u"server "_qs + server->address());
    const QString codeA = a->ok(u"register\tАлиса\tsecret1\talice@example.org"_qs);
    QStringList codes;
    for (int i = 0; i < 3; ++i) {
        others[i]->ok(u"server "_qs + server->address());
        codes << others[i]->ok(u"register\t"_qs + names[i] + u"\tsecret\t"_qs + names[i] +
                               u"@example.org"_qs);
        ASSERT_GT(codes[i].toInt(), 0);
        EXPECT_EQ(a->ok(u"add "_qs + codes[i]), u"0");
    }
    a->sync();
    for (ClientProcess* other : others) {
        other->ok(u"answer yes"_qs);
        other->sync();
    }
    a->sync();
    EXPECT_EQ(a->ok(u"friends"_qs), codes.join(u"=2 "_qs) + u"=2"_qs);

    // Each uploads a film, one after the other, and A has all three.
    for (int i = 0; i < 3; ++i) {
        others[i]->ok(u"film\tFilm of "_qs + names[i]);
        others[i]->sync();
    }
    a->sync();
    a->sync();
    QStringList expected;
    for (int i = 0; i < 3; ++i)
        expected << codes[i] + u":Film of "_qs + names[i];
    expected.sort();
    ASSERT_EQ(a->lines(u"friend-films"_qs), expected);

    // D renames its film; two of A's polls bring it.
    d->ok(u"rename\tFilm of Dmitri\tDmitri's film, renamed"_qs);
    d->sync();
    a->ok(u"polls 2"_qs, 60000);
    expected = QStringList{codes[0] + u":Film of Boris"_qs, codes[1] + u":Film of Clara"_qs,
                           codes[2] + u":Dmitri's film, renamed"_qs};
    expected.sort();
    EXPECT_EQ(a->lines(u"friend-films"_qs), expected);
    expectNoFailures(*a, "A");
    EXPECT_TRUE(c->quit());
    EXPECT_TRUE(d->quit());
    EXPECT_TRUE(a->quit());
    EXPECT_TRUE(b->quit());
}

INSTANTIATE_TEST_SUITE_P(Transport, FriendsEndToEndTest,
                         ::testing::Values(Setup{false, false, "Plain"}, Setup{true, false, "Tls"},
                                           Setup{false, true, "PlainPostgres"}),
                         [](const ::testing::TestParamInfo<Setup>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
