#pragma once

// The friends (the user's own row left out) whose addition (state 0) or deletion (state 3)
// has not reached the server yet.
int pendingFriendAdditions();
int pendingFriendDeletions();
