#include "app/SignalHandling.h"
#include "store/CatalogueFile.h"
#include "store/StoredVariables.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/ProgramEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/types.h>

namespace {

// Set in the process that runs the engine's signal test on its own.
constexpr char kEngineSignalsChild[] = "REELBOOK_ENGINE_SIGNALS_CHILD";
// Printed by that process when all held but the engine never asked to shut down.
constexpr char kShutdownNeverAsked[] = "engine-shutdown-never-asked";

// Sends the signal and waits for the program to end within 5 s; one that does not is killed.
bool endsOnSignal(QProcess& program, int number)
{
    ::kill(static_cast<pid_t>(program.processId()), number);
    const bool ended = program.waitForFinished(5000);
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    return ended;
}

} // namespace

// Needs a process whose engine has not attached anything yet: the body runs in a fresh
// process of this test program.
TEST(EngineSignalsTest, TheEngineKeepsItsAttachmentWhenTheProgramHandlesTheSignal)
{
    if (qEnvironmentVariableIsSet(kEngineSignalsChild)) {
        struct sigaction before {};
        ::sigaction(SIGTERM, nullptr, &before);
        ASSERT_EQ(before.sa_handler, SIG_DFL) << "the engine has attached in this process already";
        QTemporaryDir dir;
        TerminationSignals sessionSignals; // as the program makes it: before the first attachment
        int received = 0;
        QObject::connect(&sessionSignals, &TerminationSignals::received,
                         [&](int number) { received = number; });
        CatalogueScope scope;
        CreateNewBase(dir.filePath(u"engine.cgdb"_qs));
        SetVar(u"before"_qs, u"1"_qs);

        std::raise(SIGTERM);
        ASSERT_TRUE(QTest::qWaitFor([&] { return received == SIGTERM; }, 5000));
        // The engine's own handler ran too, and was refused its shutdown.
        const bool refused =
            QTest::qWaitFor([] { return TerminationSignals::engineShutdownsRefused() > 0; }, 20000);
        SetVar(u"after"_qs, u"2"_qs);
        EXPECT_EQ(GetVar(u"before"_qs), u"1"_qs);
        EXPECT_EQ(GetVar(u"after"_qs), u"2"_qs);
        DetachBase();
        if (!refused && !HasFailure())
            std::printf("%s\n", kShutdownNeverAsked);
        EXPECT_TRUE(refused) << "the engine's shutdown was never asked for";
        return;
    }

    // The engine starts the thread that carries out its shutdown on its first call and gives it
    // the semaphore to wait on only after starting it: a thread that runs first ends at once,
    // and that process's signals never reach the shutdown callbacks. Only that outcome is run
    // again, each time in a fresh process; any other failure fails at once.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        u"--gtest_filter=%1.%2"_qs.arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kEngineSignalsChild), u"1"_qs);
    constexpr int kAttempts = 3;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        SCOPED_TRACE(attempt);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QFile::symLinkTarget(u"/proc/self/exe"_qs), {filter});
        ASSERT_TRUE(child.waitForStarted(10000));
        const bool ended = child.waitForFinished(45000);
        if (!ended) {
            child.kill();
            child.waitForFinished(5000);
        }
        const QString output = QString::fromUtf8(child.readAll());
        ASSERT_TRUE(ended) << output.toStdString();
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        if (child.exitCode() == 0) {
            EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test."_qs)) << output.toStdString();
            return;
        }
        const bool neverAsked = output.contains(QLatin1String(kShutdownNeverAsked)) &&
                                output.contains(u"[  FAILED  ] 1 test,"_qs) &&
                                !output.contains(u"Sanitizer"_qs) && !output.contains(u"runtime error"_qs);
        ASSERT_TRUE(neverAsked) << output.toStdString();
        std::printf("attempt %d: the engine's shutdown was never asked for\n", attempt);
        if (attempt == kAttempts)
            ADD_FAILURE() << "in each fresh process the engine's shutdown was never asked for\n"
                          << output.toStdString();
    }
}

// The real program, started on a home folder of its own, is sent the session's signals.
class ProgramSignalsTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        home = m_dir.filePath(u"home"_qs);
        ASSERT_TRUE(QDir().mkpath(home + u"/runtime"_qs));
        QFile::setPermissions(home + u"/runtime"_qs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        settingsFile = home + u"/.config/Tallowmere/Reelbook.conf"_qs;
        catalogueFile = home + u"/Documents/Dored.cgdb"_qs;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = programEnvironment(home);
        env.insert(u"XDG_RUNTIME_DIR"_qs, home + u"/runtime"_qs);
        return env;
    }

    QString settingsText() const
    {
        QFile file(settingsFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Up far enough that its catalogue is open: the file it opened is written to its settings.
    bool waitUntilUp(QProcess& program) const
    {
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < 60000) {
            if (program.state() == QProcess::NotRunning)
                return false;
            if (settingsText().contains(u"LastFile"_qs))
                return true;
            program.waitForFinished(50);
        }
        return false;
    }

    int filmCount()
    {
        AttachBase(catalogueFile);
        const int count = scalar(u"select count(*) from ALL_FILMS"_qs).toInt();
        DetachBase();
        return count;
    }

    QString home;
    QString settingsFile;
    QString catalogueFile;
};

