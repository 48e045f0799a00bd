#pragma once

#include "core/Records.h"

#include <QList>

#include <cstdint>

// The folder tree's reads and writes; InsertFolder is with the film operations. Each runs in
// the shared transaction, commits also when an error passes and lets the error go on.

// The folders directly below `parent` (0: the top level), in the order the catalogue gives.
QList<TFolder> ReadFolderLevel(int32_t parent);
// Deletes one folder row; the copies filed in it are left without a folder.
void DeleteFolderRow(int32_t folderId);
// Files a copy into a folder; folder 0 leaves it without one.
void FileCopyInFolder(int32_t propertiesId, int32_t folderId);
