#pragma once

#include "CsvMapping.h"
#include "TransferFormat.h"

#include "core/TransferRecord.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reading a file the user names: its format found, its records read by that format's reader.
// Each raises TransferRefusal, with the message shown to the user, when the file cannot be read.

// A CSV file larger than this is refused before it is read whole.
inline constexpr qint64 kMaxTransferCsvBytes = qint64{1024} * 1024 * 1024;

// The file's bytes, refused when it cannot be opened or is larger than kMaxTransferCsvBytes.
QByteArray readTransferFileBytes(const QString& file);
// The format of the file by its name and first bytes; nullopt when it is none of the formats.
std::optional<TransferFormat> detectTransferFileFormat(const QString& file);
// Why a file of none of the formats is no CSV either, in the CSV reader's words (binary data,
// no header), read from its first bytes; nullopt when it has no such reason (an archive, say).
std::optional<QString> formatlessFileRefusal(const QString& file);
// The file read in the format; a generic CSV by the mapping, the default one when none is given.
TransferBatch readTransferFile(const QString& file, TransferFormat format,
                               const std::optional<CsvMapping>& mapping = std::nullopt);
