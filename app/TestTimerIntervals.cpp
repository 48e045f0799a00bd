#include "TestTimerIntervals.h"

#include <QDebug>
#include <QStringList>

namespace {

constexpr int kLongestMs = 3600000;

std::optional<int> interval(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 1 || value > kLongestMs)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<TestTimerIntervals> parseTestTimerIntervals(const QString& value)
{
    const QStringList parts = value.split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    const auto timer3 = interval(parts[0]);
    const auto timer4 = interval(parts[1]);
    if (!timer3 || !timer4)
        return std::nullopt;
    return TestTimerIntervals{*timer3, *timer4};
}

std::optional<TestTimerIntervals> testTimerIntervals()
{
    if (!qEnvironmentVariableIsSet("REELBOOK_TEST_TIMERS"))
        return std::nullopt;
    const QString value = qEnvironmentVariable("REELBOOK_TEST_TIMERS");
    const auto intervals = parseTestTimerIntervals(value);
    if (!intervals)
        qWarning().noquote() << QStringLiteral("REELBOOK_TEST_TIMERS ignored: \"%1\" is not two intervals "
                                               "in milliseconds, such as 400,2000")
                                    .arg(value);
    return intervals;
}
