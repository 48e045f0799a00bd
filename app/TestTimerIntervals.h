#pragma once

#include <QString>

#include <optional>

// Shorter exchange timers for the acceptance and end-to-end tests: REELBOOK_TEST_TIMERS="A,B"
// sets Timer3 (4 s) to A and Timer4 (a minute) to B milliseconds. Unset, the program keeps its
// own intervals.
struct TestTimerIntervals {
    int timer3Ms = 0;
    int timer4Ms = 0;
};

// The intervals a value names; none for a value that is not two whole numbers from 1 to 3600000
// separated by a comma.
std::optional<TestTimerIntervals> parseTestTimerIntervals(const QString& value);

// From the environment; a value that cannot be read is ignored with a warning.
std::optional<TestTimerIntervals> testTimerIntervals();
