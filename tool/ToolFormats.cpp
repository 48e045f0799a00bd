#include "ToolFormats.h"

#include "transfer/Exporters.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferRefusal.h"

TransferBatch readToolInput(const QString& file, std::optional<TransferFormat> format)
{
    try {
        if (!format)
            format = detectTransferFileFormat(file);
        if (!format) {
            if (const std::optional<QString> refusal = formatlessFileRefusal(file))
                throw ToolInputError(*refusal);
            throw ToolInputError(
                QStringLiteral("%1: the format is not known; name it with --format").arg(file));
        }
        return readTransferFile(file, *format);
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
