#include "DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString installedDataFolder()
{
    const QFileInfo folder(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(REELBOOK_DATA_FROM_BIN)));
    return folder.isDir() ? folder.canonicalFilePath() : QString();
}

QStringList languageFolders()
{
    QStringList folders{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Languages"))};
    const QString data = installedDataFolder();
    if (!data.isEmpty())
        folders << data + QStringLiteral("/Languages");
    return folders;
}

QString describeLanguageFolders()
{
    QStringList described;
    for (const QString& folder : languageFolders()) {
        const qsizetype files =
            QDir(folder).entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Readable).size();
        described << QStringLiteral("%1 (.ini files: %2)").arg(folder).arg(files);
    }
    return described.join(QStringLiteral(", "));
}
