// reelbook-tool run as a process: its exit codes and output lines, a catalogue another
// process has open refused untouched, a catalogue of the seed alone brought up to date.
#include "ToolRunner.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueFile.h"
#include "store/CatalogueSchema.h"
#include "store/CatalogueSeeds.h"
#include "store/CatalogueSteps.h"
#include "store/StoredVariables.h"
#include "tests/support/CatalogueFiles.h"
#include "tests/support/CatalogueFixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class ToolProcessTest : public CatalogueFixture {
protected:
    ToolRun tool(const QStringList& args) { return runTool(path(u"tool-config"_qs), args); }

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
    for (const char* command : {"import", "export", "check", "backup", "restore"}) {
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

namespace {

const QByteArray kRatings =
    "Const,Your Rating,Date Rated,Title,Original Title,URL,Title Type,IMDb Rating,Runtime (mins),Year,Genres,"
    "Num Votes,Release Date,Directors\n"
    "tt0079944,9,2024-01-02,Stalker,\xd0\xa1\xd1\x82\xd0\xb0\xd0\xbb\xd0\xba\xd0\xb5\xd1\x80,"
    "https://www.imdb.com/title/tt0079944/,Movie,8.1,162,1979,\"Drama, Sci-Fi\",150000,1979-05-25,"
    "Andrei Tarkovsky\n"
    "tt0069293,11,2024-01-03,Solaris,,,Movie,8.0,167,1972,\"Drama, Mystery\",90000,1972-03-20,Andrei "
    "Tarkovsky\n"
    "tt0000001,8,2024-01-03,,,,Movie,8.0,90,1972,Drama,90000,1972-03-20,\n"
    "tt0069293,8,2024-01-03,Solaris,,,Movie,8.0,167,1972,\"Drama, Mystery\",90000,1972-03-20,Andrei "
    "Tarkovsky\n";

} // namespace

TEST_F(ToolProcessTest, ImportPrintsItsSummaryAndTheSkippedRowsAndADryRunWritesNothing)
{
    const QString file = newCatalogue();
    DetachBase();
    const QString ratings = path(u"ratings.csv"_qs);
    writeFile(ratings, kRatings);

    const ToolRun dry = tool({u"import"_qs, ratings, u"--into"_qs, file, u"--dry-run"_qs});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    EXPECT_EQ(dry.out, u"would add 2, match 0, skip 2\n"_qs);
    AttachBase(file);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 0);
    EXPECT_EQ(scalar(u"select count(*) from FOLDERS_BASE"_qs).toInt(), 0);
    DetachBase();

    const ToolRun run = tool({u"import"_qs, ratings, u"--into"_qs, file, u"--medium"_qs, u"2"_qs});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, u"added 2, matched 0, skipped 2\n"_qs);
    const QStringList errors = run.err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(errors.size(), 2) << run.err.toStdString();
    EXPECT_TRUE(errors[0].startsWith(ratings + u":3: "_qs)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(u"11"_qs));
    EXPECT_TRUE(errors[1].startsWith(ratings + u":4: "_qs)) << errors[1].toStdString();

    AttachBase(file);
    EXPECT_EQ(
        rows(u"select f.NAME_U, f.ID_IN_ARCHIV, f.FILM_RATING, p.FILM_TYPE, b.FOLDER_NAME_U from ALL_FILMS f "
             "join FILM_PROPERTIES p on p.ALL_FILMS_ID = f.ID join FOLDERS_BASE b on b.FOLDER_ID = "
             "p.FOLDER_BASE_ID order by f.ID"_qs),
        (QList<QVariantList>{{u"Stalker"_qs, 79944, 9, 2, u"ratings"_qs},
                             {u"Solaris"_qs, 69293, 8, 2, u"ratings"_qs}}));
    DetachBase();

    // Again: every title matches and is left alone.
    const ToolRun again = tool({u"import"_qs, ratings, u"--into"_qs, file});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, u"added 0, matched 2, skipped 2\n"_qs);
}

