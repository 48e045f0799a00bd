#include "ToolCatalogue.h"
#include "ToolCommands.h"
#include "ToolConsole.h"
#include "core/CatalogueError.h"
#include "store/CatalogueCheck.h"
#include "store/CatalogueValidation.h"

#include <QFileInfo>

namespace {

const char kUsage[] =
    "Usage: reelbook-tool check CATALOGUE\n"
    "\n"
    "Reads the whole catalogue through: every object of its schema, every row of its tables,\n"
    "then has the engine validate its pages, records and indexes.\n"
    "Exits 0 when it is whole, 1 with what was found when not.";

} // namespace

int checkCommand(const QStringList& args)
{
    if (args.contains(QStringLiteral("--help"))) {
        printOut(QString::fromLatin1(kUsage));
        return ExitDone;
    }
    if (args.size() != 1 || args.first().startsWith(u'-')) {
        printError(QStringLiteral("reelbook-tool check: name one catalogue"));
        return ExitBadInput;
    }
    const QString file = args.first();
    if (!attachToolCatalogue(file))
        return ExitFailed;
    try {
        ReadCatalogueThrough();
        const QStringList errors = validateCatalogueFile(QFileInfo(file).absoluteFilePath());
        if (!errors.isEmpty()) {
            printError(QStringLiteral("%1: the catalogue is not whole:").arg(file));
            for (const QString& line : errors)
                printError(line);
            return ExitFailed;
        }
    } catch (const CatalogueError& error) {
        printError(QStringLiteral("%1: the catalogue is not whole: %2").arg(file, error.message()));
        if (!error.detail().isEmpty())
            printError(error.detail());
        return ExitFailed;
    }
    printOut(QStringLiteral("%1: the catalogue is whole").arg(file));
    return ExitDone;
}
