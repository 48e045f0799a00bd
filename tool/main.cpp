#include "ToolBackups.h"
#include "ToolCommands.h"
#include "ToolConsole.h"
#include "store/CatalogueDatabase.h"
#include "store/EngineEnvironment.h"

#include <QCoreApplication>

namespace {

QString usage()
{
    QString text = QStringLiteral(
        "Usage: reelbook-tool COMMAND [ARGUMENTS]\n"
        "\n"
        "  import FILE... --into CATALOGUE   import films from IMDb, Letterboxd, Tellico or CSV files\n"
        "  export CATALOGUE --format F --output FILE   write the catalogue's films to a file\n"
        "  check CATALOGUE                   read the catalogue through and tell whether it is whole\n");
    if (toolHasBackups())
        text +=
            QStringLiteral("  backup CATALOGUE FILE             write a consistent copy of the catalogue\n"
                           "  restore FILE CATALOGUE            make a new catalogue from a backup\n");
    text += QStringLiteral("\n'reelbook-tool COMMAND --help' tells more of each.");
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tallowmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Reelbook"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == u"--help" || args.first() == u"help") {
        (args.isEmpty() ? printError(usage()) : printOut(usage()));
        return args.isEmpty() ? ExitBadInput : ExitDone;
    }
    const QString command = args.takeFirst();
    prepareEngineEnvironment();
    CatalogueScope catalogueObjects;
    if (command == u"import")
        return importCommand(args);
    if (command == u"export")
        return exportCommand(args);
    if (command == u"check")
        return checkCommand(args);
    if (toolHasBackups() && command == u"backup")
        return backupCommand(args);
    if (toolHasBackups() && command == u"restore")
        return restoreCommand(args);
    printError(QStringLiteral("reelbook-tool: unknown command '%1'\n\n%2").arg(command, usage()));
    return ExitBadInput;
}
