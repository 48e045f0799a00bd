#pragma once

class TMessagesDispatcher;

// Count the friends waiting for their addition (state 0) or deletion (state 3) to reach the
// server, and raise the matching kind by that number.
void CheckAdedAndNotSend(TMessagesDispatcher& dispatcher);
void CheckDeltedAndNotSend(TMessagesDispatcher& dispatcher);
