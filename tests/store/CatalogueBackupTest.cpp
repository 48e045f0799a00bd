// Backups are whole catalogue copies made beside no one's files: named by the catalogue and the
// moment, the newest ten kept, listed with their titles, restored only as new files.
#include "store/CatalogueBackup.h"
#include "core/CatalogueError.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueFile.h"
#include "store/MovedAccount.h"
#include "store/StoredVariables.h"
#include "store/TemporaryFiles.h"
#include "tests/support/CatalogueFiles.h"
#include "tests/support/CatalogueFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

QByteArray contentHash(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

const QDateTime kMorning(QDate(2027, 3, 4), QTime(9, 5, 7));

} // namespace

class CatalogueBackupTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        original = newCatalogue(u"Films.cgdb"_qs);
        folder = path(u"backups"_qs);
    }

    void registerAccount()
    {
        SetVar(u"login"_qs, u"4711"_qs);
        SetVar(u"password"_qs, u"secret1"_qs);
        SetVar(u"UseInternet"_qs, u"1"_qs);
    }

    QString original;
    QString folder;
};

TEST_F(CatalogueBackupTest, BackupsAreNamedByTheMomentAndTheNewestTenAreKept)
{
    addFilm(u"Alpha"_qs);
    addFilm(u"Beta"_qs);
    DetachBase();
    const QByteArray before = contentHash(original);
    // Another catalogue's backups and a restored file share the folder and are left alone.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile(path(u"backups/Other-20270101-000000.cgdb"_qs)).open(QIODevice::WriteOnly);
    QFile(path(u"backups/Films-restored-20270101-000000.cgdb"_qs)).open(QIODevice::WriteOnly);

    QStringList made;
    // Three in one second, then one a minute.
    for (int i = 0; i < 12; ++i) {
        const QDateTime when = i < 3 ? kMorning : kMorning.addSecs(60 * i);
        made << QFileInfo(backUpCatalogue(original, folder, 2, when)).fileName();
    }
    EXPECT_EQ(made[0], u"Films-20270304-090507.cgdb"_qs);
    EXPECT_EQ(made[1], u"Films-20270304-090507-2.cgdb"_qs);
    EXPECT_EQ(made[2], u"Films-20270304-090507-3.cgdb"_qs);
    EXPECT_EQ(made[3], u"Films-20270304-090807.cgdb"_qs);
    EXPECT_EQ(made[11], u"Films-20270304-091607.cgdb"_qs);

    const QList<CatalogueBackup> listed = listBackups(original, folder);
    ASSERT_EQ(listed.size(), kBackupsKept);
    // Newest first; the two oldest of the one second went, the third of it stays.
    for (qsizetype i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(QFileInfo(listed[i].file).fileName(), made[11 - i]) << i;
        EXPECT_EQ(listed[i].titles, 2);
        EXPECT_EQ(listed[i].source, QFileInfo(original).absoluteFilePath());
    }
    EXPECT_EQ(listed.last().made, kMorning);
    EXPECT_EQ(listed.first().made, kMorning.addSecs(660));
    EXPECT_TRUE(QFileInfo::exists(path(u"backups/Other-20270101-000000.cgdb"_qs)));
    EXPECT_TRUE(QFileInfo::exists(path(u"backups/Films-restored-20270101-000000.cgdb"_qs)));
    // Each kept backup has its side file, the removed ones neither; no temporaries stay.
    QStringList expected{u"Films-restored-20270101-000000.cgdb"_qs, u"Other-20270101-000000.cgdb"_qs};
    for (qsizetype i = 2; i < made.size(); ++i)
        expected << made[i] << made[i] + u".info"_qs;
    expected.sort();
    EXPECT_EQ(filesIn(folder), expected);
    EXPECT_EQ(QFileInfo(listed[0].file).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    // The catalogue is only read; a backup is the catalogue itself.
    EXPECT_EQ(contentHash(original), before);
    EXPECT_EQ(contentHash(listed[0].file), before);
    AttachBase(listed[0].file);
    EXPECT_EQ(ownTitleCount(), 2);
}

TEST_F(CatalogueBackupTest, TheAttachedCatalogueIsCountedDetachedAndBackedUp)
{
    fillWithFilms(25);
    addFilm(u"Gamma"_qs);
    const QString backup = backUpAttachedCatalogue(folder, kMorning);
    EXPECT_FALSE(catalogue().database.connected());
    const QList<CatalogueBackup> listed = listBackups(original, folder);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].file, backup);
    EXPECT_EQ(listed[0].titles, 26);
    AttachBase(backup);
    EXPECT_EQ(scalar(u"select NAME_U from ALL_FILMS where NAME_U = 'Gamma'"_qs).toString(), u"Gamma"_qs);
}

