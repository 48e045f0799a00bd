// Importing records into the catalogue: how they match the titles there, what each choice
// for a match writes, that an import lands whole or not at all, and that an export imported
// into an empty catalogue gives back what it held.
#include "store/CatalogueImport.h"
#include "core/CatalogueError.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueExport.h"
#include "store/CatalogueFile.h"
#include "store/FilmOperations.h"
#include "store/TitleDetails.h"
#include "tests/support/CatalogueFixture.h"

#include <algorithm>

namespace {

TransferRecord film(const QString& title, int year = 0, int32_t imdb = 0)
{
    TransferRecord r;
    r.source = u"films.csv"_qs;
    r.title = title;
    r.year = year;
    r.imdbNumber = imdb;
    return r;
}

TransferBatch batchOf(QList<TransferRecord> records)
{
    for (qsizetype i = 0; i < records.size(); ++i)
        if (records[i].line == 0)
            records[i].line = static_cast<int>(i) + 2;
    TransferBatch batch;
    batch.records = std::move(records);
    return batch;
}

} // namespace

class CatalogueImportTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        file = newCatalogue();
    }

    // A stored own title with its year and IMDb link.
    int32_t storedTitle(const QString& name, int year, int32_t imdb = 0)
    {
        TFilm f;
        f.name = name;
        f.archiveId = imdb != 0 ? 1 : 0;
        f.numberInArchive = imdb;
        TFilmProperties props;
        props.mediaCount = 1;
        InsertFilm(f, props);
        const int32_t id = scalar(u"select max(ID) from ALL_FILMS"_qs).toInt();
        if (year != 0) {
            TitleDetails details;
            details.year = year;
            saveTitleDetails(id, details);
        }
        return id;
    }

    int count(const QString& table) { return scalar(u"select count(*) from %1"_qs.arg(table)).toInt(); }

    ImportSummary import(QList<TransferRecord> records, ImportMatches matches = ImportMatches::Skip,
                         ImportOptions options = {})
    {
        const ImportPlan plan = planImport(batchOf(std::move(records)), matches);
        return runImport(plan, options);
    }

    // Every table the import writes, row by row, for comparing before and after.
    QList<QVariantList> everything()
    {
        QList<QVariantList> out;
        for (const char* sql :
             {"select * from ALL_FILMS order by 1", "select * from FILM_PROPERTIES order by 1",
              "select * from FOLDERS_BASE order by 1", "select * from TITLE_DETAILS order by 1",
              "select * from TITLE_NAMES order by 1, 2, 3", "select * from DETAIL_NAMES order by 1",
              "select ALL_FILMS_ID from TITLE_COVERS order by 1"})
            out << rows(QString::fromLatin1(sql));
        return out;
    }

    QString file;
};

TEST_F(CatalogueImportTest, RecordsMatchByImdbLinkThenByFoldedNameAndYear)
{
    const int32_t stalker = storedTitle(u"Stalker"_qs, 1979, 79944);
    const int32_t solaris = storedTitle(u"Солярис"_qs, 1972);
    const int32_t mirror = storedTitle(u"Mirror"_qs, 0);
    storedTitle(u"Nostalghia"_qs, 0);
    storedTitle(u"Nostalghia"_qs, 0);
    const int32_t linked = storedTitle(u"Sacrifice"_qs, 1986, 91670);

    struct Case {
        const char* what;
        TransferRecord record;
        int32_t matches; // 0: a new title
    };
    const QList<Case> cases{
        {"by IMDb number, whatever the name", film(u"Сталкер"_qs, 1979, 79944), stalker},
        {"by IMDb number, whatever the year", film(u"Stalker"_qs, 1980, 79944), stalker},
        {"by name folded and year", film(u"  СОЛЯРИС "_qs, 1972), solaris},
        {"another year is another film", film(u"Солярис"_qs, 2002), 0},
        {"a year the stored title lacks", film(u"Mirror"_qs, 1975), 0},
        {"without a year, the one title without one", film(u"MIRROR"_qs), mirror},
        {"without a year, two candidates", film(u"Nostalghia"_qs), 0},
        {"a title linked to another entry", film(u"Sacrifice"_qs, 1986, 12345), 0},
        {"an unlinked record by name", film(u"sacrifice"_qs, 1986), linked},
        {"an unknown IMDb number falls back to the name", film(u"Solaris"_qs, 1972, 69293), 0},
        {"the same, the name matching", film(u"солярис"_qs, 1972, 69293), solaris},
    };
    for (const Case& c : cases) {
        const ImportPlan plan = planImport(batchOf({c.record}), ImportMatches::Skip);
        ASSERT_EQ(plan.rows.size(), 1) << c.what;
        if (c.matches == 0) {
            EXPECT_EQ(plan.rows[0].action, PlannedAction::New) << c.what;
        } else {
            EXPECT_EQ(plan.rows[0].action, PlannedAction::LeaveAlone) << c.what;
            EXPECT_EQ(plan.rows[0].titleId, c.matches) << c.what;
        }
    }
}

