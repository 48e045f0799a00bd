#include "store/CatalogueFile.h"
#include "core/CatalogueError.h"
#include "core/HandlerGuard.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueSeeds.h"
#include "store/CatalogueSteps.h"
#include "store/FilmOperations.h"
#include "store/StoredVariables.h"
#include "store/TemporaryFiles.h"
#include "tests/support/CatalogueFiles.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

class CatalogueFileTest : public CatalogueFixture {
protected:
    CatalogueFileTest() { createCatalogues = true; }
};

TEST_F(CatalogueFileTest, NewFileHoldsTheSeedsAndNothingElse)
{
    newCatalogue();
    EXPECT_TRUE(presenter.shown().isEmpty());

    const auto vars = rows(QStringLiteral("select NAME_U, VALUE_U from DIF_VARS order by NAME_U"));
    ASSERT_EQ(vars.size(), 2);
    EXPECT_EQ(vars[0][0].toString(), u"basever"_qs);
    EXPECT_EQ(vars[0][1].toString(), u"1"_qs);
    EXPECT_EQ(vars[1][0].toString(), kSchemaStepName.toLower());
    EXPECT_EQ(vars[1][1].toString(), QString::number(latestCatalogueStep()));

    const auto friends =
        rows(QStringLiteral("select FRIEND_ID, NICNAME_U, ADDED, UPDATE_DATE, LAST_ID from FRIEND_TABLE"));
    ASSERT_EQ(friends.size(), 1);
    EXPECT_EQ(friends[0][0].toInt(), 0);
    EXPECT_EQ(friends[0][1].toString(), u"self"_qs);
    EXPECT_EQ(friends[0][2].toInt(), 0);
    EXPECT_TRUE(friends[0][3].isNull());
    EXPECT_EQ(friends[0][4].toInt(), 0);

    const auto archives = rows(
        QStringLiteral("select ARCHIV_ID, ARCHIV_NAME_U, ARCHIV_URL from ARCHIV_BASE order by ARCHIV_ID"));
    ASSERT_EQ(archives.size(), 2);
    EXPECT_EQ(archives[0][1].toString(), u"None"_qs);
    EXPECT_EQ(archives[1][0].toInt(), 1);
    EXPECT_EQ(archives[1][1].toString(), u"IMDb"_qs);
    EXPECT_FALSE(archives[0][2].toString().isEmpty());

    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ALL_FILMS")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from FOLDERS_BASE")).toInt(), 0);
}

TEST_F(CatalogueFileTest, FirstTitleFolderAndCopyAreNumberTwo)
{
    newCatalogue();
    TFilm film;
    film.name = u"First"_qs;
    // One call writes two rows, the title in ALL_FILMS and its copy in FILM_PROPERTIES; both
    // numbers are checked below.
    InsertFilm(film, TFilmProperties{});
    EXPECT_EQ(InsertFolder(u"A"_qs, 0, 0), 2);
    // The parent is the folder made just before, number 2.
    EXPECT_EQ(InsertFolder(u"B"_qs, 2, 3), 3);
    EXPECT_EQ(InsertFolder(u"C"_qs, 777, 1), 4); // no foreign key on the parent
    EXPECT_EQ(scalar(QStringLiteral("select ID from ALL_FILMS")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select PROPERTIES_ID from FILM_PROPERTIES")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select FOLDER_PARENT from FOLDERS_BASE where FOLDER_ID=4")).toInt(),
              777);
}

// The number of a copy comes from the trigger, whatever the INSERT asks for.
TEST_F(CatalogueFileTest, TriggerOverridesAGivenPropertiesId)
{
    newCatalogue();
    TFilm film;
    film.name = u"x"_qs;
    InsertFilm(film, TFilmProperties{});
    // InsertFilm() has made title 2 with copy 2. This adds a second copy of the same title and
    // asks for number 500.
    execSql(QStringLiteral("insert into FILM_PROPERTIES(PROPERTIES_ID, ALL_FILMS_ID, "
                           "FRIEND_ID_LNK) values(500, 2, 0)"));
    const auto ids = rows(QStringLiteral("select PROPERTIES_ID from FILM_PROPERTIES order by PROPERTIES_ID"));
    ASSERT_EQ(ids.size(), 2);
    // The trigger has put the next number, 3, in place of 500.
    EXPECT_EQ(ids[1][0].toInt(), 3);
}

