#include "store/CatalogueSteps.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueCheck.h"
#include "store/CatalogueFile.h"
#include "store/CatalogueSchema.h"
#include "store/CatalogueSeeds.h"
#include "store/FilmOperations.h"
#include "store/StoredVariables.h"
#include "tests/support/CatalogueFiles.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/EngineReadOnly.h"

#include <QFile>

namespace {

const QString kStepVar = kSchemaStepName.toLower();

// Fails at its second statement, after the first went through.
void failingAtAStatement(CatalogueStepWork& work)
{
    work.execute("CREATE TABLE STEP_PROBE (A INTEGER)");
    work.execute("CREATE TABLE ARCHIV_BASE (X INTEGER)");
}

// Every statement goes through; the engine refuses only at the commit (two friends share ADDED).
void failingAtTheCommit(CatalogueStepWork& work)
{
    work.execute("CREATE TABLE STEP_PROBE (A INTEGER)");
    work.execute("CREATE UNIQUE INDEX STEP_UNIQUE ON FRIEND_TABLE (ADDED)");
}

} // namespace

class CatalogueStepsTest : public CatalogueFixture {
protected:
    CatalogueStepsTest() { createCatalogues = true; }

    // A catalogue as the seed's statements and rows make it, with no step: what every file of
    // a version before the steps is. Left attached.
    QString seedOnlyCatalogue()
    {
        const QString file = path(u"seed-only.cgdb"_qs);
        makeUnfinishedCatalogue(file, static_cast<int>(catalogueSchema().size()));
        SetVar(u"basever"_qs, u"1"_qs);
        SaveFriend(0, u"self"_qs);
        InsertArchive(0, u"None"_qs, kProductUrl);
        InsertArchive(1, u"IMDb"_qs, kImdbUrl);
        return file;
    }

    // Rows in every table, the generators moved on.
    void addRows()
    {
        const int folder = InsertFolder(u"Shelf"_qs, 0, 1);
        addFilm(u"First"_qs, folder);
        addFilm(u"Второй"_qs);
        SaveFriend(42, u"Ann"_qs);
        execSql(u"insert into FILM_PROPERTIES (ALL_FILMS_ID, FRIEND_ID_LNK, UNICK_GLOBAL_ID) "
                "values ((select min(ID) from ALL_FILMS), 42, 900)"_qs);
        SetVar(u"UseInternet"_qs, u"1"_qs);
    }

    // Every row of the catalogue's own tables and the generators' values; the step variable
    // apart.
    QList<QVariantList> everyRow()
    {
        QList<QVariantList> out;
        for (const char* sql :
             {"select * from DIF_VARS where NAME_U <> 'schemastep' order by NAME_U",
              "select * from FRIEND_TABLE order by 1", "select * from ARCHIV_BASE order by 1",
              "select * from ALL_FILMS order by 1", "select * from FILM_PROPERTIES order by 1",
              "select * from FOLDERS_BASE order by 1",
              "select gen_id(ID_GEN, 0), gen_id(FOLDER_ID_GEN, 0), gen_id(PROPERTIES_ID_GEN, 0) "
              "from RDB$DATABASE"})
            out << rows(QString::fromLatin1(sql));
        return out;
    }

    // What the engine says the schema is: objects, columns, index keys and each table's format
    // number, which any change to a table moves on.
    QList<QVariantList> schema()
    {
        return rows(
            u"select 'table', trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) "
            u"= 0 "
            "union all select 'column', trim(RDB$RELATION_NAME) || '.' || trim(RDB$FIELD_NAME) || ' ' || "
            "trim(RDB$FIELD_SOURCE) from RDB$RELATION_FIELDS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
            "union all select 'index', trim(i.RDB$INDEX_NAME) || ' ' || trim(i.RDB$RELATION_NAME) || '.' || "
            "trim(s.RDB$FIELD_NAME) || ' ' || coalesce(i.RDB$UNIQUE_FLAG, 0) from RDB$INDICES i "
            "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
            "where coalesce(i.RDB$SYSTEM_FLAG, 0) = 0 "
            "union all select 'generator', trim(RDB$GENERATOR_NAME) from RDB$GENERATORS "
            "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
            "union all select 'procedure', trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES "
            "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
            "union all select 'trigger', trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS "
            "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
            "union all select 'format', trim(r.RDB$RELATION_NAME) || ' ' || max(f.RDB$FORMAT) "
            "from RDB$FORMATS f join RDB$RELATIONS r on r.RDB$RELATION_ID = f.RDB$RELATION_ID "
            "where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 group by r.RDB$RELATION_NAME "
            "order by 1, 2"_qs);
    }

