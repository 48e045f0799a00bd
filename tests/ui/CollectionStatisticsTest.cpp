#include "ui/CollectionStatistics.h"
#include "store/CollectionFacts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Details {
    int year = 0;
    QStringList directors;
    QStringList genres;
};

// The facts a catalogue would give for the titles' details, in an order of its own.
CollectionFacts factsOf(const QList<std::pair<int32_t, Details>>& titles)
{
    CollectionFacts facts;
    QHash<QString, int32_t> ids;
    const auto idOf = [&](const QString& name) {
        if (!ids.contains(name)) {
            ids.insert(name, static_cast<int32_t>(1000 - ids.size())); // not in name order
            facts.names.insert(ids.value(name), name);
        }
        return ids.value(name);
    };
    for (const auto& [title, details] : titles) {
        if (details.year > 0)
            facts.yearOfTitle.insert(title, details.year);
        for (const QString& name : details.directors)
            facts.directors.push_back({title, idOf(name)});
        for (const QString& name : details.genres)
            facts.genres.push_back({title, idOf(name)});
    }
    const auto byTitle = [](const auto& a, const auto& b) { return a.titleId < b.titleId; };
    std::stable_sort(facts.directors.begin(), facts.directors.end(), byTitle);
    std::stable_sort(facts.genres.begin(), facts.genres.end(), byTitle);
    return facts;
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
    const CollectionFacts facts = factsOf({
        {99, {2001, {u"Not Shown"_qs}, {u"Hidden"_qs}}}, // no copy of it is shown
        {1, {1979, {u"Ridley Scott"_qs}, {u"Horror"_qs, u"Sci-Fi"_qs}}},
        {2, {1980, {u"Ridley Scott"_qs}, {u"Sci-Fi"_qs}}},
        {3, {1995, {u"Michael Mann"_qs}, {u"Crime"_qs}}},
        {5, {0, {u"Michael Mann"_qs, u"Ang Lee"_qs}, {}}},
        {6, {1990, {}, {u"crime"_qs}}},
        {0, {1950, {u"Nobody"_qs}, {u"None"_qs}}}, // before every shown title
    });
    const CollectionCounts c = countCollection(copies, facts, 4, 5);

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
    const CollectionCounts c = countCollection({}, factsOf({{1, {1990, {u"A"_qs}, {u"B"_qs}}}}), 4, 5);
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
    QList<std::pair<int32_t, Details>> details;
    int32_t title = 0;
    // Director k directs k titles, for k from 1 to 14; "a", "B", "c" tie with "Director 06".
    const auto direct = [&](const QString& name, int titles) {
        for (int i = 0; i < titles; ++i) {
            ++title;
            copies.push_back({title, 0, 0, true, false});
            details.append({title, {2000, {name}, {}}});
        }
    };
    for (int k = 1; k <= 14; ++k)
        direct(u"Director %1"_qs.arg(k, 2, 10, QLatin1Char('0')), k);
    direct(u"c"_qs, 6);
    direct(u"B"_qs, 6);
    direct(u"a"_qs, 6);
    const CollectionCounts c = countCollection(copies, factsOf(details), 4, 5);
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
