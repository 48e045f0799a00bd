#pragma once

#include <QStringList>

// The commands of reelbook-tool. Each takes the words after its name and returns the exit
// code; `--help` prints its usage.

// What an exit code tells.
enum ToolExit : int {
    ExitDone = 0,
    ExitFailed = 1,   // the catalogue cannot be opened or written, is in use, is damaged
    ExitBadInput = 2, // an input cannot be read or its format is unknown; a bad command line
};

int importCommand(const QStringList& args);
int exportCommand(const QStringList& args);
int checkCommand(const QStringList& args);
// Offered when the build has backups (ToolBackups.h).
int backupCommand(const QStringList& args);
int restoreCommand(const QStringList& args);
