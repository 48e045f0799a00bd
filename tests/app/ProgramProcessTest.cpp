// The real program in processes of its own: killed at random moments, started on a broken
// settings file, started while another has the catalogue open.
#include "app/TMainForm.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueCheck.h"
#include "store/CatalogueFile.h"
#include "store/MovedAccount.h"
#include "store/StoredVariables.h"
#include "store/TemporaryFiles.h"
#include "tests/support/CatalogueFiles.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/ProgramFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Only a start that never ends fails: a sanitizer build on a busy machine starts slowly.
constexpr int kStartTimeoutMs = 90000;

} // namespace

// Each program run gets a home folder of its own under the test's temporary folder.
class ProgramProcessTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        home = path(u"home"_qs);
        documents = home + u"/Documents"_qs;
        defaultFile = documents + u"/Dored.cgdb"_qs;
        // The save-as test creates its source catalogue here itself before any program has run, so
        // the folder must exist.
        QDir().mkpath(documents);
    }

    // QSettings keeps its native settings at such a path on Linux, as INI text, which is why the
    // tests can read and write the same file with IniFormat.
    QString settingsFile() const { return home + u"/.config/Tallowmere/Reelbook.conf"_qs; }
    void setLastFile(const QString& file) const
    {
        // The object writes its changes to disk when it is destroyed at the end of this function,
        // so a program started afterwards sees the new value.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(SettingKeys::LastFile, file);
    }

    // Starts build/reelbook on the home folder; `untilIdle` makes it quit once it has painted.
    void startProgram(QProcess& program, bool untilIdle) const
    {
        QProcessEnvironment env = programEnvironment(home);
        if (untilIdle)
            env.insert(u"REELBOOK_EXIT_WHEN_IDLE"_qs, u"1"_qs);
        program.setProcessEnvironment(env);
        // Errors go straight to the test's own output and standard output is dropped, so the child
        // cannot stall on a full pipe that nobody reads.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(QStringLiteral(REELBOOK_PROGRAM), {});
    }

    // A whole start up to idle and its end; false with the reason when it did not end well.
    ::testing::AssertionResult startWorks() const
    {
        QProcess program;
        startProgram(program, true);
        if (!program.waitForFinished(kStartTimeoutMs)) {
            // The second wait lets the killed child really end before its QProcess is destroyed.
            program.kill();
            program.waitForFinished();
            return ::testing::AssertionFailure() << "the start did not end (a box waiting for an answer?)";
        }
        // The exit code means something only after a normal exit, so a crash is tested for
        // separately.
        if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
            return ::testing::AssertionFailure() << "the start ended with " << program.exitCode();
        return ::testing::AssertionSuccess();
    }

    // Opens `file` in this process and reads it through; the reason when that fails.
    ::testing::AssertionResult readsThrough(const QString& file)
    {
        try {
            AttachBase(file);
            ReadCatalogueThrough();
            DetachBase();
            return ::testing::AssertionSuccess();
        } catch (const CatalogueError& error) {
            // Detached after a failure as well, so that the file is not left attached in this
            // process when a program is started on it next.
            DetachBase();
            return ::testing::AssertionFailure() << error.what();
        }
    }

    // The lines of the program's log that contain `text`: the log is kept beside the program, or
    // in the user's data folder when that cannot be.
    int logLinesWith(const QString& text) const
    {
        int count = 0;
        for (const QString& log :
             {QFileInfo(QStringLiteral(REELBOOK_PROGRAM)).absolutePath() + u"/log.txt"_qs,
              home + u"/.local/share/Tallowmere/Reelbook/log.txt"_qs}) {
            QFile file(log);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : file.readAll().split('\n'))
                count += QString::fromUtf8(line).contains(text) ? 1 : 0;
        }
        return count;
    }

    static void killAfter(QProcess& process, int milliseconds)
    {
        // The wait doubles as the delay: a process that ends by itself within the time is left
        // alone, otherwise it is killed outright with no chance to tidy up.
        if (!process.waitForFinished(milliseconds)) {
            process.kill();
            process.waitForFinished();
        }
    }

    QString home;
    QString documents;
    QString defaultFile;
};

