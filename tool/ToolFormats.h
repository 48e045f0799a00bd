#pragma once

#include "core/TransferRecord.h"
#include "transfer/TransferFormat.h"

#include <QIODevice>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// The file readers and writers the tool's commands use, in one place.

// An input that cannot be read or whose format is unknown; nothing is imported.
class ToolInputError : public std::runtime_error {
public:
    explicit ToolInputError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// Reads one file in the format given, or the one found when none is. Raises ToolInputError.
TransferBatch readToolInput(const QString& file, std::optional<TransferFormat> format);

// The formats export writes.
bool canExportAs(TransferFormat format);
// Writes the records in the format to `out`. Raises ToolInputError when the format is not one
// export writes, and std::runtime_error when writing fails.
void writeToolOutput(const QList<TransferRecord>& records, TransferFormat format, QIODevice& out);
