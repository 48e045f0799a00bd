#pragma once

#include <QDateTime>

// The platform date-time: days since 30 December 1899, the fraction being the time of day.
using PlatformDateTime = double;

PlatformDateTime toPlatformDateTime(const QDateTime& value);
// An invalid QDateTime stands for a null column; it converts to 0.
QDateTime fromPlatformDateTime(PlatformDateTime value);
PlatformDateTime platformNow();
