/*
 * Settles the start-up path: a stored path wins only if it names an existing file, otherwise the
 * default file is chosen and marked for creation when nothing exists under that path.
 */
#include "CatalogueChoice.h"

#include <QFileInfo>

CatalogueChoice chooseCatalogueFile(const QString& lastFile, const QString& documentsFolder)
{
    const QString defaultFile = documentsFolder + kDefaultCatalogueName;
    const bool defaultExists = QFileInfo::exists(defaultFile);
    if (lastFile == QLatin1String("0") || lastFile.isEmpty())
        return {defaultFile, !defaultExists};
    if (QFileInfo(lastFile).isFile())
        return {lastFile, false};
    if (lastFile.compare(defaultFile, Qt::CaseInsensitive) == 0)
        return {defaultFile, true};
    return {defaultFile, !defaultExists};
}
