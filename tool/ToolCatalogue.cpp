#include "ToolCatalogue.h"

#include "ToolConsole.h"
#include "core/CatalogueError.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueCheck.h"
#include "store/CatalogueFile.h"

#include <QFileInfo>

bool attachToolCatalogue(const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile()) {
        printError(QStringLiteral("%1: no such catalogue file").arg(file));
        return false;
    }
    try {
        AttachBase(info.absoluteFilePath());
        CheckCatalogueAtOpening();
    } catch (const CatalogueError& error) {
        const QString engineText = error.detail().isEmpty() ? error.message() : error.detail();
        if (isCatalogueInUseMessage(engineText) || isCatalogueInUseMessage(error.message()))
            printError(formatTxt(TextId::ErrImportInUse, file));
        else
            printError(QStringLiteral("%1: %2").arg(file, error.message()));
        return false;
    }
    return true;
}
