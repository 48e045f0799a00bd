#include "ToolCommands.h"

// Built when the store has no backups: the two commands are not offered.

bool toolHasBackups()
{
    return false;
}

int backupCommand(const QStringList&)
{
    return ExitBadInput;
}

int restoreCommand(const QStringList&)
{
    return ExitBadInput;
}
