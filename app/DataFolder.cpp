#include "DataFolder.h"

#include "lang/LanguageList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString installedDataFolder()
{
    const QFileInfo folder(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(REELBOOK_DATA_FROM_BIN)));
    // The canonical form resolves links and ".." parts, and carries no trailing slash.
    return folder.isDir() ? folder.canonicalFilePath() : QString();
}

QString describeLanguageFolders()
{
    QStringList described;
    for (const QString& folder : searchedLanguageFolders()) {
        const qsizetype files =
            QDir(folder).entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Readable).size();
        described << QStringLiteral("%1 (.ini files: %2)").arg(folder).arg(files);
    }
    return described.join(QStringLiteral(", "));
}
