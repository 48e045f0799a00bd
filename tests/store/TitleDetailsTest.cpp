// A title's details: stored in tables of their own, names shared between titles, gone with
// their title, and readable by a program that does not know them.
#include "store/TitleDetails.h"
#include "core/CatalogueError.h"
#include "store/CatalogueFile.h"
#include "store/CatalogueSteps.h"
#include "store/FilmOperations.h"
#include "store/StoredVariables.h"
#include "store/TitleSummaries.h"
#include "tests/support/CatalogueFixture.h"

class TitleDetailsTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        file = newCatalogue();
    }
    // The title of a new own film.
    int32_t addTitle(const QString& name)
    {
        const int copy = addFilm(name);
        return scalar(u"select ALL_FILMS_ID from FILM_PROPERTIES where PROPERTIES_ID = ?"_qs, {copy}).toInt();
    }
    int storedNameCount() { return scalar(u"select count(*) from DETAIL_NAMES"_qs).toInt(); }
    // The file as a build before the summaries left it, opened again: the step that fills them
    // runs.
    void reopenWithoutSummaries()
    {
        execSql(u"delete from TITLE_SUMMARIES"_qs);
        SetVar(kSchemaStepName, u"4"_qs);
        DetachBase();
        AttachBase(file);
    }

    static TitleDetails stalker()
    {
        TitleDetails details;
        details.year = 1979;
        details.originalTitle = u"Сталкер"_qs;
        details.runtimeMinutes = 161;
        details.plot = u"A guide leads two men through the Zone.\nTo the Room."_qs;
        details.names[NameRole::Director] = {u"Андрей Тарковский"_qs};
        details.names[NameRole::Cast] = {u"Alexander Kaidanovsky"_qs, u"Anatoli Solonitsyn"_qs,
                                         u"Nikolai Grinko"_qs};
        details.names[NameRole::Writer] = {u"Arkady Strugatsky"_qs, u"Boris Strugatsky"_qs};
        details.names[NameRole::Genre] = {u"Drama"_qs, u"Sci-Fi"_qs};
        details.names[NameRole::Country] = {u"Soviet Union"_qs};
        return details;
    }

    QString file;
};

TEST_F(TitleDetailsTest, DetailsAreReadBackSharedBetweenTitlesAndGoWithTheirTitle)
{
    const int32_t first = addTitle(u"Stalker"_qs);
    const int32_t second = addTitle(u"Solaris"_qs);
    ASSERT_TRUE(catalogueHasTitleDetails());
    EXPECT_TRUE(readTitleDetails(first).isEmpty());

    saveTitleDetails(first, stalker());
    TitleDetails solaris;
    solaris.year = 1972;
    // The same director, written in another case and with stray spaces: one stored name.
    solaris.names[NameRole::Director] = {u"  андрей   ТАРКОВСКИЙ "_qs};
    solaris.names[NameRole::Genre] = {u"Drama"_qs, u"drama"_qs, u""_qs, u"Sci-Fi"_qs};
    saveTitleDetails(second, solaris);

    EXPECT_EQ(readTitleDetails(first), stalker());
    const TitleDetails back = readTitleDetails(second);
    EXPECT_EQ(back.year, 1972);
    EXPECT_EQ(back.namesOf(NameRole::Director), QStringList{u"Андрей Тарковский"_qs});
    EXPECT_EQ(back.namesOf(NameRole::Genre), (QStringList{u"Drama"_qs, u"Sci-Fi"_qs}));
    EXPECT_EQ(storedNameCount(), 9);
    EXPECT_EQ(storedNames(NameKind::Genre), (QStringList{u"Drama"_qs, u"Sci-Fi"_qs}));

    const QHash<int32_t, TitleSummary> summaries = readTitleSummaries();
    ASSERT_EQ(summaries.size(), 2);
    EXPECT_EQ(summaries[first].year, 1979);
    EXPECT_EQ(summaries[first].runtimeMinutes, 161);
    EXPECT_EQ(summaries[first].directors, u"Андрей Тарковский"_qs);
    EXPECT_EQ(summaries[first].countries, u"Soviet Union"_qs);
    EXPECT_EQ(summaries[second].genres, u"Drama, Sci-Fi"_qs);

    // Deleting a title deletes its details and the names only it used.
    saveTitleCover(first, QByteArray(300, 'c'), QByteArray(30, 't'));
    execSql(u"delete from FILM_PROPERTIES where ALL_FILMS_ID = ?"_qs, {first});
    execSql(u"delete from ALL_FILMS where ID = ?"_qs, {first});
    EXPECT_TRUE(readTitleDetails(first).isEmpty());
    EXPECT_TRUE(readTitleCover(first).isEmpty());
    EXPECT_EQ(scalar(u"select count(*) from TITLE_NAMES where ALL_FILMS_ID = ?"_qs, {first}).toInt(), 0);
    EXPECT_EQ(storedNames(NameKind::Person), QStringList{u"Андрей Тарковский"_qs});
    EXPECT_EQ(readTitleDetails(second), back);
}

