#pragma once

#include <QHash>

#include <cstdint>

// The title of each of the user's present copies, by the copy's key, in one read: what a
// grid row (keyed by copy) belongs to. Raises CatalogueError.
QHash<int32_t, int32_t> readCopyTitles();