TEST_F(CatalogueBackupTest, NoBackupOrRestoreIsWrittenOverAFile)
{
    DetachBase();
    const QString taken = path(u"taken.cgdb"_qs);
    {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("someone's file");
    }
    const QString exists = formatTxt(TextId::ErrBackupFileExists, taken);
    try {
        backUpCatalogueTo(original, taken, 0);
        ADD_FAILURE() << "a backup replaced a file";
    } catch (const CatalogueError& error) {
        EXPECT_EQ(error.message(), formatText(Txt(TextId::ErrBackupWrite), {u"Films.cgdb"_qs, exists}));
    }
    const QString backup = backUpCatalogue(original, folder, 0, kMorning);
    try {
        restoreBackup(backup, taken);
        ADD_FAILURE() << "a restore replaced a file";
    } catch (const CatalogueError& error) {
        EXPECT_EQ(error.message(),
                  formatText(Txt(TextId::ErrBackupRestore), {QFileInfo(backup).fileName(), exists}));
    }
    try {
        restoreBackup(backup, original);
        ADD_FAILURE() << "a restore replaced the catalogue";
    } catch (const CatalogueError&) {
    }
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "someone's file");
    EXPECT_EQ(filesIn(m_dir.path()).filter(u"reelbook-part"_qs), QStringList());

    // The restored names beside the catalogue step past the ones taken.
    const QString first = restoredNameFor(original, kMorning);
    EXPECT_EQ(first, path(u"Films-restored-20270304-090507.cgdb"_qs));
    restoreBackup(backup, first);
    EXPECT_EQ(restoredNameFor(original, kMorning), path(u"Films-restored-20270304-090507-2.cgdb"_qs));
    EXPECT_EQ(contentHash(backup), contentHash(original));
}

TEST_F(CatalogueBackupTest, ARestoredFileHoldsTheBackupsFilmsAndOpens)
{
    addFilm(u"Kept"_qs);
    DetachBase();
    const QString backup = backUpCatalogue(original, folder, 1, kMorning);
    AttachBase(original);
    addFilm(u"Later"_qs);
    DetachBase();
    const QByteArray originalBytes = contentHash(original);
    const QByteArray backupBytes = contentHash(backup);

    const QString restored = restoredNameFor(original, kMorning);
    restoreBackup(backup, restored, original);
    EXPECT_FALSE(catalogue().database.connected());
    EXPECT_EQ(catalogue().currentFile, original);
    EXPECT_EQ(contentHash(backup), backupBytes);
    EXPECT_EQ(contentHash(original), originalBytes);
    EXPECT_EQ(QFileInfo(restored).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    AttachBase(restored);
    EXPECT_EQ(rows(u"select NAME_U from ALL_FILMS where NAME_U in ('Kept', 'Later')"_qs),
              QList<QVariantList>{{u"Kept"_qs}});
}

TEST_F(CatalogueBackupTest, TheAccountGoesToTheRestoredFileAsWithSaveAs)
{
    registerAccount();
    DetachBase();
    const QString backup = backUpCatalogue(original, folder, 0, kMorning);
    const QString restored = restoredNameFor(original, kMorning);
    restoreBackup(backup, restored, original);

    AttachBase(restored);
    EXPECT_TRUE(hasOwnAccount());
    AttachBase(original);
    EXPECT_FALSE(hasOwnAccount());
    const std::optional<MovedAccount> moved = movedAccount();
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->copy, restored);
}