TEST_F(ToolProcessTest, AnUnreadableInputOrACatalogueInUseWritesNothing)
{
    const QString file = newCatalogue();
    addFilm(u"Stalker"_qs);
    DetachBase();
    const QByteArray before = bytesOf(file);
    const QString ratings = path(u"ratings.csv"_qs);
    writeFile(ratings, kRatings);
    const QString binary = path(u"image.csv"_qs);
    writeFile(binary, QByteArrayLiteral("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10") + QByteArray(4000, '\0'));

    // One good input and one that is no CSV: nothing of either is taken.
    const ToolRun bad = tool({u"import"_qs, ratings, binary, u"--into"_qs, file, u"--format"_qs, u"csv"_qs});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_TRUE(bad.err.contains(binary)) << bad.err.toStdString();
    const ToolRun unknown = tool({u"import"_qs, binary, u"--into"_qs, file});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(bytesOf(file), before);

    AttachBase(file);
    const ToolRun inUse = tool({u"import"_qs, ratings, u"--into"_qs, file});
    EXPECT_EQ(inUse.exitCode, 1);
    EXPECT_TRUE(inUse.out.isEmpty());
    EXPECT_EQ(inUse.err.trimmed(), formatTxt(TextId::ErrImportInUse, file));
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 1);
}

TEST_F(ToolProcessTest, AnExportImportedIntoAnEmptyCatalogueGivesBackWhatTheFormatCarries)
{
    const QString first = newCatalogue(u"first.cgdb"_qs);
    DetachBase();
    const QString ratings = path(u"ratings.csv"_qs);
    writeFile(ratings, kRatings);
    ASSERT_EQ(tool({u"import"_qs, ratings, u"--into"_qs, first, u"--folder"_qs, u"Shelf/IMDb"_qs}).exitCode,
              0);
    AttachBase(first);
    addFilm(u"Без ссылки"_qs);
    execSql(u"update FILM_PROPERTIES set TAKE_FRIEND_NAME_U = 'Ann', TAKE_DATE = '2026-03-01' "
            "where PROPERTIES_ID = (select min(PROPERTIES_ID) from FILM_PROPERTIES)"_qs);
    DetachBase();

    // What each format carries of a title beside its name, link, rating, year and directors.
    const QList<QPair<const char*, QString>> formats{
        {"csv", u"d.RUNTIME_MIN, (select list(n.NAME_U, '|') from TITLE_NAMES t join DETAIL_NAMES n on "
                "n.ID = t.NAME_ID where t.ALL_FILMS_ID = f.ID)"_qs},
        {"imdb", u"d.RUNTIME_MIN, (select list(n.NAME_U, '|') from TITLE_NAMES t join DETAIL_NAMES n on "
                 "n.ID = t.NAME_ID where t.ALL_FILMS_ID = f.ID)"_qs},
        {"letterboxd", u"(select list(n.NAME_U, '|') from TITLE_NAMES t join DETAIL_NAMES n on "
                       "n.ID = t.NAME_ID where t.ALL_FILMS_ID = f.ID and t.NAME_ROLE = 1)"_qs},
    };
    for (const auto& [format, carried] : formats) {
        SCOPED_TRACE(format);
        const QString name = QString::fromLatin1(format);
        const QString exported = path(u"export.%1.csv"_qs.arg(name));
        const ToolRun out = tool({u"export"_qs, first, u"--format"_qs, name, u"--output"_qs, exported});
        ASSERT_EQ(out.exitCode, 0) << format << out.err.toStdString();
        const QString second = path(u"second-%1.cgdb"_qs.arg(name));
        ASSERT_TRUE(QFile::copy(first, second));
        AttachBase(second);
        execSql(u"delete from FILM_PROPERTIES"_qs);
        execSql(u"delete from ALL_FILMS"_qs);
        execSql(u"delete from FOLDERS_BASE"_qs);
        DetachBase();
        const ToolRun in = tool(
            {u"import"_qs, exported, u"--into"_qs, second, u"--folder"_qs, u"/"_qs, u"--format"_qs, name});
        ASSERT_EQ(in.exitCode, 0) << format << in.err.toStdString();
        EXPECT_EQ(in.out, u"added 3, matched 0, skipped 0\n"_qs) << format;

        const QString titles =
            u"select f.NAME_U, f.ID_IN_ARCHIV, f.FILM_RATING, d.PROD_YEAR, %1 from ALL_FILMS f "
            "left join TITLE_DETAILS d on d.ALL_FILMS_ID = f.ID order by f.NAME_U"_qs.arg(carried);
        AttachBase(first);
        const QList<QVariantList> expected = rows(titles);
        const QList<QVariantList> expectedCopies =
            rows(u"select f.NAME_U, p.FILM_TYPE, p.DEVICE_COUNT, p.TAKE_FRIEND_NAME_U, b.FOLDER_NAME_U from "
                 "FILM_PROPERTIES p join ALL_FILMS f on f.ID = p.ALL_FILMS_ID left join FOLDERS_BASE b on "
                 "b.FOLDER_ID = p.FOLDER_BASE_ID order by f.NAME_U"_qs);
        DetachBase();
        AttachBase(second);
        EXPECT_EQ(rows(titles), expected) << format;
        if (name == u"csv") {
            EXPECT_EQ(
                rows(u"select f.NAME_U, p.FILM_TYPE, p.DEVICE_COUNT, p.TAKE_FRIEND_NAME_U, b.FOLDER_NAME_U "
                     "from FILM_PROPERTIES p join ALL_FILMS f on f.ID = p.ALL_FILMS_ID left join "
                     "FOLDERS_BASE b on b.FOLDER_ID = p.FOLDER_BASE_ID order by f.NAME_U"_qs),
                expectedCopies);
        }
        DetachBase();
    }
}

