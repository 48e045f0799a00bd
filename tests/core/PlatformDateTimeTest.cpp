#include "core/PlatformDateTime.h"

#include <gtest/gtest.h>

TEST(PlatformDateTimeTest, ConvertsBothWays)
{
    struct Case {
        QDateTime when;
        double value;
    };
    const Case cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5},
        {QDateTime(QDate(2026, 12, 17), QTime(6, 0)), 46373.25},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(toPlatformDateTime(c.when), c.value) << c.when.toString().toStdString();
        EXPECT_EQ(fromPlatformDateTime(c.value), c.when) << c.value;
    }
    EXPECT_EQ(toPlatformDateTime(QDateTime()), 0.0);
}
