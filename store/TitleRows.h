#pragma once

#include <QString>

#include <cstdint>

class CatalogueQuery;

// The engine's procedure parameters refuse four-byte UTF-8 sequences, which plain statements
// store well. Such characters are sent to the procedures as U+FFFD and the text is written
// whole by a plain update in the same transaction. `changed` tells whether any was replaced.
QString procedureSafe(const QString& text, bool* changed = nullptr);

// A new title row through the insert procedure; its identifier. Raises CatalogueError.
int32_t createTitle(CatalogueQuery& q, const QString& name);
