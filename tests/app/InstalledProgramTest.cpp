// The program started as a desktop starts it: with a catalogue named on its command line, and
// from an installed layout (bin/ beside share/reelbook).
#include "core/SettingKeys.h"
#include "store/CatalogueFile.h"
#include "store/StoredVariables.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/ProgramEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

namespace {

constexpr int kStartTimeoutMs = 90000;

} // namespace

class InstalledProgramTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        home = path(u"home"_qs);
        QDir().mkpath(home + u"/Documents"_qs);
    }

    // Runs `program` with `arguments` in `folder` until it is idle and has quit; its exit code.
    int runUntilIdle(const QString& program, const QStringList& arguments, const QString& folder = {})
    {
        QProcess process;
        QProcessEnvironment env = programEnvironment(home);
        env.insert(u"REELBOOK_EXIT_WHEN_IDLE"_qs, u"1"_qs);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
        process.start(program, arguments);
        if (!process.waitForFinished(kStartTimeoutMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString lastFile() const
    {
        return QSettings(home + u"/.config/Tallowmere/Reelbook.conf"_qs, QSettings::IniFormat)
            .value(SettingKeys::LastFile)
            .toString();
    }

    QString home;
};

// A catalogue named on the command line, by its full path or relative to the folder the
// program starts in, is the one opened and remembered; no default catalogue is made.
TEST_F(InstalledProgramTest, TheCatalogueNamedOnTheCommandLineIsOpened)
{
    const QString folder = path(u"elsewhere"_qs);
    QDir().mkpath(folder);
    const QString file = folder + u"/Мои фильмы.cgdb"_qs;
    CreateNewBase(file);
    DetachBase();

    ASSERT_EQ(runUntilIdle(QStringLiteral(REELBOOK_PROGRAM), {file}), 0);
    EXPECT_EQ(lastFile(), file);
    EXPECT_FALSE(QFileInfo::exists(home + u"/Documents/Dored.cgdb"_qs));

    const QString second = folder + u"/second.cgdb"_qs;
    CreateNewBase(second);
    DetachBase();
    ASSERT_EQ(runUntilIdle(QStringLiteral(REELBOOK_PROGRAM), {u"second.cgdb"_qs}, folder), 0);
    EXPECT_EQ(lastFile(), second);

    // Without a name the remembered one comes back.
    ASSERT_EQ(runUntilIdle(QStringLiteral(REELBOOK_PROGRAM), {}), 0);
    EXPECT_EQ(lastFile(), second);
    EXPECT_FALSE(QFileInfo::exists(home + u"/Documents/Dored.cgdb"_qs));
}

// Installed, the program writes nothing beside itself: its log goes to the user's data
// folder, and names the data folder's language files it looked for.
TEST_F(InstalledProgramTest, AnInstalledProgramLogsWhereItLookedForLanguages)
{
    const QString prefix = path(u"prefix"_qs);
    const QString languages = prefix + u"/share/reelbook/Languages"_qs;
    ASSERT_TRUE(QDir().mkpath(prefix + u"/bin"_qs));
    ASSERT_TRUE(QDir().mkpath(languages));
    const QString program = prefix + u"/bin/reelbook"_qs;
    ASSERT_TRUE(QFile::copy(QStringLiteral(REELBOOK_PROGRAM), program));
    QFile ini(languages + u"/Test.ini"_qs);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Language]\nLanguage=Test\nLangId=1033\n");
    ini.close();

    ASSERT_EQ(runUntilIdle(program, {}), 0);
    EXPECT_TRUE(QFileInfo::exists(home + u"/Documents/Dored.cgdb"_qs));
    EXPECT_FALSE(QFileInfo::exists(prefix + u"/bin/log.txt"_qs));
    QFile log(home + u"/.local/share/Tallowmere/Reelbook/log.txt"_qs);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(written.contains(QFileInfo(languages).canonicalFilePath() + u" (.ini files: 1)"_qs))
        << written.toStdString();
}
