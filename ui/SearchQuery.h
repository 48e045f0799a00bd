#pragma once

#include <QList>
#include <QString>

#include <limits>

// The search box's language. Plain words are searched as one text, as typed; a word of the form
// name:value is a term on one field, and every term must hold. A value with spaces is quoted:
// director:"andrei tarkovsky". Numbers take N, N..M, N.., ..M, >N, >=N, <N, <=N; yes-or-no
// fields take yes or no. A word whose name is not a field's, or whose value the field cannot
// take, is a plain word; a field's name with no value yet asks for nothing.
enum class SearchField { Year, Director, Cast, Genre, Country, Seen, Rating, Medium, Lent, Folder };

struct SearchTerm {
    SearchField field = SearchField::Year;
    QString text;                              // the text fields' value
    int low = std::numeric_limits<int>::min(); // the number fields' range, both ends taken
    int high = std::numeric_limits<int>::max();
    bool yes = false; // the yes-or-no fields' value

    friend bool operator==(const SearchTerm&, const SearchTerm&) = default;
};

struct SearchQuery {
    QString words; // the plain words; the whole text when it has no terms
    QList<SearchTerm> terms;

    bool isEmpty() const { return words.isEmpty() && terms.isEmpty(); }
};

SearchQuery parseSearchQuery(const QString& text);
