#include "store/CatalogueCheck.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueDatabase.h"
#include "store/CatalogueFile.h"
#include "store/CatalogueSchema.h"
#include "store/EngineStatus.h"
#include "store/ReadThroughSlices.h"
#include "store/StoredVariables.h"
#include "store/TransactionGuard.h"
#include "tests/support/CatalogueFiles.h"
#include "tests/support/CatalogueFixture.h"

#include <QFile>

class CatalogueCheckTest : public CatalogueFixture {};

TEST_F(CatalogueCheckTest, AFinishedCatalogueReadsThrough)
{
    newCatalogue();
    fillWithFilms(50);
    EXPECT_TRUE(missingSchemaObjects().isEmpty());
    EXPECT_NO_THROW(ReadCatalogueThrough());
    EXPECT_FALSE(catalogue().transaction.active());
}

TEST_F(CatalogueCheckTest, OverwrittenDataPagesFailTheReadAlthoughTheAttachWorks)
{
    const QString file = newCatalogue();
    fillWithFilms(3000);
    // The file is detached before its bytes are changed, so the pages are read from disk again
    // after the new attach.
    DetachBase();
    ASSERT_GT(overwriteDataPages(file), 0);

    // Attaching does not notice the damage; it takes the full read to find it.
    ASSERT_NO_THROW(AttachBase(file));
    try {
        ReadCatalogueThrough();
        FAIL() << "a damaged catalogue read through";
    } catch (const EIncompleteCatalogue& error) {
        // The unfinished case is ruled out first, so that it cannot pass for the damage expected
        // here.
        FAIL() << "damage taken for an unfinished file: " << error.what();
    } catch (const CatalogueError& error) {
        EXPECT_FALSE(error.message().isEmpty());
    }
    EXPECT_FALSE(catalogue().transaction.active());
}

TEST_F(CatalogueCheckTest, AnUnfinishedCatalogueNamesWhatItLacks)
{
    struct Case {
        int statements;
        QString lacking; // one of the objects named
    };
    // The number says how far the creation got: at 0 even ARCHIV_BASE is lacking, at 14 the
    // trigger SET_PROPERTIES_ID, and at 15 a row of FRIEND_TABLE.
    const Case cases[] = {
        {0, u"ARCHIV_BASE"_qs},        {3, u"FOLDER_ID_GEN"_qs},   {11, u"FILM_PROPERTIES"_qs},
        {14, u"SET_PROPERTIES_ID"_qs}, {15, u"FRIEND_TABLE 0"_qs}, // the whole schema, but no seed rows
    };
    for (const Case& c : cases) {
        // Adds the number of statements to a failure message, which would otherwise not tell the
        // cases apart.
        SCOPED_TRACE(c.statements);
        const QString file = path(u"unfinished%1.cgdb"_qs.arg(c.statements));
        makeUnfinishedCatalogue(file, c.statements);
        try {
            ReadCatalogueThrough();
            FAIL() << "an unfinished catalogue read through";
        } catch (const EIncompleteCatalogue& error) {
            EXPECT_TRUE(error.message().contains(c.lacking)) << error.what();
        }
        // Lets go of this file before the next case makes its own.
        DetachBase();
    }
}

TEST_F(CatalogueCheckTest, TheEngineMessageOfAFileInUseIsRecognised)
{
    // The check goes by the engine's wording, so a change of that text would show up here.
    EXPECT_TRUE(isCatalogueInUseMessage(
        u"Database already opened with engine instance, incompatible with current"_qs));
    EXPECT_FALSE(isCatalogueInUseMessage(u"I/O error during \"open\" operation"_qs));
}

TEST_F(CatalogueCheckTest, TheLargeTablesReadThroughInSlicesWhileTheMainTransactionWrites)
{
    newCatalogue();
    fillWithFilms(5000);
    ReadThroughSlices slices;
    {
        // A select is never opened inside the main transaction: a commit would end it.
        ScopedCommit running(catalogue().transaction);
        EXPECT_TRUE(slices.read());
        EXPECT_TRUE(slices.waiting());
        EXPECT_EQ(slices.rowsRead(), 0);
    }
    ASSERT_TRUE(slices.read());
    EXPECT_FALSE(slices.waiting());
    EXPECT_EQ(slices.rowsRead(), ReadThroughSlices::rowsPerRead());
    EXPECT_FALSE(catalogue().transaction.active());
    // The main transaction commits between slices; the reader goes on.
    fillWithFilms(1);
    while (slices.read()) {
    }
    EXPECT_GE(slices.rowsRead(), 10000);
    EXPECT_TRUE(slices.atEnd());
    EXPECT_FALSE(slices.closed());
    EXPECT_FALSE(slices.read());
    EXPECT_EQ(scalar(u"select count(*) from FILM_PROPERTIES"_qs).toInt(), 5001);
}

TEST_F(CatalogueCheckTest, DamageInTheLargeTablesPassesTheOpeningChecksAndFailsASlice)
{
    const QString file = newCatalogue();
    fillWithFilms(20000);
    DetachBase();
    ASSERT_GT(overwriteDataPages(file), 0);

    ASSERT_NO_THROW(AttachBase(file));
    ASSERT_NO_THROW(CheckCatalogueAtOpening());
    ReadThroughSlices slices;
    try {
        while (slices.read()) {
        }
        FAIL() << "a damaged catalogue read through in slices";
    } catch (const EIncompleteCatalogue& error) {
        FAIL() << "damage taken for an unfinished file: " << error.what();
    } catch (const CatalogueError& error) {
        EXPECT_EQ(error.message(), Txt(TextId::TxtEngineDamaged));
        EXPECT_EQ(engineFailureOf(error.detail()), EngineFailure::Damaged) << error.detail().toStdString();
    }
    EXPECT_GT(slices.rowsRead(), 0);
    EXPECT_FALSE(slices.read());
    EXPECT_FALSE(catalogue().transaction.active());
    // The connection is as usable as before.
    EXPECT_EQ(scalar(u"select count(*) from FRIEND_TABLE where FRIEND_ID = 0"_qs).toInt(), 1);
}

TEST_F(CatalogueCheckTest, DetachingTheCatalogueClosesTheSlices)
{
    const QString file = newCatalogue();
    fillWithFilms(5000);
    ReadThroughSlices slices;
    ASSERT_TRUE(slices.read());
    DetachBase();
    EXPECT_TRUE(slices.closed());
    EXPECT_FALSE(slices.read());
    EXPECT_EQ(slices.rowsRead(), ReadThroughSlices::rowsPerRead());
    // Nothing of the reader outlives the attachment: the file attaches and reads again.
    ASSERT_NO_THROW(AttachBase(file));
    ReadThroughSlices again;
    while (again.read()) {
    }
    EXPECT_EQ(again.rowsRead(), 10000);
}
