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

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QThread>

#include <unistd.h>

namespace {

// Only a start that never ends fails: a sanitizer build on a busy machine starts slowly.
constexpr int kStartTimeoutMs = 90000;

QStringList temporariesIn(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (isTemporaryName(name))
            found << name;
    return found;
}

// True when the process has `file` open, as /proc shows it.
bool holdsFile(qint64 pid, const QString& file)
{
    const QString canonical = QFileInfo(file).canonicalFilePath();
    const QDir fds(u"/proc/%1/fd"_qs.arg(pid));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == canonical)
            return true;
    return false;
}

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
        QDir().mkpath(documents);
    }

    QString settingsFile() const { return home + u"/.config/Tallowmere/Reelbook.conf"_qs; }
    void setLastFile(const QString& file) const
    {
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
            program.kill();
            program.waitForFinished();
            return ::testing::AssertionFailure() << "the start did not end (a box waiting for an answer?)";
        }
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
            DetachBase();
            return ::testing::AssertionFailure() << error.what();
        }
    }

    static void killAfter(QProcess& process, int milliseconds)
    {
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
    ASSERT_TRUE(startWorks());
    const int firstStartMs = static_cast<int>(clock.elapsed());
    for (int round = 0; round < 8; ++round) {
        QDir(home).removeRecursively();
        QDir().mkpath(documents);
        const int moment = QRandomGenerator::global()->bounded(firstStartMs + 1);
        SCOPED_TRACE(testing::Message() << "killed after " << moment << " ms of " << firstStartMs);
        QProcess program;
        startProgram(program, true);
        ASSERT_TRUE(program.waitForStarted());
        killAfter(program, moment);

        ASSERT_TRUE(startWorks());
        EXPECT_TRUE(readsThrough(defaultFile));
        EXPECT_EQ(temporariesIn(documents), QStringList());
    }
}

TEST_F(ProgramProcessTest, ASaveAsKilledAtAnyMomentLeavesACompleteCopyOrNone)
{
    const QString source = documents + u"/source.cgdb"_qs;
    CreateNewBase(source);
    fillWithFilms(20000);
    DetachBase();
    const QString target = documents + u"/copy.cgdb"_qs;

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
    const int copyMs = static_cast<int>(clock.elapsed());
    for (int round = 0; round < 8; ++round) {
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
            EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 20000);
            DetachBase();
        }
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
    startProgram(first, false);
    ASSERT_TRUE(first.waitForStarted());
    // Open once LastFile is written, the opening's last step.
    const auto opened = [&] {
        return QSettings(settingsFile(), QSettings::IniFormat).value(SettingKeys::LastFile).toString() ==
                   defaultFile &&
               holdsFile(first.processId(), defaultFile);
    };
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!opened() && !deadline.hasExpired() && first.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_TRUE(opened()) << "the first program never opened its catalogue";

    // This process is the second program.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(path(u"second"_qs)));
    {
        TMessagesDispatcher dispatcher;
        TMainForm form(dispatcher);
        ASSERT_TRUE(form.started());
        presenter.clear();
        form.FileOpenAccept(defaultFile);
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown()[0].text, formatTxt(TextId::ErrOpenBase, Txt(TextId::TxtBaseInUse)));
        EXPECT_NE(catalogue().currentFile, defaultFile);
    }
    qputenv("HOME", savedHome);
    first.kill();
    first.waitForFinished();
}
