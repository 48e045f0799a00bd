#pragma once

#include "core/CatalogueError.h"

#include <QString>

#include <ibase.h>

// The engine's messages for a failed call, joined as the driver joins them.
QString engineStatusText(const ISC_STATUS* status);

// The engine's failures that the program tells in plain words.
enum class EngineFailure {
    Other,
    Truncation,   // a value longer than its column
    NotCatalogue, // the file is no database, or one of another on-disk structure
    DiskFull,
    InUse,        // another program has the file open
    AccessDenied, // the file or its folder may not be read or written
    Damaged,      // a page of the file cannot be read as what it should be
};

// Which of them an engine message tells, from the engine's own message table and the system's
// error texts.
EngineFailure engineFailureOf(const QString& engineText);

// The error to raise for an engine message: a known failure in plain words of the language in
// use, the engine's text kept for the log; any other with the engine's text as its message.
CatalogueError engineError(const QString& engineText);
