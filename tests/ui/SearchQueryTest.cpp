#include "ui/SearchQuery.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr int kLeast = std::numeric_limits<int>::min();
constexpr int kMost = std::numeric_limits<int>::max();

SearchTerm text(SearchField field, const QString& value)
{
    SearchTerm term;
    term.field = field;
    term.text = value;
    return term;
}

SearchTerm range(SearchField field, int low, int high)
{
    SearchTerm term;
    term.field = field;
    term.low = low;
    term.high = high;
    return term;
}

SearchTerm yesNo(SearchField field, bool yes)
{
    SearchTerm term;
    term.field = field;
    term.yes = yes;
    return term;
}

} // namespace

TEST(SearchQueryTest, PlainWordsFieldTermsAndWhatIsNeitherReadAsTheyShould)
{
    const struct {
        QString typed;
        QString words;
        QList<SearchTerm> terms;
    } cases[] = {
        // Plain words stay exactly as typed while there is no term.
        {u""_qs, u""_qs, {}},
        {u" "_qs, u" "_qs, {}},
        {u"The  Matrix "_qs, u"The  Matrix "_qs, {}},
        {u"Mission: Impossible"_qs, u"Mission: Impossible"_qs, {}},
        {u"colour:red"_qs, u"colour:red"_qs, {}},
        {u"10:30"_qs, u"10:30"_qs, {}},
        // Years and ratings.
        {u"year:1979"_qs, u""_qs, {range(SearchField::Year, 1979, 1979)}},
        {u"YEAR:1970..1979"_qs, u""_qs, {range(SearchField::Year, 1970, 1979)}},
        {u"year:1970.."_qs, u""_qs, {range(SearchField::Year, 1970, kMost)}},
        {u"year:..1979"_qs, u""_qs, {range(SearchField::Year, kLeast, 1979)}},
        {u"rating:>=8"_qs, u""_qs, {range(SearchField::Rating, 8, kMost)}},
        {u"rating:>8"_qs, u""_qs, {range(SearchField::Rating, 9, kMost)}},
        {u"rating:<=3"_qs, u""_qs, {range(SearchField::Rating, kLeast, 3)}},
        {u"rating:<3"_qs, u""_qs, {range(SearchField::Rating, kLeast, 2)}},
        {u"rating:=7"_qs, u""_qs, {range(SearchField::Rating, 7, 7)}},
        // Values a number field cannot take are plain words.
        {u"year:abc"_qs, u"year:abc"_qs, {}},
        {u"year:1980..1970"_qs, u"year:1980..1970"_qs, {}},
        {u"year:.."_qs, u"year:.."_qs, {}},
        {u"year:-5"_qs, u"year:-5"_qs, {}},
        {u"rating:>=x"_qs, u"rating:>=x"_qs, {}},
        // Names, quoted with their spaces.
        {u"director:tarkovsky"_qs, u""_qs, {text(SearchField::Director, u"tarkovsky"_qs)}},
        {u"director:\"Andrei  Tarkovsky\""_qs, u""_qs, {text(SearchField::Director, u"Andrei Tarkovsky"_qs)}},
        {u"cast:\"Kaidanovsky"_qs, u""_qs, {text(SearchField::Cast, u"Kaidanovsky"_qs)}},
        {u"genre:drama country:ussr"_qs,
         u""_qs,
         {text(SearchField::Genre, u"drama"_qs), text(SearchField::Country, u"ussr"_qs)}},
        {u"medium:dvd folder:Classics"_qs,
         u""_qs,
         {text(SearchField::Medium, u"dvd"_qs), text(SearchField::Folder, u"Classics"_qs)}},
        // Yes or no.
        {u"seen:yes"_qs, u""_qs, {yesNo(SearchField::Seen, true)}},
        {u"seen:NO"_qs, u""_qs, {yesNo(SearchField::Seen, false)}},
        {u"lent:да"_qs, u""_qs, {yesNo(SearchField::Lent, true)}},
        {u"seen:maybe"_qs, u"seen:maybe"_qs, {}},
        // A field's name without a value yet asks for nothing.
        {u"director:"_qs, u""_qs, {}},
        {u"stalker cast:"_qs, u"stalker"_qs, {}},
        // Words and terms mixed: the words in their order, one space between them.
        {u"stalker  year:1979 tarkovsky"_qs, u"stalker tarkovsky"_qs, {range(SearchField::Year, 1979, 1979)}},
        {u"foo:bar year:1979"_qs, u"foo:bar"_qs, {range(SearchField::Year, 1979, 1979)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const SearchQuery query = parseSearchQuery(c.typed);
        EXPECT_EQ(query.words, c.words);
        EXPECT_EQ(query.terms, c.terms);
    }
}