TEST_F(CatalogueFileTest, CreatingOverAnExistingFileShowsTheErrorAndKeepsTheFile)
{
    const QString file = path(QStringLiteral("existing.cgdb"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a catalogue");
    }
    guarded([&] { CreateNewBase(file); });
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Error);
    EXPECT_TRUE(
        presenter.shown()[0].text.startsWith(u"Ошибка создания базы данных. Сообщение сервера: \r\r\""_qs));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a catalogue"));
}

TEST_F(CatalogueFileTest, CopyOntoAnExistingPathCopiesNothingAndKeepsThePreviousFile)
{
    const QString original = newCatalogue();
    const QString target = path(QStringLiteral("taken.cgdb"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("occupied");
    }
    EXPECT_FALSE(guarded([&] { CopyBaseTo(target); }));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text, formatTxt(TextId::ErrCreateBase, systemErrorText(EEXIST)));
    EXPECT_EQ(catalogue().currentFile, original);
    EXPECT_TRUE(catalogue().database.connected());
    EXPECT_EQ(GetVar(u"basever"_qs), u"1"_qs);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("occupied"));
}

TEST_F(CatalogueFileTest, CopyMakesAnIndependentFileAndAttachesIt)
{
    const QString original = newCatalogue();
    SetVar(u"marker"_qs, u"before"_qs);
    const QString copy = path(QStringLiteral("copy.cgdb"));
    ASSERT_TRUE(guarded([&] { CopyBaseTo(copy); }));
    EXPECT_EQ(catalogue().currentFile, copy);
    SetVar(u"marker"_qs, u"after"_qs);
    AttachBase(original);
    EXPECT_EQ(GetVar(u"marker"_qs), u"before"_qs);
    AttachBase(copy);
    EXPECT_EQ(GetVar(u"marker"_qs), u"after"_qs);
}

TEST_F(CatalogueFileTest, AttachingAMissingOrBrokenFileRaisesTheEngineError)
{
    EXPECT_THROW(AttachBase(path(QStringLiteral("missing.cgdb"))), CatalogueError);
    const QString junk = path(QStringLiteral("junk.cgdb"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Long enough to be read as a file with content, but with no database header in it.
        f.write(QByteArray(8192, 'x'));
    }
    try {
        AttachBase(junk);
        FAIL() << "attached a broken file";
    } catch (const CatalogueError& error) {
        EXPECT_FALSE(error.message().isEmpty());
    }
}

// A second detach finds nothing attached and must do nothing. currentFile keeps its value through
// both, which is what makes the attach below possible.
TEST_F(CatalogueFileTest, DetachIsHarmlessTwice)
{
    newCatalogue();
    DetachBase();
    EXPECT_FALSE(catalogue().database.connected());
    DetachBase();
    AttachBase(catalogue().currentFile);
    EXPECT_EQ(GetVarInt(u"basever"_qs), 1);
}

TEST_F(CatalogueFileTest, SaveFriendUpdatesOnlyTheNickName)
{
    newCatalogue();
    // Friend 42 does not exist yet, so this call inserts the row; the same call further down finds
    // it and updates it.
    EXPECT_TRUE(SaveFriend(42, u"Ann"_qs));
    // Gives the other columns values that a new row would not have, so that an update which reset
    // them would be noticed.
    execSql(QStringLiteral("update FRIEND_TABLE set ADDED=2, LAST_ID=17, UPDATE_DATE='2020-01-02 "
                           "03:04:05' where FRIEND_ID=42"));
    EXPECT_TRUE(SaveFriend(42, u"Анна"_qs));
    const auto row = rows(
        QStringLiteral("select NICNAME_U, ADDED, LAST_ID, UPDATE_DATE from FRIEND_TABLE where FRIEND_ID=42"));
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0][0].toString(), u"Анна"_qs);
    EXPECT_EQ(row[0][1].toInt(), 2);
    EXPECT_EQ(row[0][2].toInt(), 17);
    EXPECT_EQ(row[0][3].toDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
}