    QVariant storedStep() { return scalar(u"select VALUE_U from DIF_VARS where NAME_U = ?"_qs, {kStepVar}); }
    int globalIdIndexes()
    {
        return scalar(u"select count(*) from RDB$INDICES where RDB$INDEX_NAME in "
                      "('ALL_FILMS_GLOBAL_ID', 'FILM_PROPERTIES_GLOBAL_ID')"_qs)
            .toInt();
    }
    void reopen(const QString& file)
    {
        DetachBase();
        AttachBase(file);
    }
};

TEST_F(CatalogueStepsTest, AFileOfTheSeedAloneGetsEveryStepAndKeepsEveryRow)
{
    ASSERT_EQ(catalogueSchema().size(), 15);
    ASSERT_EQ(latestCatalogueStep(), 5);
    const QString made = newCatalogue(u"new.cgdb"_qs);
    const QList<QVariantList> newSchema = schema();

    // Earlier versions made the two indexes at every writable opening: a file may have them
    // without a recorded step.
    for (const bool indexesMadeBefore : {false, true}) {
        SCOPED_TRACE(indexesMadeBefore);
        const QString file = seedOnlyCatalogue();
        addRows();
        if (indexesMadeBefore) {
            ExecuteDDL("CREATE INDEX ALL_FILMS_GLOBAL_ID ON ALL_FILMS (UNICK_GLOBAL_ID)");
            ExecuteDDL("CREATE INDEX FILM_PROPERTIES_GLOBAL_ID ON FILM_PROPERTIES (UNICK_GLOBAL_ID)");
        }
        EXPECT_TRUE(storedStep().isNull());
        const QList<QVariantList> before = everyRow();

        reopen(file);
        EXPECT_EQ(storedStep().toString(), u"5"_qs);
        EXPECT_TRUE(catalogueHasStep(5));
        EXPECT_EQ(missingCatalogueSteps(), 0);
        EXPECT_EQ(globalIdIndexes(), 2);
        EXPECT_EQ(GetVar(u"basever"_qs), u"1"_qs);
        EXPECT_EQ(everyRow(), before);
        // What an older file becomes is what a new file is.
        EXPECT_EQ(schema(), newSchema);
        EXPECT_NO_THROW(ReadCatalogueThrough());
        DetachBase();
        QFile::remove(file);
    }
    AttachBase(made);
    EXPECT_EQ(storedStep().toString(), u"5"_qs);
    EXPECT_EQ(GetVar(u"basever"_qs), u"1"_qs);
}

TEST_F(CatalogueStepsTest, AFileWithEveryStepIsNotChangedByOpening)
{
    const QString file = newCatalogue();
    addRows();
    const QList<QVariantList> schemaBefore = schema();
    const QList<QVariantList> rowsBefore = everyRow();
    const QVariant stepBefore = storedStep();
    for (int i = 0; i < 2; ++i) {
        reopen(file);
        EXPECT_EQ(storedStep(), stepBefore);
        EXPECT_EQ(schema(), schemaBefore);
        EXPECT_EQ(everyRow(), rowsBefore);
        EXPECT_EQ(missingCatalogueSteps(), 0);
    }
    // A file a later version brought further opens as it is.
    SetVar(kSchemaStepName, u"7"_qs);
    reopen(file);
    EXPECT_EQ(storedStep().toString(), u"7"_qs);
    EXPECT_EQ(schema(), schemaBefore);
    EXPECT_EQ(missingCatalogueSteps(), 0);
}

TEST_F(CatalogueStepsTest, AStepThatFailsLeavesTheFileAsItWasAndTheOpeningFails)
{
    const struct {
        const char* name;
        void (*step)(CatalogueStepWork&);
    } cases[] = {
        {"at a statement", &failingAtAStatement},
        {"at the commit", &failingAtTheCommit},
    };
    const QString file = newCatalogue();
    addRows();
    const QList<QVariantList> schemaBefore = schema();
    const QList<QVariantList> rowsBefore = everyRow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DetachBase();
        {
            QList<CatalogueStep> steps = catalogueSteps();
            steps.append({"a failing step", c.step});
            ScopedCatalogueSteps failing(steps);
            try {
                AttachBase(file);
                ADD_FAILURE() << "opened";
            } catch (const ECatalogueStepFailed& error) {
                const QString plain = formatText(Txt(TextId::TxtSchemaStepFailed), {u"6"_qs, QString()});
                EXPECT_TRUE(error.message().startsWith(plain)) << error.message().toStdString();
                EXPECT_GT(error.message().size(), plain.size()) << "the engine's reason follows";
            }
            // Nothing may read or write a file that failed to open.
            EXPECT_FALSE(catalogue().database.connected());
        }
        AttachBase(file);
        EXPECT_EQ(storedStep().toString(), u"5"_qs);
        EXPECT_EQ(schema(), schemaBefore);
        EXPECT_EQ(everyRow(), rowsBefore);
    }
}

