#include "TransferFiles.h"

#include "CsvReader.h"
#include "FormatDetection.h"
#include "ImdbReader.h"
#include "LetterboxdReader.h"
#include "TellicoReader.h"
#include "TransferRefusal.h"
#include "ZipArchive.h"

#include "core/ReplaceableTexts.h"

#include <QFile>
#include <QFileInfo>

QByteArray readTransferFileBytes(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw TransferRefusal(formatText(Txt(TextId::ErrImportFileUnreadable), {file, input.errorString()}));
    if (input.size() > kMaxTransferCsvBytes)
        throw TransferRefusal(formatText(Txt(TextId::ErrImportFileTooLarge),
                                         {file, QString::number(kMaxTransferCsvBytes / (1024 * 1024))}));
    return input.readAll();
}

std::optional<TransferFormat> detectTransferFileFormat(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw TransferRefusal(formatText(Txt(TextId::ErrImportFileUnreadable), {file, input.errorString()}));
    return detectTransferFormat(QFileInfo(file).fileName(), input.read(kFormatDetectionBytes));
}

std::optional<QString> formatlessFileRefusal(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return formatText(Txt(TextId::ErrImportFileUnreadable), {file, input.errorString()});
    QByteArray head = input.read(kFormatDetectionBytes);
    if (ZipArchive::looksLikeZip(head))
        return std::nullopt;
    // A cut line would read as a broken one.
    if (head.size() >= kFormatDetectionBytes && head.lastIndexOf('\n') > 0)
        head.truncate(head.lastIndexOf('\n') + 1);
    try {
        const CsvReader reader(head, file);
    } catch (const TransferRefusal& refusal) {
        return refusal.message();
    }
    return std::nullopt;
}

TransferBatch readTransferFile(const QString& file, TransferFormat format,
                               const std::optional<CsvMapping>& mapping)
{
    switch (format) {
    case TransferFormat::Imdb:
        return readImdb(readTransferFileBytes(file), file);
    case TransferFormat::Letterboxd:
        return readLetterboxdFile(file);
    case TransferFormat::Tellico:
        return readTellicoFile(file);
    case TransferFormat::Csv:
        break;
    }
    return readCsvFile(readTransferFileBytes(file), file, mapping);
}
