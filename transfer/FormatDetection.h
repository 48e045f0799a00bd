#pragma once

#include "TransferFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// How much of a file's beginning detectTransferFormat looks at.
inline constexpr qsizetype kFormatDetectionBytes = 64 * 1024;

// The format of a file by its name and its first bytes (up to kFormatDetectionBytes): a ZIP
// holding tellico.xml, or a .tc one, or XML with a tellico root is Tellico; a ZIP holding
// Letterboxd's CSV files is Letterboxd; a CSV by its header (IMDb's Const with Title or Your
// Rating; Letterboxd's Name, Year and Letterboxd URI, or its import format's Title with imdbID,
// tmdbID, WatchedDate or Rating10); another CSV is Csv. nullopt when none of these.
std::optional<TransferFormat> detectTransferFormat(const QString& fileName, const QByteArray& head);

// The format a CSV header belongs to: Imdb, Letterboxd or Csv.
TransferFormat csvHeaderFormat(const QStringList& header);
