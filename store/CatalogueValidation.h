#pragma once

#include <QString>
#include <QStringList>

// The engine's own validation of a catalogue file's pages, records and indexes, run through
// its services interface while the file may stay attached. Returns the lines of the engine's
// report that tell of errors; empty when it found none. Raises CatalogueError when the
// validation cannot be run.
QStringList validateCatalogueFile(const QString& file);
