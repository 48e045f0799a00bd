#include "ChangeMark.h"

#include <cmath>

namespace {
constexpr qint64 kMsPerDay = 86'400'000;
constexpr qint64 kWindowStartMs = 9LL * 60 * 60 * 1000;
constexpr qint64 kPerDay = 6LL * 60 * 60 * 1000;
// Up to the year 9000 or so.
constexpr qint64 kMaxDays = 2'600'000;
} // namespace

double ChangeMark::encode(qint64 change)
{
    if (change < 0)
        change = 0;
    qint64 day = change / kPerDay;
    qint64 slot = change % kPerDay;
    if (day > kMaxDays) {
        day = kMaxDays;
        slot = kPerDay - 1;
    }
    // The same arithmetic as the program's own conversion, so the double matches it bit for bit.
    return static_cast<double>(day) + static_cast<double>(kWindowStartMs + slot) / kMsPerDay;
}

qint64 ChangeMark::decode(double value, qint64 latest)
{
    if (!std::isfinite(value) || value <= 0 || value > double(kMaxDays + 1))
        return 0;
    const double whole = std::floor(value);
    const qint64 ms = std::llround((value - whole) * kMsPerDay);
    const qint64 slot = ms - kWindowStartMs;
    if (slot < 0 || slot >= kPerDay)
        return 0;
    const qint64 change = static_cast<qint64>(whole) * kPerDay + slot;
    return change <= latest ? change : 0;
}