TEST_F(ProgramProcessTest, AFirstStartKilledAtAnyMomentLeavesAStartThatWorks)
{
    QElapsedTimer clock;
    clock.start();
    // This undisturbed start must succeed, and it also measures the span from which the kill
    // moments are drawn.
    ASSERT_TRUE(startWorks());
    const int firstStartMs = static_cast<int>(clock.elapsed());
    for (int round = 0; round < 8; ++round) {
        // Each round empties the home, so the start that gets killed is a first start again.
        QDir(home).removeRecursively();
        QDir().mkpath(documents);
        // The upper bound of bounded() is exclusive, so the + 1 makes the full duration possible:
        // 1200 ms gives moments from 0 to 1200.
        const int moment = QRandomGenerator::global()->bounded(firstStartMs + 1);
        SCOPED_TRACE(testing::Message() << "killed after " << moment << " ms of " << firstStartMs);
        QProcess program;
        startProgram(program, true);
        ASSERT_TRUE(program.waitForStarted());
        killAfter(program, moment);

        ASSERT_TRUE(startWorks());
        EXPECT_TRUE(readsThrough(defaultFile));
        // Checked after the second start, not right after the kill: a killed program may leave
        // temporaries, and the next start has to clear them.
        EXPECT_EQ(temporariesIn(documents), QStringList());
    }
}

TEST_F(ProgramProcessTest, ASaveAsKilledAtAnyMomentLeavesACompleteCopyOrNone)
{
    const QString source = documents + u"/source.cgdb"_qs;
    CreateNewBase(source);
    fillWithFilms(20000);
    // The catalogue is released here before the child process attaches it as its source.
    DetachBase();
    const QString target = documents + u"/copy.cgdb"_qs;

    // The child attaches source, copies it to target and exits with 0 when the copy succeeded. The
    // result here says only that it started.
    const auto saveAs = [&](QProcess& child) {
        child.setProcessEnvironment(programEnvironment(home));
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(REELBOOK_SAVE_AS_CHILD), {source, target});
        return child.waitForStarted();
    };
    QElapsedTimer clock;
    clock.start();
    {
        QProcess child;
        ASSERT_TRUE(saveAs(child));
        ASSERT_TRUE(child.waitForFinished(kStartTimeoutMs));
        ASSERT_EQ(child.exitCode(), 0);
    }
    // The time includes the child's own start, so some kills can fall before the copying begins.
    const int copyMs = static_cast<int>(clock.elapsed());
    for (int round = 0; round < 8; ++round) {
        // With the old target gone, a file found under that name below can only come from this
        // round.
        QFile::remove(target);
        const int moment = QRandomGenerator::global()->bounded(copyMs + 1);
        SCOPED_TRACE(testing::Message() << "killed after " << moment << " ms of " << copyMs);
        QProcess child;
        ASSERT_TRUE(saveAs(child));
        killAfter(child, moment);

        // Under the new name there is the whole catalogue or nothing.
        if (QFileInfo::exists(target)) {
            ASSERT_TRUE(readsThrough(target));
            AttachBase(target);
            // Reading through shows that the file is sound; the count shows that no films are
            // missing from it.
            EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 20000);
            DetachBase();
        }
        // The start runs on the copy if there is one and on the source otherwise; both are in the
        // folder that must hold no temporaries afterwards.
        setLastFile(QFileInfo::exists(target) ? target : source);
        ASSERT_TRUE(startWorks());
        EXPECT_EQ(temporariesIn(documents), QStringList());
    }
}

