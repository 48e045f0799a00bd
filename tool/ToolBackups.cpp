#include "ToolBackups.h"

#include "core/CatalogueError.h"

// The store's backups are not in this build: the commands are not offered.

bool toolHasBackups()
{
    return false;
}

void backUpAttachedTo(const QString&, const QString&)
{
    throw CatalogueError(QStringLiteral("backups are not available in this build"));
}

void restoreBackupAs(const QString&, const QString&)
{
    throw CatalogueError(QStringLiteral("backups are not available in this build"));
}
