#pragma once

#include "core/TransferRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The longest physical line a file may have; a longer one refuses the whole file.
inline constexpr qsizetype kCsvMaxLineBytes = qsizetype(50) * 1024 * 1024;

enum class CsvEncoding { Utf8, Utf8Bom, Utf16, Windows1251 };

// The text of a file's bytes: UTF-8 with or without a BOM, UTF-16 with a BOM, else
// Windows-1251. The BOM is not part of the text.
QString decodeCsvText(const QByteArray& bytes, CsvEncoding* found = nullptr);

struct CsvRow {
    int line = 0; // where the row starts, from 1
    QStringList cells;
};

// Reads a CSV or TSV file row by row: the encoding and the delimiter (comma, semicolon or tab,
// by the header line) are found, RFC 4180 quoting is read (doubled quotes, line breaks inside
// quoted fields). Rows of empty cells only are passed over. The constructor refuses a file that
// is binary, has a line over kCsvMaxLineBytes or has no header naming a column, by throwing
// TransferRefusal; rows are read on demand, so a large file is never held as cells whole.
class CsvReader {
public:
    CsvReader(const QByteArray& bytes, const QString& source);

    const QString& source() const { return m_source; }
    CsvEncoding encoding() const { return m_encoding; }
    QChar delimiter() const { return m_delimiter; }
    // The header's cells, trimmed.
    const QStringList& header() const { return m_header; }
    int headerLine() const { return m_headerLine; }

    // The next row into row; false at the end. A quote left open to the end of the file ends
    // the reading: that row is in skipped(), the rows before it were given.
    bool next(CsvRow& row);
    const QList<SkippedRow>& skipped() const { return m_skipped; }

    // The column of a header name, ignoring letter case and surrounding spaces; -1 if none.
    int column(QStringView name) const;

private:
    enum class Record { Read, End, BrokenQuote };
    Record readRecord(QStringList& cells);
    void findDelimiter();

    QString m_source;
    QString m_text;
    CsvEncoding m_encoding = CsvEncoding::Utf8;
    qsizetype m_pos = 0;
    int m_line = 1;
    QChar m_delimiter = u',';
    QStringList m_header;
    int m_headerLine = 0;
    bool m_ended = false;
    QList<SkippedRow> m_skipped;
};

// A whole file read at once: for previews and small files. maxRows < 0 reads every row.
struct CsvTable {
    QStringList header;
    int headerLine = 0;
    QChar delimiter = u',';
    CsvEncoding encoding = CsvEncoding::Utf8;
    QList<CsvRow> rows;
    QList<SkippedRow> skipped;
};
CsvTable readCsvTable(const QByteArray& bytes, const QString& source, qsizetype maxRows = -1);
