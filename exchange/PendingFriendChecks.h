#pragma once

class TMessagesDispatcher;

// Raise the count of the matching kind to the number of friends waiting for their addition
// (state 0) or deletion (state 3) to reach the server: each check counts the same rows again,
// so it never adds to what an earlier check asked for. An error is logged, never raised.
void CheckAdedAndNotSend(TMessagesDispatcher& dispatcher) noexcept;
void CheckDeltedAndNotSend(TMessagesDispatcher& dispatcher) noexcept;
