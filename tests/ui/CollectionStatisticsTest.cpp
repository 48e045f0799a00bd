#include "ui/CollectionStatistics.h"
#include "store/TitleDetails.h"

#include <gtest/gtest.h>

namespace {

TitleSummary summary(int year, const QStringList& directors, const QStringList& genres)
{
    TitleSummary s;
    s.year = year;
    s.directors = directors;
    s.genres = genres;
    return s;
}

} // namespace

// A table of shown copies: several copies of one title, codes outside the tables, titles with
// and without details, years at decade edges.
TEST(CollectionStatisticsTest, CountsTitlesOnceAndCopiesEach)
{
    const std::vector<ShownCopy> copies = {
        // title, medium, quality, seen, lent
        {1, 0, 0, true, false},   {1, 3, 4, true, true}, // a second copy of title 1, lent
        {2, 2, 2, true, false},   {3, 0, 0, false, false}, {4, 1, 1, false, true}, // no details
        {5, 7, -1, false, false}, // codes the tables do not have
        {6, 0, 0, true, false},
    };
    const QHash<int32_t, TitleSummary> summaries = {
        {1, summary(1979, {u"Ridley Scott"_qs}, {u"Horror"_qs, u"Sci-Fi"_qs})},
        {2, summary(1980, {u"Ridley Scott"_qs}, {u"Sci-Fi"_qs})},
        {3, summary(1995, {u"Michael Mann"_qs}, {u"Crime"_qs})},
        {5, summary(0, {u"Michael Mann"_qs, u"Ang Lee"_qs}, {})},
        {6, summary(1990, {}, {u"crime"_qs})},
        {99, summary(2001, {u"Not Shown"_qs}, {u"Hidden"_qs})}, // no copy of it is shown
    };
    const CollectionCounts c = countCollection(copies, summaries, 4, 5);

    EXPECT_EQ(c.titles, 6);
    EXPECT_EQ(c.copies, 7);
    EXPECT_EQ(c.copiesByMedium, (QList<int>{3, 1, 1, 1}));
    EXPECT_EQ(c.copiesByQuality, (QList<int>{3, 1, 1, 0, 1}));
    EXPECT_EQ(c.titlesByDecade, (QMap<int, int>{{1970, 1}, {1980, 1}, {1990, 2}}));
    EXPECT_EQ(c.titlesWithoutYear, 2); // 4 has no details, 5 no year
    EXPECT_EQ(c.titlesByGenre,
              (QList<NameCount>{{u"Sci-Fi"_qs, 2}, {u"Crime"_qs, 1}, {u"crime"_qs, 1}, {u"Horror"_qs, 1}}));
    EXPECT_EQ(c.titlesWithoutGenre, 2);
    EXPECT_EQ(c.seenTitles, 3); // the second copy of title 1 counts no more
    EXPECT_EQ(c.notSeenTitles, 3);
    EXPECT_EQ(c.lentCopies, 2);
    EXPECT_EQ(c.copiesAtHome, 5);
    EXPECT_EQ(c.topDirectors,
              (QList<NameCount>{{u"Michael Mann"_qs, 2}, {u"Ridley Scott"_qs, 2}, {u"Ang Lee"_qs, 1}}));
}

TEST(CollectionStatisticsTest, NothingShownCountsZeroInEveryBar)
{
    const CollectionCounts c = countCollection({}, {{1, summary(1990, {u"A"_qs}, {u"B"_qs})}}, 4, 5);
    EXPECT_EQ(c.titles, 0);
    EXPECT_EQ(c.copies, 0);
    EXPECT_EQ(c.copiesByMedium, (QList<int>{0, 0, 0, 0}));
    EXPECT_EQ(c.copiesByQuality, (QList<int>{0, 0, 0, 0, 0}));
    EXPECT_TRUE(c.titlesByDecade.isEmpty());
    EXPECT_TRUE(c.titlesByGenre.isEmpty());
    EXPECT_TRUE(c.topDirectors.isEmpty());
}

// Only the ten with most titles, ties in name order whatever the case.
TEST(CollectionStatisticsTest, TopDirectorsAreTheTenWithMostTitles)
{
    std::vector<ShownCopy> copies;
    QHash<int32_t, TitleSummary> summaries;
    int32_t title = 0;
    // Director k directs k titles, for k from 1 to 14; "a", "B", "c" tie with "Director 06".
    const auto direct = [&](const QString& name, int titles) {
        for (int i = 0; i < titles; ++i) {
            ++title;
            copies.push_back({title, 0, 0, true, false});
            summaries.insert(title, summary(2000, {name}, {}));
        }
    };
    for (int k = 1; k <= 14; ++k)
        direct(u"Director %1"_qs.arg(k, 2, 10, QLatin1Char('0')), k);
    direct(u"c"_qs, 6);
    direct(u"B"_qs, 6);
    direct(u"a"_qs, 6);
    const CollectionCounts c = countCollection(copies, summaries, 4, 5);
    QStringList names;
    QList<int> counts;
    for (const NameCount& d : c.topDirectors) {
        names << d.name;
        counts << d.titles;
    }
    EXPECT_EQ(names, (QStringList{u"Director 14"_qs, u"Director 13"_qs, u"Director 12"_qs, u"Director 11"_qs,
                                  u"Director 10"_qs, u"Director 09"_qs, u"Director 08"_qs, u"Director 07"_qs,
                                  u"a"_qs, u"B"_qs}));
    EXPECT_EQ(counts, (QList<int>{14, 13, 12, 11, 10, 9, 8, 7, 6, 6}));
}
