#include "core/ReplaceableTexts.h"
#include "store/CatalogueCheck.h"
#include "store/CatalogueFile.h"
#include "store/EngineStatus.h"
#include "store/FilmOperations.h"
#include "tests/support/CatalogueFiles.h"
#include "tests/support/CatalogueFixture.h"

#include <QFile>

#include <cerrno>
#include <iberror.h>

class EngineErrorsTest : public CatalogueFixture {};

namespace {

// The engine's own text of a status vector: an operation on a file that the system refused.
QString ioFailure(ISC_STATUS operation, int systemError)
{
    const ISC_STATUS status[] = {isc_arg_gds,    isc_io_error,
                                 isc_arg_string, reinterpret_cast<ISC_STATUS>("open"),
                                 isc_arg_string, reinterpret_cast<ISC_STATUS>("/data/films.cgdb"),
                                 isc_arg_gds,    operation,
                                 isc_arg_unix,   systemError,
                                 isc_arg_end};
    return engineStatusText(status);
}

QString engineText(ISC_STATUS code)
{
    const ISC_STATUS status[] = {isc_arg_gds, code, isc_arg_end};
    return engineStatusText(status);
}

} // namespace

TEST_F(EngineErrorsTest, TheEnginesKnownFailuresAreToldApartFromItsText)
{
    struct Case {
        const char* what;
        QString text;
        EngineFailure failure;
    };
    const Case cases[] = {
        {"truncation", engineText(isc_arith_except) + u" - "_qs + engineText(isc_string_truncation),
         EngineFailure::Truncation},
        {"not a database", u"file /data/notes.txt is not a valid database"_qs, EngineFailure::NotCatalogue},
        {"disk full on write", ioFailure(isc_io_write_err, ENOSPC), EngineFailure::DiskFull},
        {"disk full on open", ioFailure(isc_io_open_err, ENOSPC), EngineFailure::DiskFull},
        {"permission denied", ioFailure(isc_io_open_err, EACCES), EngineFailure::AccessDenied},
        {"in use", u"Database already opened with engine instance, incompatible with current"_qs,
         EngineFailure::InUse},
        {"encrypted page", engineText(isc_decrypt_error), EngineFailure::Damaged},
        {"wrong page type", u"page 1 is of wrong type (expected 2, found 187)"_qs, EngineFailure::Damaged},
        {"missing file", ioFailure(isc_io_open_err, ENOENT), EngineFailure::Other},
        {"division by zero",
         engineText(isc_arith_except) +
             u" - Integer divide by zero.  The code attempted to divide an integer value by an integer divisor of zero."_qs,
         EngineFailure::Other},
        {"syntax", u"Dynamic SQL Error - SQL error code = -104 - Token unknown"_qs, EngineFailure::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(engineFailureOf(c.text), c.failure) << c.text.toStdString();
    }
    // Only a known failure gets plain words; the engine's text stays for the log.
    const CatalogueError known = engineError(ioFailure(isc_io_write_err, ENOSPC));
    EXPECT_EQ(known.message(), Txt(TextId::TxtEngineDiskFull));
    EXPECT_EQ(known.detail(), ioFailure(isc_io_write_err, ENOSPC));
    const CatalogueError other = engineError(u"Token unknown"_qs);
    EXPECT_EQ(other.message(), u"Token unknown"_qs);
    EXPECT_TRUE(other.detail().isEmpty());
}

TEST_F(EngineErrorsTest, AnOverlongValueFailsInPlainWordsWithTheEnginesTextAsDetail)
{
    newCatalogue();
    try {
        InsertFolder(QString(1000, u'x'), 0, 0);
        FAIL() << "a 1,000-character folder name was stored";
    } catch (const CatalogueError& error) {
        EXPECT_TRUE(error.message().contains(Txt(TextId::TxtEngineTooLong))) << error.what();
        EXPECT_FALSE(error.message().contains(u"truncation"_qs)) << error.what();
        EXPECT_TRUE(error.detail().contains(u"1000"_qs)) << error.detail().toStdString();
    }
    // The same in the language chosen.
    setTxt(TextId::TxtEngineTooLong, u"Too long for the catalogue."_qs);
    try {
        InsertFolder(QString(1000, u'x'), 0, 0);
        FAIL() << "a 1,000-character folder name was stored";
    } catch (const CatalogueError& error) {
        EXPECT_TRUE(error.message().contains(u"Too long for the catalogue."_qs)) << error.what();
    }
    resetTexts();
}

TEST_F(EngineErrorsTest, AFileThatIsNoCatalogueFailsTheAttachInPlainWords)
{
    const QString file = path(u"notes.cgdb"_qs);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(64 * 1024, 'n'));
    f.close();
    try {
        AttachBase(file);
        FAIL() << "a text file was attached";
    } catch (const CatalogueError& error) {
        EXPECT_EQ(error.message(), Txt(TextId::TxtEngineNotCatalogue));
        EXPECT_FALSE(error.detail().isEmpty());
    }
}

TEST_F(EngineErrorsTest, ADamagedPageInventoryFailsTheReadThroughThatAWriteWouldMeetLater)
{
    const QString file = newCatalogue();
    fillWithFilms(200);
    DetachBase();
    ASSERT_TRUE(damagePageInventory(file));

    // The damage as it was met: the file attaches and reads, and writing films fails.
    ASSERT_NO_THROW(AttachBase(file));
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 200);
    try {
        fillWithFilms(3000);
        FAIL() << "films were written past a damaged page inventory";
    } catch (const CatalogueError& error) {
        EXPECT_EQ(engineFailureOf(error.detail()), EngineFailure::Damaged) << error.detail().toStdString();
        EXPECT_EQ(error.message(), Txt(TextId::TxtEngineDamaged));
    }
    DetachBase();

    // The opening's read finds it first.
    ASSERT_NO_THROW(AttachBase(file));
    try {
        ReadCatalogueThrough();
        FAIL() << "a damaged page inventory read through";
    } catch (const EIncompleteCatalogue& error) {
        FAIL() << "damage taken for an unfinished file: " << error.what();
    } catch (const CatalogueError& error) {
        EXPECT_EQ(error.message(), Txt(TextId::TxtEngineDamaged));
        EXPECT_EQ(engineFailureOf(error.detail()), EngineFailure::Damaged) << error.detail().toStdString();
    }
    EXPECT_FALSE(catalogue().transaction.active());
}

TEST_F(EngineErrorsTest, AnUndamagedPageInventoryReads)
{
    newCatalogue();
    fillWithFilms(5000);
    EXPECT_NO_THROW(ReadPageInventory());
    EXPECT_NO_THROW(ReadCatalogueThrough());
}