TEST_F(CatalogueFileTest, InsertArchiveWithAKnownIdRaises)
{
    newCatalogue();
    // ID 1 belongs to the seeded IMDb row. The insert is refused rather than turned into an
    // update, and the count stays at 2.
    EXPECT_THROW(InsertArchive(1, u"Again"_qs, u"https://example.org/"_qs), CatalogueError);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ARCHIV_BASE")).toInt(), 2);
}

TEST_F(CatalogueFileTest, ANewCatalogueIsMovedIntoPlaceAndOpensUnderItsName)
{
    // The Cyrillic name also takes a path outside ASCII through creation, renaming and attaching.
    const QString file = newCatalogue(u"Коллекция.cgdb"_qs);
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(catalogue().currentFile, file);
    EXPECT_TRUE(catalogue().database.connected());
    // The file was made under a temporary name in this folder, and the move must leave none
    // behind.
    EXPECT_TRUE(temporariesIn(m_dir.path()).isEmpty());
    // The engine named the file by its temporary name while making it: it must open anew.
    DetachBase();
    AttachBase(file);
    addFilm(u"After the rename"_qs);
    EXPECT_EQ(scalar(u"select NAME_U from ALL_FILMS"_qs).toString(), u"After the rename"_qs);
    EXPECT_EQ(GetVarInt(u"basever"_qs), 1);
}

// A statement that fails must close its transaction, or the work after it would join a transaction
// that nobody commits.
TEST_F(CatalogueFileTest, AFailedDdlStatementLeavesNoTransactionOpen)
{
    newCatalogue();
    // The missing bracket makes this a syntax error; the second statement is well formed but names
    // a table that exists. Both ways of failing are covered.
    EXPECT_THROW(ExecuteDDL("CREATE TABLE HALF (X INTEGER"), CatalogueError);
    EXPECT_FALSE(catalogue().transaction.active());
    EXPECT_THROW(ExecuteDDL("CREATE TABLE ARCHIV_BASE (X INTEGER)"), CatalogueError);
    EXPECT_FALSE(catalogue().transaction.active());
    // The next operation runs in a transaction of its own and commits.
    SetVar(u"after"_qs, u"1"_qs);
    // Attaching anew drops whatever was not committed, so the value read next has really been
    // stored.
    DetachBase();
    AttachBase(catalogue().currentFile);
    EXPECT_EQ(GetVar(u"after"_qs), u"1"_qs);
}

TEST_F(CatalogueFileTest, CreationThatCannotFinishLeavesNoFile)
{
    const QString original = newCatalogue();
    const QString file = path(u"missing folder/new.cgdb"_qs);
    guarded([&] { CreateNewBase(file); });
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_TRUE(presenter.shown()[0].text.startsWith(u"Ошибка создания базы данных"_qs));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(catalogue().currentFile, original);
}

TEST_F(CatalogueFileTest, SaveAsIntoAMissingFolderSaysWhyInWordsAndKeepsThePreviousFile)
{
    const QString original = newCatalogue();
    const QString target = path(u"no such folder/copy.cgdb"_qs);
    EXPECT_FALSE(guarded([&] { CopyBaseTo(target); }));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text, formatTxt(TextId::ErrCreateBase, systemErrorText(ENOENT)));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(catalogue().currentFile, original);
    EXPECT_EQ(GetVarInt(u"basever"_qs), 1);
}

// A small file system that fills up: a tmpfs mounted for the test, where the machine allows it.
class FullDiskTest : public CatalogueFileTest {
protected:
    // Puts a file system of 256 KB into the test's folder. Mounting needs rights that many
    // machines do not give, and the test is then skipped, not failed.
    void SetUp() override
    {
        CatalogueFileTest::SetUp();
        small = path(u"small"_qs);
        QDir().mkpath(small);
        if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=256k") != 0) {
            // Saved at once, because the calls that build the message could change errno.
            const int error = errno;
            // Leaves SetUp here. The test body does not run but TearDown does, which is why it
            // asks whether anything was mounted.
            GTEST_SKIP() << "no small file system to fill: mounting a tmpfs failed (" << std::strerror(error)
                         << "); running as root or with CAP_SYS_ADMIN allows it";
        }
        mounted = true;
    }
    // Undoes SetUp in reverse: first the engine lets go of its files, then the file system is
    // detached, and the base class cleans up last, when the folder is an ordinary one again.
    // MNT_DETACH takes the mount away even if something still uses it.
    void TearDown() override
    {
        scope.reset(); // nothing of the engine may stay open on the small file system
        if (mounted)
            ::umount2(QFile::encodeName(small).constData(), MNT_DETACH);
        CatalogueFileTest::TearDown();
    }

    QString small;
    // Set only once the mount has worked, so TearDown never unmounts something that is not there.
    bool mounted = false;
};

