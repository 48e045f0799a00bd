#include "ToolBackups.h"
#include "ToolCatalogue.h"
#include "ToolCommands.h"
#include "ToolConsole.h"
#include "core/CatalogueError.h"

#include <QFileInfo>

namespace {

const char kBackupUsage[] =
    "Usage: reelbook-tool backup CATALOGUE FILE\n"
    "\n"
    "Writes a consistent copy of the catalogue to FILE, which must not exist. Exits 0 when\n"
    "written, 2 for a bad command line, 1 when the catalogue cannot be read or FILE written.";

const char kRestoreUsage[] =
    "Usage: reelbook-tool restore FILE CATALOGUE\n"
    "\n"
    "Makes the new catalogue CATALOGUE from the backup FILE; an existing file is never\n"
    "overwritten. Exits 0 when restored, 2 for a bad command line, 1 when it fails.";

bool twoNames(const QStringList& args, const char* command)
{
    if (args.size() == 2 && !args[0].startsWith(u'-') && !args[1].startsWith(u'-'))
        return true;
    printError(QStringLiteral("reelbook-tool %1: name two files; see 'reelbook-tool %1 --help'")
                   .arg(QLatin1String(command)));
    return false;
}

} // namespace

int backupCommand(const QStringList& args)
{
    if (args.contains(QStringLiteral("--help"))) {
        printOut(QString::fromLatin1(kBackupUsage));
        return ExitDone;
    }
    if (!twoNames(args, "backup"))
        return ExitBadInput;
    const QString source = QFileInfo(args[0]).absoluteFilePath();
    if (QFileInfo::exists(args[1])) {
        printError(QStringLiteral("%1: the file exists; a backup never overwrites one").arg(args[1]));
        return ExitFailed;
    }
    // Attached first: a catalogue the program has open is refused, and the count is read.
    if (!attachToolCatalogue(source))
        return ExitFailed;
    try {
        backUpAttachedTo(source, args[1]);
    } catch (const CatalogueError& error) {
        printError(QStringLiteral("%1: %2").arg(args[1], error.message()));
        return ExitFailed;
    }
    printOut(QStringLiteral("backed up %1 to %2").arg(args[0], args[1]));
    return ExitDone;
}

int restoreCommand(const QStringList& args)
{
    if (args.contains(QStringLiteral("--help"))) {
        printOut(QString::fromLatin1(kRestoreUsage));
        return ExitDone;
    }
    if (!twoNames(args, "restore"))
        return ExitBadInput;
    if (QFileInfo::exists(args[1])) {
        printError(QStringLiteral("%1: the file exists; restore never overwrites one").arg(args[1]));
        return ExitFailed;
    }
    try {
        restoreBackupAs(args[0], args[1]);
    } catch (const CatalogueError& error) {
        printError(QStringLiteral("%1: %2").arg(args[0], error.message()));
        return ExitFailed;
    }
    printOut(QStringLiteral("restored %1 as %2").arg(args[0], args[1]));
    return ExitDone;
}
