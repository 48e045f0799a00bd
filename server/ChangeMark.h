#pragma once

#include <QtGlobal>

// A change number carried in a friends' films reply as its UPDATE_DATE, which the program keeps
// in a TIMESTAMP and sends back. The number is written as a date-time value (days since
// 30 December 1899) whose time of day lies between 09:00 and 15:00: one millisecond per number,
// 21,600,000 numbers a day. The program reads the value as local time at millisecond precision;
// a time far from midnight falls in no daylight-saving gap, so the value comes back unchanged.
// The order of marks is the order of the numbers, so friends sorted by it stay in the order in
// which their lists were last taken.
namespace ChangeMark {
double encode(qint64 change);
// The change number of a mark; 0 (take the whole list) for a value that is no mark or that
// names a change beyond `latest`.
qint64 decode(double value, qint64 latest);
} // namespace ChangeMark
