// Backups made by processes of their own: killed part-way, or the program ended by the session.
#include "core/SettingKeys.h"
#include "store/CatalogueBackup.h"
#include "store/CatalogueCheck.h"
#include "store/CatalogueFile.h"
#include "store/TemporaryFiles.h"
#include "tests/support/CatalogueFiles.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/ProgramEnvironment.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

constexpr int kTimeoutMs = 90000;
constexpr int kFilms = 60000;

QByteArray contentHash(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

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

class ProgramBackupTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        home = path(u"home"_qs);
        documents = home + u"/Documents"_qs;
        catalogueFile = documents + u"/Shelf.cgdb"_qs;
        folder = home + u"/.local/share/Tallowmere/Reelbook/backups"_qs;
        QDir().mkpath(documents);
    }

    // The catalogue's own titles, counted in this process; -1 when it does not read through.
    int titlesIn(const QString& file)
    {
        try {
            AttachBase(file);
            ReadCatalogueThrough();
            const int titles = ownTitleCount();
            DetachBase();
            return titles;
        } catch (const CatalogueError& error) {
            ADD_FAILURE() << file.toStdString() << ": " << error.what();
            DetachBase();
            return -1;
        }
    }

    QString home;
    QString documents;
    QString catalogueFile;
    QString folder;
};

TEST_F(ProgramBackupTest, ABackupKilledAtAnyMomentLeavesTheCatalogueWholeAndNoPartOfABackup)
{
    makeCatalogue(catalogueFile);
    fillWithFilms(kFilms);
    DetachBase();
    const QByteArray before = contentHash(catalogueFile);

    const auto backUp = [&](QProcess& child) {
        child.setProcessEnvironment(programEnvironment(home));
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(REELBOOK_BACKUP_CHILD), {catalogueFile, folder, QString::number(kFilms)});
        return child.waitForStarted();
    };
    QElapsedTimer clock;
    clock.start();
    {
        QProcess child;
        ASSERT_TRUE(backUp(child));
        ASSERT_TRUE(child.waitForFinished(kTimeoutMs));
        ASSERT_EQ(child.exitCode(), 0);
    }
    const int backupMs = static_cast<int>(clock.elapsed());
    ASSERT_EQ(listBackups(catalogueFile, folder).size(), 1);
    for (int round = 0; round < 8; ++round) {
        const int moment = QRandomGenerator::global()->bounded(backupMs + 1);
        SCOPED_TRACE(testing::Message() << "killed after " << moment << " ms of " << backupMs);
        QProcess child;
        ASSERT_TRUE(backUp(child));
        if (!child.waitForFinished(moment)) {
            child.kill();
            child.waitForFinished();
        }
        // Under a backup's name there is a whole catalogue, never a part of one.
        for (const CatalogueBackup& backup : listBackups(catalogueFile, folder)) {
            EXPECT_EQ(backup.titles, kFilms) << backup.file.toStdString();
            EXPECT_EQ(contentHash(backup.file), before) << backup.file.toStdString();
        }
        EXPECT_EQ(contentHash(catalogueFile), before);
    }
    EXPECT_EQ(titlesIn(catalogueFile), kFilms);
    // The next backup into the folder clears what the kills left.
    DetachBase();
    backUpCatalogue(catalogueFile, folder, kFilms);
    EXPECT_EQ(temporariesIn(folder), QStringList());
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        const QString file = QDir(folder).filePath(name);
        if (name.endsWith(u".info"_qs)) {
            EXPECT_TRUE(QFileInfo::exists(file.chopped(5)))
                << "a side file without its backup: " << name.toStdString();
        }
    }
}

// Ended by the session's signal, the program closes in order: a catalogue it did not change is
// not backed up.
TEST_F(ProgramBackupTest, TheProgramEndedBySignalBacksUpNothingItDidNotChange)
{
    makeCatalogue(catalogueFile);
    fillWithFilms(100);
    DetachBase();
    {
        QSettings settings(home + u"/.config/Tallowmere/Reelbook.conf"_qs, QSettings::IniFormat);
        settings.setValue(SettingKeys::LastFile, catalogueFile);
    }
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QStringLiteral(REELBOOK_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted());
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!holdsFile(program.processId(), catalogueFile) && !deadline.hasExpired() &&
           program.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_TRUE(holdsFile(program.processId(), catalogueFile)) << "the program never opened its catalogue";
    // The signal is taken once the window is made, after the opening.
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(kTimeoutMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(listBackups(catalogueFile, folder).isEmpty());
    EXPECT_EQ(titlesIn(catalogueFile), 100);
}
