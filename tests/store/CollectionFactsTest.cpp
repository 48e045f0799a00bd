// The titles' details as the statistics count them, read a range of titles at a time.
#include "store/CollectionFacts.h"
#include "store/CatalogueFile.h"
#include "store/TitleDetails.h"
#include "tests/support/CatalogueFixture.h"

#include <algorithm>
#include <map>

class CollectionFactsTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
    }
    int32_t addTitle(const QString& name)
    {
        const int copy = addFilm(name);
        return scalar(u"select ALL_FILMS_ID from FILM_PROPERTIES where PROPERTIES_ID = ?"_qs, {copy}).toInt();
    }
    // Many titles at once, without details, to push the others' ids apart.
    static void addTitlesWithoutDetails(int count)
    {
        ExecuteDDL(QStringLiteral("execute block as declare i integer = 0; begin "
                                  "while (i < %1) do begin "
                                  "insert into ALL_FILMS (ID, NAME_U) values (gen_id(ID_GEN, 1), 'Filler'); "
                                  "i = i + 1; end end")
                       .arg(count)
                       .toUtf8());
    }
    static void describe(int32_t title, int year, const QStringList& directors, const QStringList& genres,
                         const QStringList& cast = {})
    {
        TitleDetails details;
        details.year = year;
        details.names[NameRole::Director] = directors;
        details.names[NameRole::Genre] = genres;
        details.names[NameRole::Cast] = cast;
        saveTitleDetails(title, details);
    }
    static CollectionFacts readAll(int* slices = nullptr)
    {
        CollectionFactsReader reader;
        int count = 1;
        while (reader.readSlice())
            ++count;
        EXPECT_TRUE(reader.atEnd());
        EXPECT_FALSE(reader.readSlice());
        if (slices)
            *slices = count;
        return reader.takeFacts();
    }
    // A title's names as texts, in their stored order.
    static std::map<int32_t, QStringList> byTitle(const std::vector<CollectionFacts::TitleName>& list,
                                                  const CollectionFacts& facts)
    {
        std::map<int32_t, QStringList> names;
        for (const CollectionFacts::TitleName& entry : list)
            names[entry.titleId] << facts.names.value(entry.nameId);
        return names;
    }
};

// Titles far apart in id, in ranges read one after the other: every year and name is there
// once, the lists sorted by title, cast and countries left out.
TEST_F(CollectionFactsTest, ReadsEveryTitleAcrossTheRanges)
{
    const int32_t first = addTitle(u"Alien"_qs);
    const int32_t undescribed = addTitle(u"Nothing known"_qs);
    addTitlesWithoutDetails(4500);
    const int32_t far = addTitle(u"Heat"_qs);
    addTitlesWithoutDetails(2100);
    const int32_t last = addTitle(u"Zodiac"_qs);
    // Saved out of title order, so that the stored order is not the title order.
    describe(last, 2007, {u"David Fincher"_qs}, {u"Crime"_qs, u"Mystery"_qs}, {u"Jake Gyllenhaal"_qs});
    describe(first, 1979, {u"Ridley Scott"_qs}, {u"Horror"_qs, u"Sci-Fi"_qs});
    describe(far, 0, {u"Michael Mann"_qs, u"Ridley Scott"_qs}, {u"Crime"_qs});

    int slices = 0;
    const CollectionFacts facts = readAll(&slices);
    EXPECT_GE(slices, 4); // more than 6,600 titles in ranges of a few thousand
    EXPECT_EQ(facts.yearOfTitle, (QHash<int32_t, int>{{first, 1979}, {last, 2007}}));
    EXPECT_EQ(byTitle(facts.directors, facts),
              (std::map<int32_t, QStringList>{{first, {u"Ridley Scott"_qs}},
                                              {far, {u"Michael Mann"_qs, u"Ridley Scott"_qs}},
                                              {last, {u"David Fincher"_qs}}}));
    EXPECT_EQ(byTitle(facts.genres, facts),
              (std::map<int32_t, QStringList>{{first, {u"Horror"_qs, u"Sci-Fi"_qs}},
                                              {far, {u"Crime"_qs}},
                                              {last, {u"Crime"_qs, u"Mystery"_qs}}}));
    const auto sorted = [](const std::vector<CollectionFacts::TitleName>& list) {
        return std::is_sorted(list.begin(), list.end(),
                              [](const auto& a, const auto& b) { return a.titleId < b.titleId; });
    };
    EXPECT_TRUE(sorted(facts.directors));
    EXPECT_TRUE(sorted(facts.genres));
    EXPECT_FALSE(facts.names.values().contains(u"Jake Gyllenhaal"_qs));
    EXPECT_FALSE(facts.yearOfTitle.contains(undescribed));
    // A name shared by two titles is one name.
    EXPECT_EQ(facts.names.values().count(u"Ridley Scott"_qs), 1);
    EXPECT_EQ(facts.names.values().count(u"Crime"_qs), 1);
}

TEST_F(CollectionFactsTest, AnEmptyCatalogueIsReadAtOnce)
{
    CollectionFactsReader reader;
    EXPECT_FALSE(reader.readSlice());
    EXPECT_TRUE(reader.atEnd());
    EXPECT_TRUE(reader.facts().yearOfTitle.isEmpty());
    EXPECT_TRUE(reader.facts().directors.empty());
}
