#include "server/LogLimiter.h"

#include <gtest/gtest.h>

#include <optional>

TEST(LogLimiter, LetsOneLinePerKeyAndWindowThroughAndTellsHowManyWereLeftOut)
{
    LogLimiter limiter(60'000);
    struct Step {
        const char* key;
        qint64 atMs;
        std::optional<int> expected;
    };
    const Step steps[] = {
        {"a", 0, 0},
        {"a", 1, std::nullopt},
        {"b", 2, 0}, // every key has its own window
        {"a", 59'999, std::nullopt},
        {"a", 60'000, 2}, // the window is over: the two left out are told
        {"a", 60'001, std::nullopt},
        {"b", 200'000, 0},
    };
    for (const Step& step : steps)
        EXPECT_EQ(limiter.take(QString::fromLatin1(step.key), step.atMs), step.expected)
            << step.key << " at " << step.atMs;
}

TEST(LogLimiter, ManyKeysAtOnceAreAllTold)
{
    LogLimiter limiter(1000);
    for (int i = 0; i < 30'000; ++i)
        ASSERT_EQ(limiter.take(QString::number(i), i), 0) << i;
    // Keys swept away start again; a key still within its window is not.
    EXPECT_EQ(limiter.take(QString::number(29'999), 30'000), std::nullopt);
    EXPECT_EQ(limiter.take(QString::number(0), 30'000), 0);
}
