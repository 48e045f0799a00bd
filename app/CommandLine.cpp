#include "CommandLine.h"

#include <QFileInfo>
#include <QUrl>

QString catalogueFromArguments(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        QString path = argument;
        if (argument.contains(QLatin1String("://"))) {
            // Only a file: URL names a file; a link elsewhere is no catalogue to open.
            const QUrl url(argument);
            if (!url.isLocalFile())
                continue;
            path = url.toLocalFile();
        }
        return QFileInfo(path).absoluteFilePath();
    }
    return {};
}