TEST_F(CatalogueImportTest, RecordsOfOneImportThatMatchEachOtherAreOneTitle)
{
    const QList<TransferRecord> records{film(u"Stalker"_qs, 1979, 79944), film(u"STALKER"_qs, 1979),
                                        film(u"Сталкер"_qs, 0, 79944),    film(u"Ivan's Childhood"_qs),
                                        film(u"ivan's childhood"_qs),     film(u"Ivan's Childhood"_qs, 1962)};
    const ImportPlan plan = planImport(batchOf(records), ImportMatches::Skip);
    ASSERT_EQ(plan.rows.size(), 6);
    EXPECT_EQ(plan.added(), 3);
    EXPECT_EQ(plan.rows[1].sameAsRecord, 0);
    EXPECT_EQ(plan.rows[2].sameAsRecord, 0);
    EXPECT_EQ(plan.rows[4].sameAsRecord, 3);
    EXPECT_EQ(plan.rows[5].action, PlannedAction::New);

    // With copies asked for, each record is a copy of its one title.
    const ImportSummary summary = import(records, ImportMatches::Copy);
    EXPECT_EQ(summary.added, 3);
    EXPECT_EQ(summary.matched, 3);
    EXPECT_EQ(count(u"ALL_FILMS"_qs), 3);
    EXPECT_EQ(count(u"FILM_PROPERTIES"_qs), 6);
    EXPECT_EQ(scalar(u"select count(*) from FILM_PROPERTIES p join ALL_FILMS f on f.ID = p.ALL_FILMS_ID "
                     "where f.ID_IN_ARCHIV = 79944"_qs)
                  .toInt(),
              3);
}

TEST_F(CatalogueImportTest, SkipLeavesAMatchAloneFillNeverOverwritesCopyAddsACopy)
{
    const int32_t title = storedTitle(u"Stalker"_qs, 1979);
    execSql(u"update ALL_FILMS set FILM_RATING = 8 where ID = ?"_qs, {title});
    TitleDetails stored = readTitleDetails(title);
    stored.names[NameRole::Director] = {u"Andrei Tarkovsky"_qs};
    saveTitleDetails(title, stored);

    TransferRecord record = film(u"stalker"_qs, 1979, 79944);
    record.rating = 10;
    record.seen = true;
    record.review = u"The Zone."_qs;
    record.runtimeMinutes = 161;
    record.directors = {u"Someone Else"_qs};
    record.genres = {u"Drama"_qs, u"Sci-Fi"_qs};

    const auto before = everything();
    ImportSummary summary = import({record}, ImportMatches::Skip);
    EXPECT_EQ(summary.added, 0);
    EXPECT_EQ(summary.matched, 1);
    EXPECT_EQ(everything(), before);

    summary = import({record}, ImportMatches::Fill);
    EXPECT_EQ(summary.matched, 1);
    EXPECT_EQ(count(u"FILM_PROPERTIES"_qs), 1);
    EXPECT_EQ(rows(u"select FILM_RATING, FILM_SEE, FILM_REVIEW_U, ARCHIV_ID, ID_IN_ARCHIV from ALL_FILMS"_qs),
              (QList<QVariantList>{{8, 1, u"The Zone."_qs, 1, 79944}}));
    const TitleDetails filled = readTitleDetails(title);
    EXPECT_EQ(filled.year, 1979);
    EXPECT_EQ(filled.runtimeMinutes, 161);
    EXPECT_EQ(filled.namesOf(NameRole::Director), QStringList{u"Andrei Tarkovsky"_qs});
    EXPECT_EQ(filled.namesOf(NameRole::Genre), (QStringList{u"Drama"_qs, u"Sci-Fi"_qs}));
    // Filling again changes nothing more.
    const auto afterFill = everything();
    import({record}, ImportMatches::Fill);
    EXPECT_EQ(everything(), afterFill);

    ImportOptions options;
    options.folder = {u"Imported"_qs};
    options.medium = 3;
    summary = import({record}, ImportMatches::Copy, options);
    EXPECT_EQ(summary.matched, 1);
    EXPECT_EQ(count(u"ALL_FILMS"_qs), 1);
    EXPECT_EQ(rows(u"select p.FILM_TYPE, f.FOLDER_NAME_U from FILM_PROPERTIES p join FOLDERS_BASE f on "
                   "f.FOLDER_ID = p.FOLDER_BASE_ID"_qs),
              (QList<QVariantList>{{3, u"Imported"_qs}}));
    EXPECT_EQ(readTitleDetails(title), filled);
}