TEST_F(FullDiskTest, SaveAsOntoAFullDiskSaysSoAndLeavesNothingBehind)
{
    const QString original = newCatalogue();
    fillWithFilms(2000); // larger than the small file system
    SetVar(u"marker"_qs, u"kept"_qs);
    const QString target = small + u"/copy.cgdb"_qs;
    EXPECT_FALSE(guarded([&] { CopyBaseTo(target); }));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text, formatTxt(TextId::ErrCreateBase, u"No space left on device"_qs));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QDir(small).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(catalogue().currentFile, original);
    EXPECT_EQ(GetVar(u"marker"_qs), u"kept"_qs);
}

TEST_F(FullDiskTest, NewCatalogueOnAFullDiskShowsOneErrorAndLeavesNothingBehind)
{
    const QString original = newCatalogue();
    {
        // Fill the small file system but for a few pages.
        QFile filler(small + u"/filler"_qs);
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        filler.resize(filler.size() - 8 * 4096);
    }
    const QString target = small + u"/new.cgdb"_qs;
    guarded([&] { CreateNewBase(target); });
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_TRUE(presenter.shown()[0].text.startsWith(u"Ошибка создания базы данных"_qs));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden), QStringList{u"filler"_qs});
    EXPECT_EQ(catalogue().currentFile, original);
}

namespace {

// The permission bits of a file, or -1 when it cannot be read.
int modeOf(const QString& file)
{
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// A umask for the scope of a test.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask)
        : m_previous(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

} // namespace

// The catalogue holds the sealed account password: what the program makes is for its user
// alone, and what it opens keeps the mode its owner gave it.
TEST_F(CatalogueFileTest, FileModesAfterMakingCopyingAndOpening)
{
    enum class Step { New, SaveAs, Open };
    struct Case {
        const char* what;
        Step step;
        int modeBefore; // of the file attached before the step
        int modeAfter;
    };
    const Case cases[] = {
        {"new file", Step::New, 0, 0600},
        {"Save As copy of a 0660 file", Step::SaveAs, 0660, 0600},
        {"opening a 0660 file", Step::Open, 0660, 0660},
        {"opening a 0644 file", Step::Open, 0644, 0644},
    };
    int serial = 0;
    // The usual login umask, which leaves new files readable by everyone, and a stricter one.
    for (const mode_t mask : {mode_t(022), mode_t(027)})
        for (const Case& c : cases) {
            const ScopedUmask umask(mask);
            SCOPED_TRACE(std::string(c.what) + ", umask 0" + std::to_string(mask / 8) +
                         std::to_string(mask % 8));
            const QString file = path(QStringLiteral("file%1.cgdb").arg(++serial));
            QString result = file;
            if (c.step == Step::New) {
                CreateNewBase(file);
            } else {
                makeCatalogue(file);
                DetachBase();
                ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), static_cast<mode_t>(c.modeBefore)), 0);
                AttachBase(file);
                if (c.step == Step::SaveAs) {
                    result = path(QStringLiteral("copy%1.cgdb").arg(serial));
                    ASSERT_TRUE(guarded([&] { CopyBaseTo(result); }));
                }
            }
            EXPECT_TRUE(presenter.shown().isEmpty());
            ASSERT_EQ(catalogue().currentFile, result);
            EXPECT_EQ(modeOf(result), c.modeAfter) << std::oct << modeOf(result);
            // Work on the file and opening it again leave the mode as it is.
            addFilm(QString::fromLatin1(c.what));
            DetachBase();
            AttachBase(result);
            EXPECT_EQ(modeOf(result), c.modeAfter) << std::oct << modeOf(result);
            if (c.step == Step::SaveAs) {
                EXPECT_EQ(modeOf(file), c.modeBefore) << std::oct << modeOf(file);
            }
        }
}
