#include "ToolFormats.h"

#include "core/ReplaceableTexts.h"
#include "transfer/CsvMapping.h"
#include "transfer/Exporters.h"
#include "transfer/FormatDetection.h"
#include "transfer/ImdbReader.h"
#include "transfer/LetterboxdReader.h"
#include "transfer/TellicoReader.h"
#include "transfer/TransferRefusal.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A CSV file larger than this is refused before it is read whole.
constexpr qint64 kMaxCsvBytes = qint64{1024} * 1024 * 1024;

QByteArray readWhole(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw ToolInputError(formatText(Txt(TextId::ErrImportFileUnreadable), {file, input.errorString()}));
    if (input.size() > kMaxCsvBytes)
        throw ToolInputError(formatText(Txt(TextId::ErrImportFileTooLarge),
                                        {file, QString::number(kMaxCsvBytes / (1024 * 1024))}));
    return input.readAll();
}

QByteArray head(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw ToolInputError(formatText(Txt(TextId::ErrImportFileUnreadable), {file, input.errorString()}));
    return input.read(kFormatDetectionBytes);
}

} // namespace

TransferBatch readToolInput(const QString& file, std::optional<TransferFormat> format)
{
    if (!format)
        format = detectTransferFormat(QFileInfo(file).fileName(), head(file));
    if (!format)
        throw ToolInputError(QStringLiteral("%1: the format is not known; name it with --format").arg(file));
    try {
        switch (*format) {
        case TransferFormat::Imdb:
            return readImdb(readWhole(file), file);
        case TransferFormat::Letterboxd:
            return readLetterboxdFile(file);
        case TransferFormat::Tellico:
            return readTellicoFile(file);
        case TransferFormat::Csv:
            break;
        }
        return readCsvFile(readWhole(file), file);
    } catch (const TransferRefusal& refusal) {
        throw ToolInputError(refusal.message());
    }
}

bool canExportAs(TransferFormat format)
{
    return RecordExporter::canWrite(format);
}

void writeToolOutput(const QList<TransferRecord>& records, TransferFormat format, QIODevice& out)
{
    if (!canExportAs(format))
        throw ToolInputError(QStringLiteral("%1 files cannot be written").arg(transferFormatName(format)));
    if (!exportRecords(format, records, out))
        throw std::runtime_error(out.errorString().toStdString());
}
