#include "FilmSearch.h"

#include "FilmGrid.h"
#include "FilmListBinding.h"
#include "core/CaseFolding.h"
#include "store/FilmListChanges.h"
#include "store/SearchLookups.h"

#include <algorithm>

namespace {

using Field = FilmListBinding::Field;

// Looked-up sets kept at most this many each: a search typed letter by letter leaves one a letter.
constexpr qsizetype kKeptLookups = 64;

void orInto(std::vector<quint8>& into, const std::vector<quint8>& more)
{
    for (size_t row = 0; row < into.size() && row < more.size(); ++row)
        into[row] |= more[row];
}

void andInto(std::vector<quint8>& into, const std::vector<quint8>& more)
{
    for (size_t row = 0; row < into.size(); ++row)
        into[row] &= row < more.size() ? more[row] : 0;
}

// The seen column's code for a seen film.
constexpr int kSeenCode = 0;

} // namespace

FilmSearch::FilmSearch(FilmListBinding& films)
    : films_(films)
{
}

std::vector<quint8> FilmSearch::rowsMatching(const SearchQuery& query)
{
    const size_t rows = static_cast<size_t>(films_.grid().rowCount());
    std::vector<quint8> found(rows, 1);
    if (!query.words.isEmpty())
        found = rowsWithWords(query.words);
    for (const SearchTerm& term : query.terms)
        andInto(found, rowsWithTerm(term));
    return found;
}

std::vector<quint8> FilmSearch::rowsWithWords(const QString& text)
{
    FilmGrid& grid = films_.grid();
    std::vector<quint8> found = grid.rowsContaining(films_.column(Field::Name), text);
    for (const Field field : {Field::OriginalTitle, Field::Directors}) {
        if (const int column = films_.column(field); column >= 0)
            orInto(found, grid.rowsContaining(column, text));
    }
    if (films_.column(Field::TitleId) >= 0)
        orInto(found, rowsOfTitles(castTitles(text)));
    return found;
}

std::vector<quint8> FilmSearch::rowsWithTerm(const SearchTerm& term)
{
    FilmGrid& grid = films_.grid();
    const size_t rows = static_cast<size_t>(grid.rowCount());
    const auto textIn = [&](Field field) {
        const int column = films_.column(field);
        return column >= 0 ? grid.rowsContaining(column, term.text) : std::vector<quint8>(rows, 0);
    };
    switch (term.field) {
    case SearchField::Year:
        return rowsInRange(films_.column(Field::Year), term.low, term.high, true);
    case SearchField::Rating:
        return rowsInRange(films_.column(Field::Rating), term.low, term.high, false);
    case SearchField::Director:
        return textIn(Field::Directors);
    case SearchField::Genre:
        return textIn(Field::Genres);
    case SearchField::Country:
        return textIn(Field::Countries);
    case SearchField::Cast:
        return films_.column(Field::TitleId) >= 0 ? rowsOfTitles(castTitles(term.text))
                                                  : std::vector<quint8>(rows, 0);
    case SearchField::Seen: {
        const int column = films_.column(Field::Seen);
        std::vector<quint8> found(rows, 0);
        if (column < 0)
            return found;
        for (size_t row = 0; row < rows; ++row)
            found[row] = (grid.intCell(column, static_cast<int>(row)) == kSeenCode) == term.yes;
        return found;
    }
    case SearchField::Lent: {
        const int column = films_.column(Field::Borrower);
        std::vector<quint8> found(rows, 0);
        if (column < 0)
            return found;
        for (size_t row = 0; row < rows; ++row)
            found[row] = !grid.textCellEmpty(column, static_cast<int>(row)) == term.yes;
        return found;
    }
    case SearchField::Medium: {
        const int column = films_.column(Field::FilmType);
        std::vector<quint8> found(rows, 0);
        if (column < 0)
            return found;
        // The media whose names hold the text, by code.
        const QStringList& items = grid.column(column).items;
        const QString needle = foldCase(term.text);
        std::vector<quint8> wanted(static_cast<size_t>(items.size()), 0);
        for (qsizetype code = 0; code < items.size(); ++code)
            wanted[static_cast<size_t>(code)] = foldCase(items[code]).contains(needle);
        for (size_t row = 0; row < rows; ++row) {
            const qint32 code = grid.intCell(column, static_cast<int>(row));
            found[row] =
                code >= 0 && static_cast<size_t>(code) < wanted.size() && wanted[static_cast<size_t>(code)];
        }
        return found;
    }
    case SearchField::Folder:
        return rowsOfCopies(folderCopies(term.text));
    }
    return std::vector<quint8>(rows, 0);
}

