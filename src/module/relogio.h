#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace korva::module {

// Largest difference between the database server's clock and the local one
// that still lets the report window open modally: 0.125 day (three hours).
inline constexpr qint64 kToleranciaRelogioMs = 3LL * 60 * 60 * 1000;

// A date and time as a count of milliseconds from a fixed day, read as it
// stands (the wall-clock reading, no time zone or summer time applied): the
// day number with the time of day as a fraction, in whole milliseconds so
// that a difference of exactly 0.125 day is exact.
qint64 instanteEmMs(const QDateTime& dataHora);

// True when the two clocks differ by at most 0.125 day in either direction
// (a difference of exactly 0.125 day is accepted).
bool relogiosConferem(const QDateTime& servidor, const QDateTime& local);

} // namespace korva::module
