#pragma once

#include <QString>

// What the backup and restore commands need of the store's backups.

// Whether this build has them; the two commands are offered only then.
bool toolHasBackups();
// Writes a consistent copy of the catalogue file, attached, to `file`, which must not exist;
// leaves the catalogue detached. Raises CatalogueError.
void backUpAttachedTo(const QString& catalogueFile, const QString& file);
// Makes `newFile`, which must not exist, from the backup. Raises CatalogueError.
void restoreBackupAs(const QString& backupFile, const QString& newFile);