TEST_F(TitleDetailsTest, ValuesOutOfRangeAreRefusedAndNothingIsWritten)
{
    const int32_t title = addTitle(u"Stalker"_qs);
    saveTitleDetails(title, stalker());
    const struct {
        const char* what;
        void (*spoil)(TitleDetails&);
    } cases[] = {
        {"a year before films", [](TitleDetails& d) { d.year = kMinYear - 1; }},
        {"a year after next", [](TitleDetails& d) { d.year = maxYear() + 1; }},
        {"a runtime of more than a day", [](TitleDetails& d) { d.runtimeMinutes = kMaxRuntimeMinutes + 1; }},
        {"a negative runtime", [](TitleDetails& d) { d.runtimeMinutes = -5; }},
        {"a long original title",
         [](TitleDetails& d) { d.originalTitle = QString(kMaxOriginalTitleLength + 1, u'x'); }},
        {"a long plot", [](TitleDetails& d) { d.plot = QString(kMaxPlotLength + 1, u'p'); }},
        {"a long name",
         [](TitleDetails& d) { d.names[NameRole::Cast] << QString(kMaxNameLength + 1, u'n'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TitleDetails spoilt = stalker();
        spoilt.names[NameRole::Genre] = {u"Western"_qs};
        c.spoil(spoilt);
        EXPECT_THROW(saveTitleDetails(title, spoilt), CatalogueError);
        EXPECT_EQ(readTitleDetails(title), stalker());
        EXPECT_FALSE(storedNames(NameKind::Genre).contains(u"Western"_qs));
    }
    // The bounds themselves are taken.
    TitleDetails edge;
    edge.year = maxYear();
    edge.runtimeMinutes = kMaxRuntimeMinutes;
    edge.plot = QString(kMaxPlotLength, u'п');
    saveTitleDetails(title, edge);
    EXPECT_EQ(readTitleDetails(title), edge);
}

TEST_F(TitleDetailsTest, OneChangeAppliesToSeveralTitlesAndRenamingANameRenamesItEverywhere)
{
    const int32_t stalkerId = addTitle(u"Stalker"_qs);
    const int32_t solarisId = addTitle(u"Solaris"_qs);
    const int32_t mirrorId = addTitle(u"Mirror"_qs);
    saveTitleDetails(stalkerId, stalker());
    TitleDetails solaris;
    solaris.year = 1972;
    solaris.names[NameRole::Director] = {u"A. Tarkovsky"_qs};
    solaris.names[NameRole::Genre] = {u"Sci-Fi"_qs};
    saveTitleDetails(solarisId, solaris);

    TitleDetailsChange change;
    change.names[NameRole::Genre] = {u"Classic"_qs};
    change.runtimeMinutes = 100;
    applyTitleDetailsChange({solarisId, mirrorId}, change);
    EXPECT_EQ(readTitleDetails(solarisId).year, 1972);
    EXPECT_EQ(readTitleDetails(solarisId).runtimeMinutes, 100);
    EXPECT_EQ(readTitleDetails(mirrorId).namesOf(NameRole::Genre), QStringList{u"Classic"_qs});
    EXPECT_EQ(readTitleDetails(stalkerId), stalker());
    EXPECT_EQ(storedNames(NameKind::Genre), (QStringList{u"Classic"_qs, u"Drama"_qs, u"Sci-Fi"_qs}));

    // Into a new name: every title shows it.
    EXPECT_TRUE(renameStoredName(NameKind::Person, u"a. tarkovsky"_qs, u"Andrei Tarkovsky"_qs));
    EXPECT_EQ(readTitleDetails(solarisId).namesOf(NameRole::Director), QStringList{u"Andrei Tarkovsky"_qs});
    // Into a name that exists: the two become one, and a title with both keeps one.
    TitleDetails mirror = readTitleDetails(mirrorId);
    mirror.names[NameRole::Director] = {u"Andrei Tarkovsky"_qs, u"Андрей Тарковский"_qs};
    saveTitleDetails(mirrorId, mirror);
    const int before = storedNameCount();
    EXPECT_TRUE(renameStoredName(NameKind::Person, u"Андрей Тарковский"_qs, u"Andrei Tarkovsky"_qs));
    EXPECT_EQ(storedNameCount(), before - 1);
    EXPECT_EQ(readTitleDetails(stalkerId).namesOf(NameRole::Director), QStringList{u"Andrei Tarkovsky"_qs});
    EXPECT_EQ(readTitleDetails(mirrorId).namesOf(NameRole::Director), QStringList{u"Andrei Tarkovsky"_qs});
    EXPECT_FALSE(renameStoredName(NameKind::Person, u"Nobody"_qs, u"Somebody"_qs));
    EXPECT_THROW(renameStoredName(NameKind::Genre, u"Classic"_qs, u"  "_qs), CatalogueError);
}

TEST_F(TitleDetailsTest, CoversAndThumbnailsAreStoredReadInGroupsAndRemoved)
{
    QList<int32_t> titles;
    for (int i = 0; i < 70; ++i) {
        titles << addTitle(u"Film %1"_qs.arg(i));
        if (i % 2 == 0)
            saveTitleCover(titles.last(), QByteArray(1000 + i, char(i)), QByteArray(10 + i, char(i)));
    }
    EXPECT_EQ(readTitleCover(titles[4]), QByteArray(1004, char(4)));
    EXPECT_TRUE(readTitleCover(titles[5]).isEmpty());
    const QHash<int32_t, QByteArray> thumbnails = readTitleThumbnails(titles);
    EXPECT_EQ(thumbnails.size(), 35);
    EXPECT_EQ(thumbnails.value(titles[68]), QByteArray(78, char(68)));
    saveTitleCover(titles[4], QByteArray(5, 'n'), QByteArray(2, 'm'));
    EXPECT_EQ(readTitleThumbnail(titles[4]), QByteArray(2, 'm'));
    removeTitleCover(titles[4]);
    EXPECT_TRUE(readTitleCover(titles[4]).isEmpty());
}

// A program without the details' step opens a file that has them, and its own reads and writes
// work; the title's details still go with it.
TEST_F(TitleDetailsTest, AProgramThatDoesNotKnowTheDetailsStillWorksOnAFileThatHasThem)
{
    const int32_t title = addTitle(u"Stalker"_qs);
    saveTitleDetails(title, stalker());
    DetachBase();
    {
        const QList<CatalogueStep> older = catalogueSteps().mid(0, 2);
        ScopedCatalogueSteps olderProgram(older);
        AttachBase(file);
        EXPECT_EQ(GetVar(u"basever"_qs), u"1"_qs);
        addFilm(u"Mirror"_qs);
        TFilm renamed;
        renamed.id = title;
        renamed.name = u"Stalker (1979)"_qs;
        TFilmProperties copy;
        copy.propertiesId =
            scalar(u"select PROPERTIES_ID from FILM_PROPERTIES where ALL_FILMS_ID = ?"_qs, {title}).toInt();
        copy.titleId = title;
        copy.mediaCount = 2;
        UpdateFilm(renamed, copy);
        execSql(u"delete from FILM_PROPERTIES where ALL_FILMS_ID = ?"_qs, {title});
        execSql(u"delete from ALL_FILMS where ID = ?"_qs, {title});
        DetachBase();
    }
    AttachBase(file);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 1);
    EXPECT_EQ(scalar(u"select count(*) from TITLE_DETAILS"_qs).toInt(), 0);
    EXPECT_EQ(scalar(u"select count(*) from TITLE_NAMES"_qs).toInt(), 0);
}

// What the grids read of the details is kept beside them, in step with every way they change,
// and made for a file whose details came before it.
TEST_F(TitleDetailsTest, SummariesFollowEveryChangeAndAreMadeForDetailsThatCameBefore)
{
    const int32_t first = addTitle(u"Stalker"_qs);
    const int32_t second = addTitle(u"Solaris"_qs);
    const int32_t plotOnly = addTitle(u"Mirror"_qs);
    saveTitleDetails(first, stalker());
    TitleDetails solaris;
    solaris.year = 1972;
    solaris.names[NameRole::Director] = {u"Андрей Тарковский"_qs};
    solaris.names[NameRole::Genre] = {u"Drama"_qs};
    saveTitleDetails(second, solaris);
    TitleDetails mirror;
    mirror.plot = u"Memories."_qs;
    saveTitleDetails(plotOnly, mirror);

    // A rename reaches every summary that shows the name; a merge into a name the title already
    // has leaves it once.
    ASSERT_TRUE(renameStoredName(NameKind::Person, u"андрей тарковский"_qs, u"Andrei Tarkovsky"_qs));
    ASSERT_TRUE(renameStoredName(NameKind::Genre, u"Sci-Fi"_qs, u"Drama"_qs));
    const auto expectSummaries = [&] {
        const QHash<int32_t, TitleSummary> summaries = readTitleSummaries();
        EXPECT_EQ(summaries.size(), 2) << "a plot alone shows nowhere in the grid";
        EXPECT_EQ(summaries[first].directors, u"Andrei Tarkovsky"_qs);
        EXPECT_EQ(summaries[first].genres, u"Drama"_qs);
        EXPECT_EQ(summaries[first].countries, u"Soviet Union"_qs);
        EXPECT_EQ(summaries[first].originalTitle, u"Сталкер"_qs);
        EXPECT_EQ(summaries[second].year, 1972);
        EXPECT_EQ(summaries[second].directors, u"Andrei Tarkovsky"_qs);
    };
    expectSummaries();
    EXPECT_EQ(readTitleSummariesOf({second, plotOnly}).keys(), QList<int32_t>{second});

    // A file whose details were written before the summaries existed gets them at its opening.
    reopenWithoutSummaries();
    EXPECT_TRUE(catalogueHasTitleSummaries());
    expectSummaries();

    // Clearing the details clears the summary; the title goes with its row.
    saveTitleDetails(second, {});
    EXPECT_FALSE(readTitleSummaries().contains(second));
}

TEST_F(TitleDetailsTest, ASummaryHoldsTheWholeNamesThatFitItsColumn)
{
    const int32_t title = addTitle(u"Omnibus"_qs);
    TitleDetails many;
    for (int i = 0; i < 12; ++i)
        many.names[NameRole::Director] << u"Director %1 "_qs.arg(i) + QString(100, QLatin1Char('x'));
    saveTitleDetails(title, many);
    const QString directors = readTitleSummariesOf({title}).value(title).directors;
    EXPECT_LE(directors.size(), kSummaryDirectorsLength);
    EXPECT_EQ(directors.count(u", "_qs), 7) << "eight whole names of 111 characters fit in 1,000";
    EXPECT_TRUE(directors.endsWith(QString(100, QLatin1Char('x'))));
    // The step's statement joins them the same way.
    reopenWithoutSummaries();
    EXPECT_EQ(readTitleSummariesOf({title}).value(title).directors, directors);
}
