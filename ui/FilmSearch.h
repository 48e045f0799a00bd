#pragma once

#include "SearchQuery.h"
#include "store/SearchLookups.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class FilmListBinding;

// Which rows of a film grid a search query lets through: the plain words in the title, the
// original title, the directors or the cast, and every term on its field. What the rows do not
// hold (the cast, the folders) is looked up in the catalogue, and kept until it takes a write
// that can change a film list. A term on a field the grid does not show lets no row through.
class FilmSearch {
public:
    explicit FilmSearch(FilmListBinding& films);

    // One flag a row. Raises CatalogueError.
    std::vector<quint8> rowsMatching(const SearchQuery& query);

private:
    // Rows where `text` is in any of the columns (or the cast, with `cast`).
    std::vector<quint8> rowsWithWords(const QString& text);
    std::vector<quint8> rowsWithTerm(const SearchTerm& term);
    std::vector<quint8> rowsInRange(int column, int low, int high, bool knownOnly);
    std::vector<quint8> rowsOfTitles(const QSet<int32_t>& titles);
    std::vector<quint8> rowsOfCopies(const QSet<int32_t>& copies);
    const QSet<int32_t>& castTitles(const QString& text);
    const QSet<int32_t>& folderCopies(const QString& text);
    void forgetIfChanged();

    FilmListBinding& films_;
    std::optional<uint64_t> lookedUpAt_;
    std::optional<CastLinks> castLinks_; // read at the first search of the cast
    QHash<QString, QSet<int32_t>> cast_;
    QHash<QString, QSet<int32_t>> folders_;
};