TEST_F(ToolProcessTest, BackupAndRestoreMakeNewFilesOnlyAndTheRestoredOneHoldsTheFilms)
{
    const QString file = newCatalogue();
    addFilm(u"Stalker"_qs);
    DetachBase();
    const QString backup = path(u"stalker-backup.cgdb"_qs);

    const ToolRun made = tool({u"backup"_qs, file, backup});
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    // Never over a file, either way.
    const QByteArray backupBytes = bytesOf(backup);
    EXPECT_EQ(tool({u"backup"_qs, file, backup}).exitCode, 1);
    EXPECT_EQ(bytesOf(backup), backupBytes);
    EXPECT_EQ(tool({u"restore"_qs, backup, file}).exitCode, 1);
    AttachBase(file);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 1);
    DetachBase();

    const QString restored = path(u"restored.cgdb"_qs);
    const ToolRun back = tool({u"restore"_qs, backup, restored});
    EXPECT_EQ(back.exitCode, 0) << back.err.toStdString();
    AttachBase(restored);
    EXPECT_EQ(scalar(u"select NAME_U from ALL_FILMS"_qs).toString(), u"Stalker"_qs);
    DetachBase();
    EXPECT_EQ(tool({u"restore"_qs, path(u"none.cgdb"_qs), path(u"other.cgdb"_qs)}).exitCode, 1);
    EXPECT_FALSE(QFile::exists(path(u"other.cgdb"_qs)));
}

// The reasons come in the language the program is set to, as its own boxes do.
TEST_F(ToolProcessTest, SkippedRowsAreToldInTheLanguageTheProgramUses)
{
    const QString file = newCatalogue();
    DetachBase();
    const QString ratings = path(u"ratings.csv"_qs);
    writeFile(ratings, kRatings);
    const QString config = path(u"config"_qs);
    struct Case {
        const char* langFile;
        QString says;
    };
    for (const Case& c : {Case{"English.ini", u"The row has no title."_qs},
                          Case{"Russian.ini", u"В строке нет названия фильма."_qs}}) {
        QSettings settings(config + u"/Tallowmere/Reelbook.conf"_qs, QSettings::IniFormat);
        settings.setValue(u"LangFile"_qs, QString::fromLatin1(c.langFile));
        settings.sync();
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_qs, config);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(REELBOOK_TOOL),
                      {u"import"_qs, ratings, u"--into"_qs, file, u"--dry-run"_qs});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(err.contains(ratings + u":4: "_qs + c.says)) << c.langFile << ": " << err.toStdString();
    }
}

