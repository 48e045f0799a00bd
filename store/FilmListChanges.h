#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// A count of the catalogue writes that can change what a film list read returns: copies
// added, edited, lent, filed, deleted, friends' films stored or removed, friends' nicknames
// and states. A grid that remembers the count of its last read knows whether it can show its
// rows again without reading, and which copies to read again when only some changed.
uint64_t filmListChanges();
// Called by the store's operations before such a write: one that may change any copy, or
// one that changes the copy with the key only.
void noteFilmListChange();
void noteCopyChange(int32_t propertiesId);
// The keys of the copies changed since the count `since` (each once), or nothing when a
// change of any copy came since or the changes are too many to remember.
std::optional<std::vector<int32_t>> copiesChangedSince(uint64_t since);
