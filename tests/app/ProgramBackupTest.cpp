// Backups made by processes of their own: killed part-way, or the program ended by the session.
#include "core/SettingKeys.h"
#include "store/CatalogueBackup.h"
#include "store/CatalogueCheck.h"
#include "store/CatalogueFile.h"
#include "store/StoredVariables.h"
#include "store/TemporaryFiles.h"
#include "tests/support/CatalogueFiles.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/ProgramFiles.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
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

    void setSetting(const QString& name, const QString& value) const
    {
        QSettings settings(home + u"/.config/Tallowmere/Reelbook.conf"_qs, QSettings::IniFormat);
        settings.setValue(name, value);
    }

    void startProgram(QProcess& program, const QProcessEnvironment& env) const
    {
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(QStringLiteral(REELBOOK_PROGRAM), {});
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
    setSetting(SettingKeys::LastFile, catalogueFile);
    QProcess program;
    startProgram(program, programEnvironment(home));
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

// What the program writes in the session is a change like any other: here the exchange marks
// the films it sent to the catalogue server, and the close on the session's signal backs the
// catalogue up.
TEST_F(ProgramBackupTest, TheProgramEndedBySignalBacksUpWhatItWroteInTheSession)
{
    makeCatalogue(catalogueFile);
    addFilm(u"Sent Once"_qs);
    DetachBase();
    // The account is sealed with the key of the program's user: made in the program's surroundings.
    QProcess probe;
    probe.setProcessEnvironment(programEnvironment(home));
    probe.setProcessChannelMode(QProcess::ForwardedChannels);
    probe.start(QStringLiteral(REELBOOK_CATALOGUE_PROBE),
                {u"account"_qs, catalogueFile, u"4242"_qs, u"secret42"_qs});
    ASSERT_TRUE(probe.waitForFinished(kTimeoutMs));
    ASSERT_EQ(probe.exitCode(), 0);

    const QString serverLog = path(u"server.log"_qs);
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(REELBOOK_SCRIPTED_SERVER),
                 {serverLog, u"--account"_qs, u"4242"_qs, u"secret42"_qs, u"Me"_qs});
    ASSERT_TRUE(server.waitForReadyRead(kTimeoutMs)) << "the scripted server did not start";
    const QString port = QString::fromUtf8(server.readLine()).trimmed();
    ASSERT_FALSE(port.isEmpty());
    setSetting(SettingKeys::LastFile, catalogueFile);
    setSetting(SettingKeys::server, u"127.0.0.1:"_qs + port);
    setSetting(SettingKeys::ServerTls, u"0"_qs);

    const auto requests = [&] {
        QFile log(serverLog);
        return log.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)
                   : QStringList();
    };
    QProcessEnvironment env = programEnvironment(home);
    env.insert(u"REELBOOK_TEST_TIMERS"_qs, u"200,2000"_qs);
    QProcess program;
    startProgram(program, env);
    ASSERT_TRUE(program.waitForStarted());
    // One exchange at a time: a request after the upload comes once the upload's answer is stored.
    const QDeadlineTimer deadline(30000);
    const auto uploadStored = [&] {
        const QStringList lines = requests();
        const qsizetype upload = lines.indexOf(QRegularExpression(u"code=5\tlogin=4242\taccount=ok\t.*"_qs));
        return upload >= 0 && upload + 1 < lines.size();
    };
    while (!uploadStored() && !deadline.hasExpired() && program.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_TRUE(uploadStored()) << "the server never got the upload and a request after it:\n"
                                << requests().join(u'\n').toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(kTimeoutMs));
    server.kill();
    server.waitForFinished();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    const QList<CatalogueBackup> backups = listBackups(catalogueFile, folder);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(backups[0].titles, 1);
    AttachBase(backups[0].file);
    EXPECT_EQ(scalar(u"select SEND_STATUS from FILM_PROPERTIES where FRIEND_ID_LNK = 0"_qs).toInt(), 1);
}