// A cover a file carries is stored scaled, with its thumbnail, as the details panel stores one.
TEST_F(ToolProcessTest, ACoverInATellicoFileIsStoredWithItsThumbnail)
{
    const QString file = newCatalogue();
    DetachBase();
    QImage image(400, 1200, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const QString tellico = path(u"films.xml"_qs);
    writeFile(tellico,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<tellico xmlns=\"http://periapsis.org/tellico/\" syntaxVersion=\"11\">\n"
              "<collection title=\"Films\" type=\"3\">\n<fields><field name=\"_default\"/></fields>\n"
              "<entry id=\"1\"><title>Stalker</title><year>1979</year><cover>red.png</cover></entry>\n"
              "<images><image id=\"red.png\" format=\"PNG\">" +
                  png.toBase64() + "</image></images>\n</collection>\n</tellico>\n");

    const ToolRun run = tool({u"import"_qs, tellico, u"--into"_qs, file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, u"added 1, matched 0, skipped 0\n"_qs);
    AttachBase(file);
    QImage cover;
    ASSERT_TRUE(cover.loadFromData(scalar(u"select COVER from TITLE_COVERS"_qs).toByteArray(), "JPEG"));
    EXPECT_EQ(cover.height(), 600);
    QImage thumbnail;
    ASSERT_TRUE(
        thumbnail.loadFromData(scalar(u"select THUMBNAIL from TITLE_COVERS"_qs).toByteArray(), "JPEG"));
    EXPECT_EQ(thumbnail.height(), 96);
}

namespace {

// Runs the tool with its standard error on a pseudo-terminal of its own; returns what the
// terminal was given.
ToolRun runOnTerminal(const QString& config, const QStringList& args)
{
    ToolRun run;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return run;
    }
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw); // the bytes as written, no line feeds turned into CR LF
    ::tcsetattr(slave, TCSANOW, &raw);
    QProcess process;
    prepareTool(process, config);
    process.setChildProcessModifier([master, slave] {
        ::dup2(slave, STDERR_FILENO);
        ::close(slave);
        ::close(master);
    });
    process.start(QStringLiteral(REELBOOK_TOOL), args);
    ::close(slave);
    // Read until the last holder of the terminal's other end has closed it.
    QByteArray terminal;
    char buffer[4096];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 60000) <= 0)
            break;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        terminal.append(buffer, n);
    }
    ::close(master);
    EXPECT_TRUE(process.waitForFinished(60000));
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(terminal);
    return run;
}

} // namespace

TEST_F(ToolProcessTest, ProgressIsShownOnATerminalOnlyAndStandardErrorHoldsTheSkippedRowsElsewhere)
{
    const QString ratings = path(u"ratings.csv"_qs);
    writeFile(ratings, imdbRatings(5000) + "tt0200000,7,2024-01-01,,,,Movie,7.0,90,1972,Drama,1,,\n");
    const QString skipped = ratings + u":5002: "_qs + Txt(TextId::ErrImportNoTitle);
    const QString piped = newCatalogue(u"piped.cgdb"_qs);
    DetachBase();
    const QString onTerminal = path(u"terminal.cgdb"_qs);
    ASSERT_TRUE(QFile::copy(piped, onTerminal));

    const ToolRun plain = tool({u"import"_qs, ratings, u"--into"_qs, piped});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, u"added 5000, matched 0, skipped 1\n"_qs);
    EXPECT_EQ(plain.err, skipped + u'\n');

    const ToolRun shown =
        runOnTerminal(path(u"tool-config"_qs), {u"import"_qs, ratings, u"--into"_qs, onTerminal});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.out, plain.out);
    // Each step rewrites one line, cleared at the end.
    EXPECT_EQ(shown.err,
              skipped + u"\n\rimporting 2000/5000\rimporting 4000/5000\rimporting 5000/5000\r\033[K"_qs)
        << shown.err.toStdString();
}
