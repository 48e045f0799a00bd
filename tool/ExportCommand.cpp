#include "ToolCatalogue.h"
#include "ToolCommands.h"
#include "ToolConsole.h"
#include "ToolFormats.h"
#include "core/CatalogueError.h"
#include "store/CatalogueExport.h"

#include <QCommandLineParser>
#include <QFile>
#include <QSaveFile>

namespace {

const char kUsage[] =
    "Usage: reelbook-tool export CATALOGUE --format imdb|letterboxd|csv --output FILE\n"
    "\n"
    "Writes every own copy of the catalogue with its title's fields: imdb as an IMDb list,\n"
    "letterboxd in Letterboxd's import format, csv with every field, one row per copy.\n"
    "FILE - writes to standard output. Exits 0 when written, 2 for a bad command line, 1 when\n"
    "the catalogue cannot be read or the file cannot be written.";

int bad(const QString& message)
{
    printError(QStringLiteral("reelbook-tool export: %1").arg(message));
    printError(QStringLiteral("Try 'reelbook-tool export --help'."));
    return ExitBadInput;
}

} // namespace

int exportCommand(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("FILE"));
    parser.addOptions({help, format, output});
    if (!parser.parse(QStringList{QStringLiteral("export")} + args))
        return bad(parser.errorText());
    if (parser.isSet(help)) {
        printOut(QString::fromLatin1(kUsage));
        return ExitDone;
    }
    if (parser.positionalArguments().size() != 1)
        return bad(QStringLiteral("name one catalogue"));
    if (!parser.isSet(format) || !parser.isSet(output))
        return bad(QStringLiteral("--format and --output are needed"));
    const std::optional<TransferFormat> chosen = transferFormatNamed(parser.value(format));
    if (!chosen || !canExportAs(*chosen))
        return bad(QStringLiteral("export writes imdb, letterboxd or csv"));
    const QString catalogueFile = parser.positionalArguments().first();
    if (!attachToolCatalogue(catalogueFile))
        return ExitFailed;

    QList<TransferRecord> records;
    try {
        records = exportCatalogue();
    } catch (const CatalogueError& error) {
        printError(QStringLiteral("%1: %2").arg(catalogueFile, error.message()));
        return ExitFailed;
    }
    const QString target = parser.value(output);
    try {
        if (target == u"-") {
            QFile out;
            if (!out.open(stdout, QIODevice::WriteOnly))
                throw std::runtime_error("standard output cannot be written");
            writeToolOutput(records, *chosen, out);
            out.flush();
        } else {
            // Under a temporary name until complete: a failed export leaves no partial file.
            QSaveFile out(target);
            if (!out.open(QIODevice::WriteOnly))
                throw std::runtime_error(out.errorString().toStdString());
            writeToolOutput(records, *chosen, out);
            if (!out.commit())
                throw std::runtime_error(out.errorString().toStdString());
        }
    } catch (const ToolInputError& error) {
        printError(error.message());
        return ExitBadInput;
    } catch (const std::runtime_error& error) {
        printError(QStringLiteral("%1: %2").arg(target, QString::fromStdString(error.what())));
        return ExitFailed;
    }
    return ExitDone;
}