TEST_F(CatalogueImportTest, NewTitlesGetTheirCopyDetailsLoanFolderAndCover)
{
    const int existing = InsertFolder(u"Shelf"_qs, 0, 1);
    TransferRecord r = film(u"Stalker"_qs, 1979, 79944);
    r.originalTitle = u"Сталкер"_qs;
    r.rating = 9;
    r.seen = true;
    r.plot = u"A guide leads two men through the Zone."_qs;
    r.runtimeMinutes = 161;
    r.directors = {u"Andrei Tarkovsky"_qs};
    r.cast = {u"Alexander Kaidanovsky"_qs, u"Anatoli Solonitsyn"_qs};
    r.countries = {u"Soviet Union"_qs};
    r.filmType = 2;
    r.quality = 4;
    r.mediaCount = 2;
    r.folderPath = {u"shelf"_qs, u"Russian"_qs};
    r.borrower = u"Ann"_qs;
    r.lentOn = QDate(2026, 3, 1);
    r.dateAdded = QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9));
    r.cover = QByteArray("image bytes");
    TransferRecord second = film(u"Solaris"_qs, 1972);
    second.folderPath = {u"Shelf"_qs, u"russian"_qs};
    second.cover = QByteArray("no image");

    ImportOptions options;
    const auto covers = [](const QByteArray& image, QByteArray* cover, QByteArray* thumbnail) {
        if (image != "image bytes")
            return false;
        *cover = "cover:" + image;
        *thumbnail = "thumb";
        return true;
    };
    const ImportPlan plan = planImport(batchOf({r, second}), ImportMatches::Skip);
    const ImportSummary summary = runImport(plan, options, covers);
    EXPECT_EQ(summary.added, 2);
    EXPECT_EQ(summary.covers, 1);

    // One folder made below the one there, found without regard to case.
    EXPECT_EQ(
        rows(u"select FOLDER_NAME_U, FOLDER_PARENT from FOLDERS_BASE where FOLDER_ID <> ?"_qs, {existing}),
        (QList<QVariantList>{{u"Russian"_qs, existing}}));
    const QList<TransferRecord> back = exportCatalogue(true);
    ASSERT_EQ(back.size(), 2);
    TransferRecord expected = r;
    expected.folderPath = {u"Shelf"_qs, u"Russian"_qs};
    expected.cover = "cover:image bytes";
    expected.accessRights = 0;
    expected.marker = 0;
    expected.source.clear();
    expected.line = 0;
    EXPECT_EQ(back[0], expected);
    EXPECT_EQ(back[1].title, u"Solaris"_qs);
    EXPECT_TRUE(back[1].cover.isEmpty());
    EXPECT_EQ(back[1].seen, false);
}

TEST_F(CatalogueImportTest, RecordsTheStoreRefusesAreSkippedWithTheirLineAndReason)
{
    TransferRecord noTitle = film(u"   "_qs);
    TransferRecord badYear = film(u"Future"_qs, 3000);
    TransferRecord badRating = film(u"Rated"_qs);
    badRating.rating = 11;
    TransferRecord badRuntime = film(u"Long"_qs);
    badRuntime.runtimeMinutes = 5000;
    TransferRecord longTitle = film(QString(301, u'x'));
    const ImportPlan plan = planImport(
        batchOf({noTitle, film(u"Good"_qs), badYear, badRating, badRuntime, longTitle}), ImportMatches::Skip);
    EXPECT_EQ(plan.rows.size(), 1);
    ASSERT_EQ(plan.skipped.size(), 5);
    EXPECT_EQ(plan.skipped[0].line, 2);
    EXPECT_EQ(plan.skipped[0].source, u"films.csv"_qs);
    EXPECT_EQ(plan.skipped[0].reason, Txt(TextId::ErrImportNoTitle));
    EXPECT_EQ(plan.skipped[1].line, 4);
    EXPECT_TRUE(plan.skipped[1].reason.contains(u"3000"_qs)) << plan.skipped[1].reason.toStdString();
    EXPECT_EQ(plan.skipped[2].reason, formatTxt(TextId::ErrImportRating, u"11"_qs));
    EXPECT_TRUE(plan.skipped[3].reason.contains(u"5000"_qs));
    EXPECT_EQ(plan.skipped[4].line, 7);
}

