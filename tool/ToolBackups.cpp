#include "ToolBackups.h"

#include "store/CatalogueBackup.h"
#include "store/CatalogueFile.h"

bool toolHasBackups()
{
    return true;
}

void backUpAttachedTo(const QString& catalogueFile, const QString& file)
{
    const int titles = ownTitleCount();
    DetachBase();
    backUpCatalogueTo(catalogueFile, file, titles);
}

void restoreBackupAs(const QString& backupFile, const QString& newFile)
{
    restoreBackup(backupFile, newFile);
}