// Killed at any moment, a Save As of a file with an account leaves both files whole and, once
// the original is opened again, exactly one of them with the account.
TEST_F(ProgramProcessTest, ASaveAsKilledAtAnyMomentNeverLeavesTwoFilesWithOneAccount)
{
    const QString source = documents + u"/source.cgdb"_qs;
    CreateNewBase(source);
    fillWithFilms(20000);
    SetVar(u"login"_qs, u"4711"_qs);
    SetVar(u"password"_qs, u"secret1"_qs);
    SetVar(u"UseInternet"_qs, u"1"_qs);
    DetachBase();
    const QString target = documents + u"/copy.cgdb"_qs;

    const auto saveAs = [&](QProcess& child) {
        child.setProcessEnvironment(programEnvironment(home));
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(REELBOOK_SAVE_AS_CHILD), {source, target});
        return child.waitForStarted();
    };
    // Whether the file would exchange under its account, as its opening leaves it.
    const auto exchanges = [&](const QString& file) {
        AttachBase(file);
        settleAccountMove();
        const bool own = hasOwnAccount();
        DetachBase();
        return own;
    };
    QElapsedTimer clock;
    clock.start();
    {
        QProcess child;
        ASSERT_TRUE(saveAs(child));
        ASSERT_TRUE(child.waitForFinished(kStartTimeoutMs));
        ASSERT_EQ(child.exitCode(), 0);
    }
    const int copyMs = static_cast<int>(clock.elapsed());
    EXPECT_FALSE(exchanges(source));
    EXPECT_TRUE(exchanges(target));
    int copies = 0;
    for (int round = 0; round < 10; ++round) {
        QFile::remove(target);
        AttachBase(source);
        clearAccountMove();
        DetachBase();
        // The later moments, where the note is made, are as likely as the copy's.
        const int moment = copyMs / 2 + QRandomGenerator::global()->bounded(copyMs / 2 + 1);
        SCOPED_TRACE(testing::Message() << "killed after " << moment << " ms of " << copyMs);
        QProcess child;
        ASSERT_TRUE(saveAs(child));
        killAfter(child, moment);

        ASSERT_TRUE(readsThrough(source));
        const bool copied = QFileInfo::exists(target);
        if (copied) {
            ++copies;
            ASSERT_TRUE(readsThrough(target));
            EXPECT_TRUE(exchanges(target));
        }
        EXPECT_NE(exchanges(source), copied);
        AttachBase(source);
        EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 20000);
        DetachBase();
    }
    RecordProperty("rounds_with_a_copy", copies);
}

