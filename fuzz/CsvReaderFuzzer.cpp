// Drives the CSV reader, the IMDb and generic readers and the format detection with any bytes.
// Checks that rows read, written back and read again are the same rows.

#include "transfer/CsvMapping.h"
#include "transfer/CsvReader.h"
#include "transfer/CsvWriter.h"
#include "transfer/FormatDetection.h"
#include "transfer/ImdbReader.h"
#include "transfer/TransferRefusal.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

QList<QStringList> rowsOf(CsvReader& reader)
{
    QList<QStringList> rows;
    CsvRow row;
    int line = 0;
    while (reader.next(row)) {
        check(row.line > line);
        line = row.line;
        rows.append(row.cells);
    }
    check(reader.skipped().size() <= 1);
    return rows;
}

// Written without the formula guard, with commas, in UTF-8: the same header and cells come
// back. Not for UTF-16 input (a lone surrogate has no UTF-8) nor a header that would read as
// the delimiter hint line or begin with a byte order mark.
void checkRewrite(const CsvReader& reader, const QList<QStringList>& rows)
{
    const QString& first = reader.header().value(0);
    if (reader.encoding() == CsvEncoding::Utf16 || first.startsWith(u"sep=", Qt::CaseInsensitive) ||
        first.startsWith(QChar(0xFEFF)))
        return;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CsvWriter::Options options;
    options.guardFormulas = false;
    CsvWriter writer(buffer, options);
    check(writer.writeRow(reader.header()));
    for (const QStringList& cells : rows)
        check(writer.writeRow(cells));

    CsvReader again(buffer.data(), reader.source());
    check(again.header() == reader.header());
    check(rowsOf(again) == rows);
    check(again.skipped().isEmpty());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString name = QStringLiteral("fuzz.csv");
    detectTransferFormat(name, input);
    try {
        CsvReader reader(input, name);
        check(!reader.header().isEmpty());
        const QList<QStringList> rows = rowsOf(reader);
        checkRewrite(reader, rows);
    } catch (const TransferRefusal& refusal) {
        check(!refusal.message().isEmpty());
    }
    try {
        const TransferBatch batch = readCsvFile(input, name);
        for (const TransferRecord& record : batch.records)
            check(!record.title.isEmpty() && record.line > 0);
    } catch (const TransferRefusal&) {
    }
    try {
        readImdb(input, name);
    } catch (const TransferRefusal&) {
    }
    return 0;
}
