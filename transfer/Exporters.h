#pragma once

#include "CsvWriter.h"
#include "TransferFormat.h"

#include "core/TransferRecord.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QIODevice;

// Writes records in a format others read, row by row so that a large catalogue is never held
// as text:
// - Imdb: the list export's columns Reelbook has (Position, Const, Created, Modified,
//   Description, Title, Original Title, URL, Title Type, Your Rating, Runtime (mins), Year,
//   Genres, Directors), one row per title;
// - Letterboxd: its import format (Title, Year, imdbID, Directors, WatchedDate, Rating10,
//   Review), one row per title;
// - Csv: every field of every record, one row per copy, with a BOM so that spreadsheets read
//   Cyrillic.
// All are UTF-8 and RFC 4180, guarded against formula injection. For Imdb and Letterboxd a
// record of a title already written (by IMDb link, else by title and year) is passed over.
class RecordExporter {
public:
    // Tellico cannot be written.
    static bool canWrite(TransferFormat format);

    RecordExporter(TransferFormat format, QIODevice& device);

    // The header is written before the first record, or by finish() when there is none. Both
    // are false when the device took less than all (its errorString says why).
    bool write(const TransferRecord& record);
    bool finish();

    // The header the format writes.
    static QStringList header(TransferFormat format);

private:
    bool started();

    TransferFormat m_format;
    CsvWriter m_writer;
    bool m_headerWritten = false;
    int m_position = 0;
    QSet<QString> m_titles;
};

// All records at once: false when the device failed.
bool exportRecords(TransferFormat format, const QList<TransferRecord>& records, QIODevice& device);