TEST_F(ProgramProcessTest, ABrokenSettingsFileDoesNotStopTheStart)
{
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    {
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A good entry, then a damaged section line with control bytes, then another entry. The
        // server entry has to survive the program's own writing to the file.
        f.write("[General]\nserver=films.example.net:5000\n[[[\x01\x02\x03\x1b\nwsMaximized=0\n");
    }
    ASSERT_TRUE(startWorks());
    QSettings written(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(written.status(), QSettings::NoError);
    EXPECT_EQ(written.value(u"server"_qs).toString(), u"films.example.net:5000"_qs);
    EXPECT_EQ(written.value(SettingKeys::LastFile).toString(), defaultFile);
}

TEST_F(ProgramProcessTest, ACatalogueThatAnotherProgramHasOpenIsSaidInPlainWords)
{
    // The first program makes its catalogue and keeps it open.
    QProcess first;
    // Without the idle flag the program stays up with its catalogue open until it is killed at the
    // end.
    startProgram(first, false);
    ASSERT_TRUE(first.waitForStarted());
    // Open once LastFile is written, the opening's last step.
    const auto opened = [&] {
        // A new QSettings in each poll picks up what the other process has written so far.
        return QSettings(settingsFile(), QSettings::IniFormat).value(SettingKeys::LastFile).toString() ==
                   defaultFile &&
               holdsFile(first.processId(), defaultFile);
    };
    const QDeadlineTimer deadline(kStartTimeoutMs);
    // The loop also stops when the program ends or time runs out, so the check below reports the
    // failure instead of hanging.
    while (!opened() && !deadline.hasExpired() && first.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_TRUE(opened()) << "the first program never opened its catalogue";

    // This process is the second program.
    const QByteArray savedHome = qgetenv("HOME");
    // A home of its own lets this form start on a different catalogue, so that opening defaultFile
    // is a real second opening.
    qputenv("HOME", QFile::encodeName(path(u"second"_qs)));
    {
        TMessagesDispatcher dispatcher;
        TMainForm form(dispatcher);
        ASSERT_TRUE(form.started());
        // Drops whatever the start showed, so the single message counted below belongs to the
        // refused opening.
        presenter.clear();
        form.FileOpenAccept(defaultFile);
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown()[0].text, formatTxt(TextId::ErrOpenBase, Txt(TextId::TxtBaseInUse)));
        EXPECT_NE(catalogue().currentFile, defaultFile);
    }
    // The form is destroyed by now, so anything it wrote while going down went to the second home.
    qputenv("HOME", savedHome);
    first.kill();
    first.waitForFinished();
}

// The settings folder cannot be made (its place is taken by a plain file; the same failure as a
// full disk, and one that holds for every user, root too): the program starts and works, says
// so once a run, and writes what it kept once it can.
TEST_F(ProgramProcessTest, SettingsThatCannotBeWrittenAreToldOnceAndWrittenOnceTheyCanBe)
{
    const QString blocker = QFileInfo(settingsFile()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocker).absolutePath()));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString told = u"The settings file %1 cannot be written"_qs.arg(settingsFile());
    ASSERT_EQ(logLinesWith(told), 0);
    ASSERT_TRUE(startWorks());
    EXPECT_EQ(logLinesWith(told), 1);
    EXPECT_TRUE(readsThrough(defaultFile));

    QProcess program;
    startProgram(program, false);
    ASSERT_TRUE(program.waitForStarted());
    const QDeadlineTimer deadline(kStartTimeoutMs);
    const auto up = [&] { return logLinesWith(told) == 2 && holdsFile(program.processId(), defaultFile); };
    while (!up() && !deadline.hasExpired() && program.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_TRUE(up()) << "the program never opened its catalogue and told of its settings";
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));

    // Room again: the close writes what the run kept along with its own.
    ASSERT_TRUE(QFile::remove(blocker));
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    QSettings written(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(written.status(), QSettings::NoError);
    EXPECT_EQ(written.value(u"server"_qs).toString(), u"localhost:4038"_qs);
    EXPECT_EQ(written.value(SettingKeys::LastFile).toString(), defaultFile);
    EXPECT_FALSE(written.value(SettingKeys::LangFile).toString().isEmpty());
    EXPECT_EQ(written.value(SettingKeys::wsMaximized).toString(), u"0"_qs);
    EXPECT_TRUE(written.contains(u"FoldersPanel/Toolbars"_qs));
    EXPECT_EQ(logLinesWith(told), 2);
}

// A language file of one key 100,000 times, in the user's language folder.
TEST_F(ProgramProcessTest, AGarbageLanguageFileCostsTheLogAtMostTwentyOneLinesARun)
{
    const QString folder = home + u"/.local/share/reelbook/Languages"_qs;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString flood = folder + u"/Flood.ini"_qs;
    {
        QFile file(flood);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Language]\nLanguage=Flood\nLangId=1033\n[const]\n");
        for (int i = 0; i < 100000; ++i)
            file.write("1=Own Movies\n");
    }
    // Not chosen: not read, and it claims US English in vain.
    ASSERT_TRUE(startWorks());
    EXPECT_EQ(logLinesWith(flood), 0);
    EXPECT_NE(QSettings(settingsFile(), QSettings::IniFormat).value(SettingKeys::LangFile).toString(),
              u"Flood.ini"_qs);

    QSettings(settingsFile(), QSettings::IniFormat).setValue(SettingKeys::LangFile, u"Flood.ini"_qs);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(startWorks());
        EXPECT_EQ(logLinesWith(flood), 21 * run);
        EXPECT_EQ(logLinesWith(flood + u": 99979 more problems"_qs), run);
    }
}
