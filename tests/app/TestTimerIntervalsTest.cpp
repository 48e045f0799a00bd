#include "app/TestTimerIntervals.h"
#include "app/ExchangeTimers.h"
#include "exchange/TMessagesDispatcher.h"

#include <gtest/gtest.h>

TEST(TestTimerIntervalsTest, OnlyTwoWholeIntervalsAreRead)
{
    const struct {
        const char* value;
        int timer3;
        int timer4; // 0: the value is refused
    } cases[] = {
        {"400,2000", 400, 2000},
        {" 1 , 3600000 ", 1, 3600000},
        {"", 0, 0},
        {"400", 0, 0},
        {"400,2000,10", 0, 0},
        {"0,2000", 0, 0},
        {"400,-1", 0, 0},
        {"400,2s", 0, 0},
        {"4.5,2000", 0, 0},
        {"400,3600001", 0, 0},
        {",", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto read = parseTestTimerIntervals(QString::fromUtf8(c.value));
        ASSERT_EQ(read.has_value(), c.timer4 != 0);
        if (read) {
            EXPECT_EQ(read->timer3Ms, c.timer3);
            EXPECT_EQ(read->timer4Ms, c.timer4);
        }
    }
}

TEST(TestTimerIntervalsTest, TheVariableSetsTheExchangeTimersAndABadValueLeavesThemAsDesigned)
{
    TMessagesDispatcher dispatcher;
    const struct {
        const char* value; // nullptr: unset
        int timer3;
        int timer4;
    } cases[] = {{nullptr, 4000, 60000}, {"300,2000", 300, 2000}, {"fast", 4000, 60000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            qputenv("REELBOOK_TEST_TIMERS", c.value);
        else
            qunsetenv("REELBOOK_TEST_TIMERS");
        ExchangeTimers timers(dispatcher);
        EXPECT_EQ(timers.Timer2.interval(), 500);
        EXPECT_EQ(timers.Timer3.interval(), c.timer3);
        EXPECT_EQ(timers.Timer4.interval(), c.timer4);
    }
    qunsetenv("REELBOOK_TEST_TIMERS");
}