TEST_F(ProgramSignalsTest, EachSessionSignalClosesTheProgramAsItsCloseButtonDoes)
{
    const struct {
        const char* name;
        int number;
    } signalsSent[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    int expectedFilms = 0;
    for (const auto& sent : signalsSent) {
        SCOPED_TRACE(sent.name);
        // wsMaximized is written by the close only, LastFile once the catalogue is open: start
        // from settings without them (the default catalogue is chosen without LastFile too).
        if (QFile::exists(settingsFile)) {
            QString text = settingsText();
            text.remove(QRegularExpression(u"^(wsMaximized|LastFile)=[^\n]*\n"_qs,
                                           QRegularExpression::MultilineOption));
            QFile file(settingsFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text.toUtf8());
        }
        QProcess program;
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(REELBOOK_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(waitUntilUp(program)) << program.readAll().toStdString();
        ASSERT_FALSE(settingsText().contains(u"wsMaximized"_qs));

        const bool ended = endsOnSignal(program, sent.number);
        const std::string output = program.readAll().toStdString();
        ASSERT_TRUE(ended) << output;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(program.exitCode(), 0) << output;
        EXPECT_TRUE(settingsText().contains(u"wsMaximized"_qs)) << output;

        // The catalogue opens with its films; the next round has a few more to keep.
        ASSERT_EQ(filmCount(), expectedFilms);
        AttachBase(catalogueFile);
        for (int i = 0; i < 3; ++i)
            addFilm(u"%1 film %2"_qs.arg(QLatin1String(sent.name)).arg(i));
        DetachBase();
        expectedFilms += 3;
    }
    EXPECT_EQ(filmCount(), expectedFilms);
}

// A server that takes the connection and never answers: the close must not wait for it, and
// the copy that was being sent stays unsent for the next run.
TEST_F(ProgramSignalsTest, ClosingDuringAnExchangeWithASilentServerEndsAtOnce)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* peer = silent.nextPendingConnection())
            held.append(peer);
    });

    ASSERT_TRUE(QDir().mkpath(QFileInfo(catalogueFile).path()));
    CreateNewBase(catalogueFile);
    SetVar(u"UseInternet"_qs, u"1"_qs);
    SetVar(u"login"_qs, u"7"_qs);
    SetVar(u"password"_qs, u"secret"_qs);
    addFilm(u"Waiting to be sent"_qs);
    DetachBase();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile).path()));
    {
        QFile settings(settingsFile);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(u"[General]\nserver=127.0.0.1:%1\n"_qs.arg(silent.serverPort()).toUtf8());
    }

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int connectionsBefore = int(held.size());
        QProcess program;
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(REELBOOK_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        // Up, and inside an exchange that waits for the reply.
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.size() > connectionsBefore; }, 30000))
            << program.readAll().toStdString();

        QElapsedTimer closing;
        closing.start();
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        // Before, the process waited out the exchange's 20 s time-out holding the catalogue.
        const bool ended = QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 3000);
        if (!ended) {
            program.kill();
            program.waitForFinished(5000);
        }
        const std::string output = program.readAll().toStdString();
        ASSERT_TRUE(ended) << output;
        EXPECT_LT(closing.elapsed(), 3000);
        EXPECT_EQ(program.exitCode(), 0) << output;
    }

    AttachBase(catalogueFile);
    EXPECT_EQ(
        scalar(u"select count(*) from FILM_PROPERTIES where SEND_STATUS=0 and FRIEND_ID_LNK=0"_qs).toInt(),
        1);
    DetachBase();
    qDeleteAll(held);
}

// The box that says the last catalogue cannot be opened comes before the window exists; the
// session's signals end the program behind it as an answer to the box would.
TEST_F(ProgramSignalsTest, ASessionSignalEndsTheProgramBehindAStartUpBox)
{
    const QString damaged = home + u"/Documents/Damaged.cgdb"_qs;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(damaged).path()));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(16384, '\x5a'));
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile).path()));
    {
        QFile settings(settingsFile);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(u"[General]\nLastFile=%1\n"_qs.arg(damaged).toUtf8());
    }
    // The log is kept beside the program, or in the user's data folder when that cannot be.
    const QStringList logs{QFileInfo(QStringLiteral(REELBOOK_PROGRAM)).absolutePath() + u"/log.txt"_qs,
                           home + u"/.local/share/Tallowmere/Reelbook/log.txt"_qs};
    const auto failureLogged = [&] {
        for (const QString& log : logs) {
            QFile file(log);
            if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(damaged))
                return true;
        }
        return false;
    };

    const struct {
        const char* name;
        int number;
    } signalsSent[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    for (const auto& sent : signalsSent) {
        SCOPED_TRACE(sent.name);
        for (const QString& log : logs)
            QFile::remove(log);
        QProcess program;
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(REELBOOK_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        // The failure is logged as the box goes up; the box waits for an answer.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return failureLogged() || program.state() == QProcess::NotRunning; }, 60000));
        ASSERT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();

        const bool ended = endsOnSignal(program, sent.number);
        const std::string output = program.readAll().toStdString();
        ASSERT_TRUE(ended) << output;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
        // As a start that opened no catalogue: it failed.
        EXPECT_EQ(program.exitCode(), 1) << output;
        EXPECT_EQ(QSettings(settingsFile, QSettings::IniFormat).value(u"LastFile"_qs).toString(), damaged);
    }
}
