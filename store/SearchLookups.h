#pragma once

#include "TitleDetails.h"

#include <QSet>
#include <QString>

#include <QHash>

#include <cstdint>
#include <utility>
#include <vector>

// What a search of the own films looks up rather than keeping in the grid's rows. Each raises
// CatalogueError.

// Who plays in which title, for searching the cast without a read each time: the links as
// (name id, title id) sorted by name id, and the folded name of each person linked.
struct CastLinks {
    std::vector<std::pair<int32_t, int32_t>> links;
    QHash<int32_t, QString> names;
};
CastLinks readCastLinks();
// The user's copies filed directly in a folder whose name contains `text`, whatever the case.
QSet<int32_t> copiesInFoldersNamed(const QString& text);
