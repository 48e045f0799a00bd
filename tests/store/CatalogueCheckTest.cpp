#include "store/CatalogueCheck.h"
#include "store/CatalogueFile.h"
#include "store/CatalogueSchema.h"
#include "store/StoredVariables.h"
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
    DetachBase();
    ASSERT_GT(overwriteDataPages(file), 0);

    ASSERT_NO_THROW(AttachBase(file));
    try {
        ReadCatalogueThrough();
        FAIL() << "a damaged catalogue read through";
    } catch (const EIncompleteCatalogue& error) {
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
    const Case cases[] = {
        {0, u"ARCHIV_BASE"_qs},        {3, u"FOLDER_ID_GEN"_qs},   {11, u"FILM_PROPERTIES"_qs},
        {14, u"SET_PROPERTIES_ID"_qs}, {15, u"FRIEND_TABLE 0"_qs}, // the whole schema, but no seed rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements);
        const QString file = path(u"unfinished%1.cgdb"_qs.arg(c.statements));
        makeUnfinishedCatalogue(file, c.statements);
        try {
            ReadCatalogueThrough();
            FAIL() << "an unfinished catalogue read through";
        } catch (const EIncompleteCatalogue& error) {
            EXPECT_TRUE(error.message().contains(c.lacking)) << error.what();
        }
        DetachBase();
    }
}

TEST_F(CatalogueCheckTest, TheEngineMessageOfAFileInUseIsRecognised)
{
    EXPECT_TRUE(isCatalogueInUseMessage(
        u"Database already opened with engine instance, incompatible with current"_qs));
    EXPECT_FALSE(isCatalogueInUseMessage(u"I/O error during \"open\" operation"_qs));
}
