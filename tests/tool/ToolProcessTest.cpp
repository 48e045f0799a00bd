// reelbook-tool run as a process: its exit codes and output lines, a catalogue another
// process has open refused untouched, a catalogue of the seed alone brought up to date.
#include "core/ReplaceableTexts.h"
#include "store/CatalogueFile.h"
#include "store/CatalogueSchema.h"
#include "store/CatalogueSeeds.h"
#include "store/CatalogueSteps.h"
#include "store/StoredVariables.h"
#include "tests/support/CatalogueFiles.h"
#include "tests/support/CatalogueFixture.h"

#include <QFile>
#include <QProcess>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class ToolProcessTest : public CatalogueFixture {
protected:
    ToolRun tool(const QStringList& args)
    {
        QProcess process;
        process.start(QStringLiteral(REELBOOK_TOOL), args);
        EXPECT_TRUE(process.waitForFinished(60000)) << args.join(u' ').toStdString();
        ToolRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QByteArray bytesOf(const QString& file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(ToolProcessTest, EachCommandHasItsHelpAndABadCommandLineExitsTwo)
{
    for (const char* command : {"import", "export", "check"}) {
        const ToolRun help = tool({QString::fromLatin1(command), u"--help"_qs});
        EXPECT_EQ(help.exitCode, 0) << command;
        EXPECT_TRUE(help.out.startsWith(u"Usage: reelbook-tool %1"_qs.arg(QLatin1String(command))))
            << help.out.toStdString();
    }
    struct Case {
        QStringList args;
        const char* says;
    };
    const QList<Case> cases{
        {{}, "Usage: reelbook-tool COMMAND"},
        {{u"frobnicate"_qs}, "unknown command 'frobnicate'"},
        {{u"import"_qs, u"--into"_qs, u"x.cgdb"_qs}, "no file to import"},
        {{u"import"_qs, u"a.csv"_qs}, "--into CATALOGUE is missing"},
        {{u"import"_qs, u"a.csv"_qs, u"--into"_qs, u"x.cgdb"_qs, u"--format"_qs, u"xls"_qs},
         "unknown format 'xls'"},
        {{u"import"_qs, u"a.csv"_qs, u"--into"_qs, u"x.cgdb"_qs, u"--matches"_qs, u"merge"_qs},
         "skip, fill or copy"},
        {{u"import"_qs, u"a.csv"_qs, u"--into"_qs, u"x.cgdb"_qs, u"--medium"_qs, u"99"_qs},
         "unknown medium '99'"},
        {{u"export"_qs, u"x.cgdb"_qs, u"--format"_qs, u"tellico"_qs, u"--output"_qs, u"-"_qs},
         "imdb, letterboxd or csv"},
        {{u"check"_qs}, "name one catalogue"},
    };
    for (const Case& c : cases) {
        const ToolRun run = tool(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.says))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST_F(ToolProcessTest, AnInputThatCannotBeReadExitsTwoAndACatalogueThatCannotBeOpenedOne)
{
    const QString file = newCatalogue();
    DetachBase();
    const QByteArray before = bytesOf(file);

    const ToolRun missing = tool({u"import"_qs, path(u"none.csv"_qs), u"--into"_qs, file});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains(path(u"none.csv"_qs))) << missing.err.toStdString();
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_EQ(bytesOf(file), before);

    const ToolRun noCatalogue = tool({u"check"_qs, path(u"none.cgdb"_qs)});
    EXPECT_EQ(noCatalogue.exitCode, 1);
    EXPECT_EQ(noCatalogue.err.trimmed(), u"%1: no such catalogue file"_qs.arg(path(u"none.cgdb"_qs)));

    writeFile(path(u"junk.cgdb"_qs), QByteArray(64 * 1024, 'j'));
    const ToolRun junk = tool({u"check"_qs, path(u"junk.cgdb"_qs)});
    EXPECT_EQ(junk.exitCode, 1);
    EXPECT_TRUE(junk.err.startsWith(path(u"junk.cgdb"_qs) + u": "_qs)) << junk.err.toStdString();
}

TEST_F(ToolProcessTest, CheckTellsAWholeCatalogueFromADamagedOne)
{
    const QString file = newCatalogue();
    fillWithFilms(3000);
    DetachBase();
    const ToolRun whole = tool({u"check"_qs, file});
    EXPECT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    EXPECT_EQ(whole.out.trimmed(), u"%1: the catalogue is whole"_qs.arg(file));

    ASSERT_GT(overwriteDataPages(file), 0);
    const ToolRun damaged = tool({u"check"_qs, file});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_TRUE(damaged.out.isEmpty());
    EXPECT_TRUE(damaged.err.contains(u"the catalogue is not whole"_qs)) << damaged.err.toStdString();
}

TEST_F(ToolProcessTest, ACatalogueAnotherProcessHasOpenIsRefusedUntouched)
{
    const QString file = newCatalogue();
    addFilm(u"Stalker"_qs);
    // This process holds it attached, as the program would.
    for (const QStringList& args : QList<QStringList>{
             {u"check"_qs, file},
             {u"export"_qs, file, u"--format"_qs, u"csv"_qs, u"--output"_qs, path(u"out.csv"_qs)}}) {
        const ToolRun run = tool(args);
        EXPECT_EQ(run.exitCode, 1) << args.first().toStdString();
        EXPECT_EQ(run.err.trimmed(), formatTxt(TextId::ErrImportInUse, file)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(u"Reelbook"_qs));
    }
    EXPECT_FALSE(QFile::exists(path(u"out.csv"_qs)));
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 1);
}

TEST_F(ToolProcessTest, ACatalogueOfTheSeedAloneIsBroughtUpToDateBeforeItIsWritten)
{
    const QString file = path(u"seed-only.cgdb"_qs);
    makeUnfinishedCatalogue(file, static_cast<int>(catalogueSchema().size()));
    SetVar(u"basever"_qs, u"1"_qs);
    SaveFriend(0, u"self"_qs);
    InsertArchive(0, u"None"_qs, u"https://reelbook.example.org/"_qs);
    InsertArchive(1, u"IMDb"_qs, u"https://www.imdb.com/"_qs);
    ASSERT_EQ(GetVarInt(kSchemaStepName), 0);
    DetachBase();

    const ToolRun run = tool({u"check"_qs, file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const int latest = latestCatalogueStep();
    // Attached here without taking any step itself.
    ScopedCatalogueSteps none({});
    AttachBase(file);
    EXPECT_EQ(GetVarInt(kSchemaStepName), latest);
    EXPECT_EQ(
        scalar(u"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'TITLE_DETAILS'"_qs).toInt(),
        1);
}