TEST_F(CatalogueImportTest, AFailureMidwayWritesNothing)
{
    storedTitle(u"Stalker"_qs, 1979);
    const auto before = everything();
    QList<TransferRecord> records;
    for (int i = 0; i < 50; ++i)
        records << film(u"Film %1"_qs.arg(i), 1990);
    // A review longer than its column: the engine refuses it at the 40th record.
    records[40].review = QString(5000, u'r');
    ImportOptions options;
    options.folder = {u"New folder"_qs};
    const ImportPlan plan = planImport(batchOf(records), ImportMatches::Skip);
    ASSERT_EQ(plan.rows.size(), 50);
    EXPECT_THROW(runImport(plan, options), CatalogueError);
    EXPECT_FALSE(catalogue().transaction.active());
    EXPECT_EQ(everything(), before);
    // The catalogue goes on working.
    EXPECT_EQ(import({film(u"After"_qs)}).added, 1);
}

TEST_F(CatalogueImportTest, TheStepperWritesInStepsAndCancelLeavesTheCatalogueAsItWas)
{
    storedTitle(u"Stalker"_qs, 1979);
    const auto before = everything();
    QList<TransferRecord> records;
    for (int i = 0; i < 25; ++i)
        records << film(u"Film %1"_qs.arg(i), 2000 + i % 3);
    ImportOptions options;
    options.folder = {u"films"_qs};
    const ImportPlan plan = planImport(batchOf(records), ImportMatches::Skip);
    {
        CatalogueImport stepper(plan, options);
        EXPECT_EQ(stepper.total(), 25);
        EXPECT_EQ(stepper.step(10), 10);
        // What the steps wrote is there for the program to read while the import runs.
        EXPECT_EQ(count(u"ALL_FILMS"_qs), 11);
        EXPECT_EQ(stepper.step(10), 20);
        EXPECT_FALSE(stepper.atEnd());
        stepper.cancel();
        EXPECT_THROW(stepper.step(10), CatalogueError);
    }
    EXPECT_EQ(everything(), before);
    {
        // Left unfinished, the same.
        CatalogueImport stepper(plan, options);
        stepper.step(5);
    }
    EXPECT_EQ(everything(), before);
    {
        CatalogueImport stepper(plan, options);
        while (!stepper.atEnd())
            stepper.step(7);
        const ImportSummary summary = stepper.finish();
        EXPECT_EQ(summary.added, 25);
    }
    EXPECT_EQ(count(u"ALL_FILMS"_qs), 26);
    // Committed: another attachment sees it.
    DetachBase();
    AttachBase(file);
    EXPECT_EQ(count(u"FILM_PROPERTIES"_qs), 26);
}

