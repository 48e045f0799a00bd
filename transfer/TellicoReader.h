#pragma once

#include "core/TransferRecord.h"

#include <QByteArray>
#include <QString>

// Reads a video collection of Tellico: its data file (a ZIP holding tellico.xml and the covers
// under images/) or the bare XML. One record per entry, with the entry's loan from the
// borrowers; an entry that cannot be used is skipped with its line and reason. A file that is
// neither, is not a video collection, is larger than the caps or declares or refers to XML
// entities of its own throws TransferRefusal; source names the file in messages and records.
TransferBatch readTellico(const QByteArray& bytes, const QString& source);
TransferBatch readTellicoFile(const QString& path);
