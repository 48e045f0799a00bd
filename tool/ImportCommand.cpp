#include "ToolCatalogue.h"
#include "ToolCommands.h"
#include "ToolConsole.h"
#include "ToolFormats.h"
#include "core/CatalogueError.h"
#include "core/CodeTables.h"
#include "store/CatalogueImport.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

const char kUsage[] =
    "Usage: reelbook-tool import FILE... --into CATALOGUE [--format auto|imdb|letterboxd|tellico|csv]\n"
    "                     [--folder NAME] [--medium CODE] [--matches skip|fill|copy] [--dry-run]\n"
    "\n"
    "Imports the films of the files into the catalogue, all of them or none. Each new copy goes\n"
    "to the folder given (made when missing), by default to a folder named after its file.\n"
    "A film that matches a title of the catalogue (by its IMDb number, else by its name and\n"
    "year) is left alone (skip, the default), fills the title's empty fields (fill) or adds\n"
    "another copy (copy). --medium gives the medium of new copies whose file names none, as\n"
    "its number or its name. --dry-run tells what would happen and writes nothing.\n"
    "\n"
    "Prints \"added N, matched M, skipped K\"; each skipped row goes to standard error as\n"
    "FILE:LINE: reason. Exits 0 when imported, 2 when an input cannot be read or its format is\n"
    "unknown, 1 for other failures (nothing is written then).";

std::optional<ImportMatches> matchesNamed(const QString& name)
{
    if (name == u"skip")
        return ImportMatches::Skip;
    if (name == u"fill")
        return ImportMatches::Fill;
    if (name == u"copy")
        return ImportMatches::Copy;
    return std::nullopt;
}

// A film type by its number or its name, in any letter case.
std::optional<int16_t> mediumNamed(const QString& text)
{
    const QStringList& types = codeTable(CodeTableId::FilmType);
    bool number = false;
    const int index = text.toInt(&number);
    if (number)
        return index >= 0 && index < types.size() ? std::optional<int16_t>(static_cast<int16_t>(index))
                                                  : std::nullopt;
    for (qsizetype i = 0; i < types.size(); ++i)
        if (types[i].compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return static_cast<int16_t>(i);
    return std::nullopt;
}

void printSkipped(const QList<SkippedRow>& skipped)
{
    for (const SkippedRow& row : skipped)
        printError(QStringLiteral("%1:%2: %3").arg(row.source).arg(row.line).arg(row.reason));
}

int bad(const QString& message)
{
    printError(QStringLiteral("reelbook-tool import: %1").arg(message));
    printError(QStringLiteral("Try 'reelbook-tool import --help'."));
    return ExitBadInput;
}

} // namespace

int importCommand(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption into(QStringLiteral("into"), QString(), QStringLiteral("CATALOGUE"));
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"),
                                    QStringLiteral("auto"));
    const QCommandLineOption folder(QStringLiteral("folder"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption medium(QStringLiteral("medium"), QString(), QStringLiteral("CODE"));
    const QCommandLineOption matches(QStringLiteral("matches"), QString(), QStringLiteral("MODE"),
                                     QStringLiteral("skip"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"));
    parser.addOptions({help, into, format, folder, medium, matches, dryRun});
    if (!parser.parse(QStringList{QStringLiteral("import")} + args))
        return bad(parser.errorText());
    if (parser.isSet(help)) {
        printOut(QString::fromLatin1(kUsage));
        return ExitDone;
    }
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return bad(QStringLiteral("no file to import"));
    if (!parser.isSet(into))
        return bad(QStringLiteral("--into CATALOGUE is missing"));
    std::optional<TransferFormat> chosen;
    if (parser.value(format) != u"auto") {
        chosen = transferFormatNamed(parser.value(format));
        if (!chosen)
            return bad(QStringLiteral("unknown format '%1'").arg(parser.value(format)));
    }
    ImportOptions options;
    const std::optional<ImportMatches> mode = matchesNamed(parser.value(matches));
    if (!mode)
        return bad(QStringLiteral("--matches takes skip, fill or copy"));
    if (parser.isSet(medium)) {
        options.medium = mediumNamed(parser.value(medium));
        if (!options.medium)
            return bad(QStringLiteral("unknown medium '%1'").arg(parser.value(medium)));
    }
    if (parser.isSet(folder))
        options.folder = parser.value(folder).split(u'/', Qt::SkipEmptyParts);

    // Every input is read before the catalogue is opened: an input that cannot be read leaves
    // the catalogue untouched.
    TransferBatch all;
    for (const QString& file : files) {
        TransferBatch batch;
        try {
            batch = readToolInput(file, chosen);
        } catch (const ToolInputError& error) {
            printError(error.message());
            return ExitBadInput;
        }
        if (!parser.isSet(folder)) {
            const QString named = QFileInfo(file).completeBaseName();
            for (TransferRecord& record : batch.records)
                record.folderPath.prepend(named);
        }
        all.records += std::move(batch.records);
        all.skipped += std::move(batch.skipped);
    }

    if (!attachToolCatalogue(parser.value(into)))
        return ExitFailed;
    try {
        const ImportPlan plan = planImport(std::move(all), *mode);
        printSkipped(plan.skipped);
        if (parser.isSet(dryRun)) {
            printOut(QStringLiteral("would add %1, match %2, skip %3")
                         .arg(plan.added())
                         .arg(plan.matched())
                         .arg(plan.skippedCount()));
            return ExitDone;
        }
        CatalogueImport import(plan, options);
        while (!import.atEnd()) {
            const int done = import.step(2000);
            showProgress(QStringLiteral("importing"), done, import.total());
        }
        const ImportSummary summary = import.finish();
        endProgress();
        printOut(QStringLiteral("added %1, matched %2, skipped %3")
                     .arg(summary.added)
                     .arg(summary.matched)
                     .arg(summary.skipped));
    } catch (const CatalogueError& error) {
        printError(QStringLiteral("%1: %2").arg(parser.value(into), error.message()));
        printError(QStringLiteral("Nothing was imported."));
        return ExitFailed;
    }
    return ExitDone;
}
