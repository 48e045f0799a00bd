#pragma once

#include <cstdint>

// Takes an ended friendship's films out of the catalogue: every copy received from the friend,
// and each of their titles that no other copy (the user's own or another friend's) uses. The
// friend's download position and date go back to the start, so that a friendship made again
// receives the whole list. Works through the shared query in the caller's transaction; the
// work is proportional to the friend's copies.
void removeFriendFilms(int32_t friendCode);

// Whether any copy received from the friend is still in the catalogue (one indexed lookup).
bool hasFriendFilms(int32_t friendCode);
