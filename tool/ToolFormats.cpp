#include "ToolFormats.h"

#include <QFile>

// The readers and writers of the transfer library are not in this build yet: every format is
// refused in plain words until they are.

TransferBatch readToolInput(const QString& file, std::optional<TransferFormat> format)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw ToolInputError(QStringLiteral("%1: %2").arg(file, input.errorString()));
    throw ToolInputError(QStringLiteral("%1: reading %2 files is not available in this build")
                             .arg(file, format ? transferFormatName(*format) : QStringLiteral("these")));
}

bool canExportAs(TransferFormat format)
{
    return format == TransferFormat::Imdb || format == TransferFormat::Letterboxd ||
           format == TransferFormat::Csv;
}

void writeToolOutput(const QList<TransferRecord>&, TransferFormat format, QIODevice&)
{
    throw ToolInputError(
        QStringLiteral("writing %1 files is not available in this build").arg(transferFormatName(format)));
}