TEST_F(CatalogueStepsTest, StepsBeforeAFailingOneStayAndTheRestComeAtTheNextOpening)
{
    const QString file = seedOnlyCatalogue();
    addRows();
    const QList<QVariantList> rowsBefore = everyRow();
    DetachBase();
    {
        ScopedCatalogueSteps failing({catalogueSteps().at(0), {"a failing step", &failingAtAStatement}});
        EXPECT_THROW(AttachBase(file), ECatalogueStepFailed);
    }
    ConnectBase(); // as it is, without steps
    EXPECT_EQ(storedStep().toString(), u"1"_qs);
    EXPECT_EQ(scalar(u"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'STEP_PROBE'"_qs).toInt(),
              0);
    EXPECT_EQ(
        scalar(u"select count(*) from RDB$INDICES where RDB$INDEX_NAME = 'ALL_FILMS_GLOBAL_ID'"_qs).toInt(),
        1);
    reopen(file);
    EXPECT_EQ(storedStep().toString(), u"5"_qs);
    EXPECT_EQ(globalIdIndexes(), 2);
    EXPECT_EQ(everyRow(), rowsBefore);
}

TEST_F(CatalogueStepsTest, AStepNumberThatIsNoNumberFailsTheOpeningPlainly)
{
    const QString file = newCatalogue();
    SetVar(kSchemaStepName, u"two"_qs);
    DetachBase();
    try {
        AttachBase(file);
        FAIL() << "opened";
    } catch (const ECatalogueStepFailed& error) {
        EXPECT_TRUE(error.message().startsWith(
            formatText(Txt(TextId::TxtSchemaStepFailed), {kSchemaStepName, QString()})))
            << error.message().toStdString();
    }
    EXPECT_FALSE(catalogue().database.connected());
}

TEST_F(CatalogueStepsTest, AReadOnlyFileOpensWithoutTheStepsItLacksAndIsNotWritten)
{
    const QString file = seedOnlyCatalogue();
    addRows();
    const QList<QVariantList> schemaBefore = schema();
    const QList<QVariantList> rowsBefore = everyRow();
    DetachBase();
    setEngineReadOnly(file, true);

    AttachBase(file);
    EXPECT_TRUE(catalogue().readOnly);
    EXPECT_EQ(missingCatalogueSteps(), 5);
    EXPECT_FALSE(catalogueHasStep(1));
    EXPECT_TRUE(storedStep().isNull());
    EXPECT_EQ(schema(), schemaBefore);
    EXPECT_EQ(everyRow(), rowsBefore);
    EXPECT_NO_THROW(ReadCatalogueThrough());
    DetachBase();

    // Writable again, it takes the steps at its next opening.
    setEngineReadOnly(file, false);
    AttachBase(file);
    EXPECT_FALSE(catalogue().readOnly);
    EXPECT_EQ(missingCatalogueSteps(), 0);
    EXPECT_EQ(storedStep().toString(), u"5"_qs);
    DetachBase();

    // A read-only file that has every step lacks nothing.
    setEngineReadOnly(file, true);
    AttachBase(file);
    EXPECT_TRUE(catalogue().readOnly);
    EXPECT_EQ(missingCatalogueSteps(), 0);
    EXPECT_TRUE(catalogueHasStep(5));
}

TEST_F(CatalogueStepsTest, AnUnfinishedFileIsLeftForTheReadThroughToReport)
{
    const QString file = path(u"unfinished.cgdb"_qs);
    makeUnfinishedCatalogue(file, 7);
    const QList<QVariantList> before = schema();
    reopen(file);
    EXPECT_EQ(schema(), before);
    EXPECT_THROW(ReadCatalogueThrough(), EIncompleteCatalogue);
}

TEST_F(CatalogueStepsTest, TheTestRunsTemplateIsWhatTheProgramMakesNow)
{
    const QString source = qEnvironmentVariable("REELBOOK_TEST_CATALOGUE");
    if (source.isEmpty())
        GTEST_SKIP() << "run outside ctest: no template catalogue";
    newCatalogue();
    const QList<QVariantList> madeSchema = schema();
    const QList<QVariantList> madeRows = everyRow();
    const QVariant madeStep = storedStep();
    DetachBase();

    const QString copy = path(u"copy.cgdb"_qs);
    ASSERT_TRUE(QFile::copy(source, copy));
    AttachBase(copy);
    EXPECT_EQ(schema(), madeSchema);
    EXPECT_EQ(everyRow(), madeRows);
    EXPECT_EQ(storedStep(), madeStep);
}
