#pragma once

#include "core/TransferRecord.h"

#include <QByteArray>
#include <QString>

// An IMDb ratings export or list export. Its columns are found by name in any letter case and
// order; others are not imported: Const (the title's IMDb link), Title, Original Title, Year,
// Your Rating (1 to 10), Runtime (mins), Genres and Directors (comma-separated), Description
// (the review), Created or Date Rated (the date added). Refuses (TransferRefusal) a file that is
// no CSV or has neither a Const nor a Title column; rows are skipped as readMappedRows does.
TransferBatch readImdb(const QByteArray& bytes, const QString& source);

// Whether a header is an IMDb export's: a Const column and a Title or a Your Rating one.
bool isImdbHeader(const QStringList& header);