std::vector<quint8> FilmSearch::rowsInRange(int column, int low, int high, bool knownOnly)
{
    FilmGrid& grid = films_.grid();
    const size_t rows = static_cast<size_t>(grid.rowCount());
    std::vector<quint8> found(rows, 0);
    if (column < 0)
        return found;
    for (size_t row = 0; row < rows; ++row) {
        const qint32 value = grid.intCell(column, static_cast<int>(row));
        found[row] = value >= low && value <= high && !(knownOnly && value == 0);
    }
    return found;
}

std::vector<quint8> FilmSearch::rowsOfTitles(const QSet<int32_t>& titles)
{
    FilmGrid& grid = films_.grid();
    const size_t rows = static_cast<size_t>(grid.rowCount());
    std::vector<quint8> found(rows, 0);
    const int column = films_.column(Field::TitleId);
    if (column < 0 || titles.isEmpty())
        return found;
    for (size_t row = 0; row < rows; ++row)
        found[row] = titles.contains(grid.intCell(column, static_cast<int>(row)));
    return found;
}

std::vector<quint8> FilmSearch::rowsOfCopies(const QSet<int32_t>& copies)
{
    FilmGrid& grid = films_.grid();
    const size_t rows = static_cast<size_t>(grid.rowCount());
    std::vector<quint8> found(rows, 0);
    const int column = films_.column(Field::Key);
    if (column < 0 || copies.isEmpty())
        return found;
    for (size_t row = 0; row < rows; ++row)
        found[row] = copies.contains(grid.intCell(column, static_cast<int>(row)));
    return found;
}

void FilmSearch::forgetIfChanged()
{
    if (lookedUpAt_ && *lookedUpAt_ == filmListChanges())
        return;
    // Copies edited, lent or filed leave the cast as it was; anything more reads it again.
    if (!lookedUpAt_ || !copiesChangedSince(*lookedUpAt_))
        castLinks_.reset();
    cast_.clear();
    folders_.clear();
    lookedUpAt_ = filmListChanges();
}

const QSet<int32_t>& FilmSearch::castTitles(const QString& text)
{
    forgetIfChanged();
    const QString key = foldCase(text.simplified());
    if (auto found = cast_.constFind(key); found != cast_.constEnd())
        return *found;
    if (cast_.size() >= kKeptLookups)
        cast_.clear();
    QSet<int32_t> titles;
    if (!key.isEmpty()) {
        if (!castLinks_) {
            castLinks_ = readCastLinks();
            for (QString& name : castLinks_->names)
                name = foldCase(name);
        }
        const auto& links = castLinks_->links;
        for (auto name = castLinks_->names.constBegin(); name != castLinks_->names.constEnd(); ++name) {
            if (!name.value().contains(key))
                continue;
            for (auto at =
                     std::lower_bound(links.begin(), links.end(), std::pair<int32_t, int32_t>(name.key(), 0));
                 at != links.end() && at->first == name.key(); ++at)
                titles.insert(at->second);
        }
    }
    return *cast_.insert(key, titles);
}

const QSet<int32_t>& FilmSearch::folderCopies(const QString& text)
{
    forgetIfChanged();
    const QString key = text.simplified();
    if (auto found = folders_.constFind(key); found != folders_.constEnd())
        return *found;
    if (folders_.size() >= kKeptLookups)
        folders_.clear();
    return *folders_.insert(key, copiesInFoldersNamed(key));
}
