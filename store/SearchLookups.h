#pragma once

#include "TitleDetails.h"

#include <QSet>
#include <QString>

#include <cstdint>

// What a search of the own films looks up rather than keeping in the grid's rows. Each raises
// CatalogueError.

// The titles with a name in the role whose folded form contains `text` (folded likewise).
QSet<int32_t> titlesWithNameContaining(NameRole role, const QString& text);
// The user's copies filed directly in a folder whose name contains `text`, whatever the case.
QSet<int32_t> copiesInFoldersNamed(const QString& text);