TEST_F(CatalogueBackupTest, ARestoredAccountStaysWithItsFileWhenNoHolderGivesIt)
{
    registerAccount();
    DetachBase();
    const QString backup = backUpCatalogue(original, folder, 0, kMorning);
    // From the command line: nobody hands the account over.
    const QString byTool = path(u"by-tool.cgdb"_qs);
    restoreBackup(backup, byTool);
    // The holder gave it away since (a Save As): the old backup does not bring it back.
    AttachBase(original);
    markAccountMoving(path(u"elsewhere.cgdb"_qs), QDateTime::currentDateTimeUtc());
    markAccountMoved();
    DetachBase();
    const QString fromHolder = restoredNameFor(original, kMorning);
    restoreBackup(backup, fromHolder, original);

    for (const QString& file : {byTool, fromHolder}) {
        AttachBase(file);
        EXPECT_FALSE(hasOwnAccount()) << file.toStdString();
        const std::optional<MovedAccount> moved = movedAccount();
        ASSERT_TRUE(moved.has_value());
        EXPECT_EQ(moved->copy, QFileInfo(original).absoluteFilePath());
        // Nothing to tell at its opening: it never had the account for itself.
        EXPECT_TRUE(moved->told);
    }
    AttachBase(original);
    EXPECT_EQ(movedAccount()->copy, path(u"elsewhere.cgdb"_qs));
}

TEST_F(CatalogueBackupTest, AFolderThatCannotBeMadeLeavesNothingAndTheCatalogueAsItWas)
{
    addFilm(u"Alpha"_qs);
    DetachBase();
    const QByteArray before = contentHash(original);
    // The folder's place is taken by a plain file: a failure that holds for root too.
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    try {
        backUpCatalogue(original, folder, 1, kMorning);
        ADD_FAILURE() << "the backup did not fail";
    } catch (const CatalogueError& error) {
        EXPECT_EQ(error.message(),
                  formatText(Txt(TextId::ErrBackupWrite), {u"Films.cgdb"_qs, systemErrorText(ENOTDIR)}));
    }
    // Below the plain file too.
    EXPECT_THROW(backUpCatalogue(original, folder + u"/deeper/still"_qs, 1, kMorning), CatalogueError);
    EXPECT_EQ(contentHash(original), before);
    EXPECT_EQ(filesIn(m_dir.path()).filter(u".cgdb"_qs), QStringList{u"Films.cgdb"_qs});
}

TEST_F(CatalogueBackupTest, TheWriteMarkMovesWithWritesOnly)
{
    Catalogue& c = catalogue();
    const quint64 opened = c.database.statementWrites();
    scalar(u"select count(*) from ALL_FILMS"_qs);
    ownTitleCount();
    DetachBase();
    AttachBase(original);
    EXPECT_EQ(c.database.statementWrites(), opened);
    addFilm(u"Alpha"_qs);
    EXPECT_NE(c.database.statementWrites(), opened);
}

// Small file systems for the failures a backup must survive: mounted for the test, where the
// machine allows it.
class BackupFolderFailureTest : public CatalogueBackupTest {
protected:
    bool mountFolder(unsigned long flags, const char* options)
    {
        QDir().mkpath(folder);
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", flags, options) != 0) {
            failure = std::strerror(errno);
            return false;
        }
        mounted = true;
        return true;
    }
    void TearDown() override
    {
        if (mounted)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        CatalogueBackupTest::TearDown();
    }

    bool mounted = false;
    std::string failure;
};

TEST_F(BackupFolderFailureTest, AFullOrReadOnlyFolderLeavesNoBackupAndTheCatalogueWhole)
{
    fillWithFilms(3000); // larger than the small file system
    DetachBase();
    const QByteArray before = contentHash(original);
    struct Case {
        const char* name;
        unsigned long flags;
        const char* options;
        int error;
    };
    for (const Case& each :
         {Case{"full", 0, "size=256k", ENOSPC}, Case{"read-only", MS_RDONLY, "size=1m", EROFS}}) {
        SCOPED_TRACE(each.name);
        if (!mountFolder(each.flags, each.options))
            GTEST_SKIP() << "mounting a tmpfs failed (" << failure << "); root or CAP_SYS_ADMIN allows it";
        try {
            backUpCatalogue(original, folder, 3000, kMorning);
            ADD_FAILURE() << "the backup did not fail";
        } catch (const CatalogueError& error) {
            EXPECT_EQ(error.message(), formatText(Txt(TextId::ErrBackupWrite),
                                                  {u"Films.cgdb"_qs, systemErrorText(each.error)}));
        }
        EXPECT_EQ(filesIn(folder), QStringList());
        EXPECT_TRUE(listBackups(original, folder).isEmpty());
        EXPECT_EQ(contentHash(original), before);
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        mounted = false;
    }
    AttachBase(original);
    EXPECT_EQ(ownTitleCount(), 3000);
}
