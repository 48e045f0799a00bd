#pragma once

#include "core/TransferRecord.h"

#include "RecordPrinting.h"

#include <QString>

#include <ostream>

// Readable failure output for the transfer tests' texts and skipped rows (records: RecordPrinting.h).
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const SkippedRow& row, std::ostream* out)
{
    *out << row.source.toStdString() << ':' << row.line << ": " << row.reason.toStdString();
}
