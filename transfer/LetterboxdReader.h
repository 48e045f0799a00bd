#pragma once

#include "core/TransferRecord.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The folder that titles only on the watchlist go to.
inline const QString kLetterboxdWatchlistFolder = QStringLiteral("Watchlist");

// Reads Letterboxd's data export (the ZIP, or any of its watched, ratings, diary, reviews and
// watchlist CSV files) and its import format (Title, Year, imdbID, ..., Directors), merged into
// one record per name and year: watched or logged in the diary is seen, ratings 0.5 to 5 are
// doubled, the latest review is the review, titles only on the watchlist go to the Watchlist
// folder unseen. Rows that cannot be used are skipped with their line and reason; a file that is
// no Letterboxd file or export throws TransferRefusal. source names the file in messages.
TransferBatch readLetterboxd(const QByteArray& bytes, const QString& source);
TransferBatch readLetterboxdFile(const QString& path);
// Several files of one export read together (source, bytes), merged as one.
TransferBatch readLetterboxdFiles(const QList<QPair<QString, QByteArray>>& files);
