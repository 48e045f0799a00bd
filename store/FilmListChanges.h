#pragma once

#include <cstdint>

// A count of the catalogue writes that can change what a film list read returns: copies
// added, edited, lent, filed, deleted, friends' films stored or removed, friends' nicknames
// and states. A grid that remembers the count of its last read knows whether it can show its
// rows again without reading.
uint64_t filmListChanges();
// Called by the store's operations before such a write.
void noteFilmListChange();
