#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

// Runs the event loop until `condition` holds or the timeout has passed; true when it holds.
// A loaded machine makes it slower, never wrong.
template <typename Condition> bool waitFor(Condition condition, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QTest::qWait(5);
    }
    return true;
}

#define EXPECT_SOON(condition)                                                                               \
    EXPECT_TRUE(waitFor([&] { return bool(condition); })) << "never came true: " #condition
#define ASSERT_SOON(condition)                                                                               \
    ASSERT_TRUE(waitFor([&] { return bool(condition); })) << "never came true: " #condition
