#include "FilmListChanges.h"

namespace {

// The catalogue is used on the main thread only.
uint64_t changes = 0;

} // namespace

uint64_t filmListChanges()
{
    return changes;
}

void noteFilmListChange()
{
    ++changes;
}