TEST_F(CatalogueImportTest, AnExportImportedIntoAnEmptyCatalogueGivesBackTheSameTitlesCopiesAndDetails)
{
    QList<TransferRecord> records;
    for (int i = 0; i < 30; ++i) {
        TransferRecord r = film(u"Фильм %1"_qs.arg(i), 1950 + i, i % 3 == 0 ? 100000 + i : 0);
        r.rating = i % 11;
        r.seen = i % 2 == 0;
        r.review = i % 4 == 0 ? u"Отзыв %1"_qs.arg(i) : QString();
        r.runtimeMinutes = 80 + i;
        r.directors = {u"Director %1"_qs.arg(i % 5)};
        r.cast = {u"Actor %1"_qs.arg(i), u"Actor %1"_qs.arg(i + 1)};
        r.writers = i % 2 ? QStringList{u"Writer"_qs} : QStringList{};
        r.genres = {u"Drama"_qs, u"Comedy"_qs};
        r.countries = {u"France"_qs};
        r.filmType = static_cast<int16_t>(i % 4);
        r.quality = static_cast<int16_t>(i % 5);
        r.mediaCount = 1;
        r.folderPath = i % 3 ? QStringList{u"Shelf"_qs, u"Row %1"_qs.arg(i % 2)} : QStringList{};
        r.dateAdded = QDateTime(QDate(2020, 1, 1 + i % 28), QTime(10, i, 0));
        if (i % 7 == 0) {
            r.borrower = u"Ann"_qs;
            r.lentOn = QDate(2025, 2, 1 + i % 28);
        }
        records << r;
    }
    // A second copy of one title.
    records << records[4];
    records.last().filmType = 1;
    import(records, ImportMatches::Copy);
    const QList<TransferRecord> exported = exportCatalogue();
    ASSERT_EQ(exported.size(), 31);

    DetachBase();
    const QString second = newCatalogue(u"second.cgdb"_qs);
    const ImportSummary summary = import(exported, ImportMatches::Copy);
    EXPECT_EQ(summary.added, 30);
    EXPECT_EQ(summary.matched, 1);
    QList<TransferRecord> again = exportCatalogue();
    for (TransferRecord& r : again)
        r.source = u"films.csv"_qs;
    QList<TransferRecord> expected = exported;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        expected[i].source = u"films.csv"_qs;
        expected[i].line = 0;
        again[i].line = 0;
    }
    EXPECT_EQ(again, expected);
}

TEST_F(CatalogueImportTest, AFillingRecordOfTheSameImportCompletesTheTitleTheFirstOneMakes)
{
    TransferRecord first = film(u"Stalker"_qs, 1979, 79944);
    first.rating = 9;
    TransferRecord second = film(u"stalker"_qs, 1979);
    second.rating = 3;
    second.runtimeMinutes = 161;
    second.genres = {u"Drama"_qs};
    second.review = u"The Zone."_qs;
    const ImportSummary summary = import({first, second}, ImportMatches::Fill);
    EXPECT_EQ(summary.added, 1);
    EXPECT_EQ(summary.matched, 1);
    EXPECT_EQ(count(u"FILM_PROPERTIES"_qs), 1);
    EXPECT_EQ(rows(u"select f.NAME_U, f.FILM_RATING, f.FILM_REVIEW_U, d.RUNTIME_MIN from ALL_FILMS f join "
                   "TITLE_DETAILS d on d.ALL_FILMS_ID = f.ID"_qs),
              (QList<QVariantList>{{u"Stalker"_qs, 9, u"The Zone."_qs, 161}}));
    EXPECT_EQ(readTitleDetails(scalar(u"select ID from ALL_FILMS"_qs).toInt()).namesOf(NameRole::Genre),
              QStringList{u"Drama"_qs});
}

TEST_F(CatalogueImportTest, TheRowsShownAreExportedInSlicesInTheirOrder)
{
    QList<TransferRecord> records;
    for (int i = 0; i < 12; ++i)
        records << film(u"Film %1"_qs.arg(i), 2000 + i);
    import(records);
    // A friend's copy and a deleted one are no own copies.
    execSql(u"insert into FRIEND_TABLE (FRIEND_ID, NICNAME_U) values (42, 'Ann')"_qs);
    execSql(
        u"insert into FILM_PROPERTIES (ALL_FILMS_ID, FRIEND_ID_LNK) values ((select min(ID) from ALL_FILMS), "
        "42)"_qs);
    execSql(u"update FILM_PROPERTIES set STATUS = 1 where PROPERTIES_ID = (select max(PROPERTIES_ID) from "
            "FILM_PROPERTIES where FRIEND_ID_LNK = 0)"_qs);
    const QList<int32_t> own = ownCopyIds();
    ASSERT_EQ(own.size(), 11);

    const QList<int32_t> shown{own[7], own[2], own[9], own[0], own[5]};
    CatalogueExport slices(shown, false);
    QStringList titles;
    while (!slices.atEnd())
        for (const TransferRecord& r : slices.next(2))
            titles << r.title;
    EXPECT_EQ(slices.done(), 5);
    EXPECT_EQ(titles, (QStringList{u"Film 7"_qs, u"Film 2"_qs, u"Film 9"_qs, u"Film 0"_qs, u"Film 5"_qs}));
    EXPECT_EQ(exportCatalogue().size(), 11);
}
