#include "transfer/LetterboxdReader.h"
#include "transfer/TransferRefusal.h"
#include "transfer/ZipWriter.h"

#include "core/ReplaceableTexts.h"

#include "ReaderExpectations.h"
#include "TransferPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QByteArray kWatched = "Date,Name,Year,Letterboxd URI\n"
                            "2020-01-05,Stalker,1979,https://boxd.it/a1\n"
                            "2020-02-01,Solaris,1972,https://boxd.it/a2\n"
                            "2020-02-02,Solaris,2002,https://boxd.it/a3\n";
const QByteArray kDiary = "Date,Name,Year,Letterboxd URI,Rating,Rewatch,Tags,Watched Date\n"
                          "2021-03-02,Mirror,1975,https://boxd.it/d1,3,,,2021-03-01\n"
                          "2022-05-06,STALKER,1979,https://boxd.it/d2,2,Yes,\"zone, slow\",2022-05-05\n"
                          "2022-05-07,Ivan's Childhood,19x9,https://boxd.it/d3,4,,,2022-05-07\n"
                          "2022-05-08,Sacrifice,1986,https://boxd.it/d4,4,,,yesterday\n";
const QByteArray kReviews = "Date,Name,Year,Letterboxd URI,Rating,Rewatch,Review,Tags,Watched Date\n"
                            "2023-06-08,Stalker,1979,https://boxd.it/r2,5,Yes,\"The second, \"\"longer\"\"\n"
                            "look.\",,2023-06-07\n"
                            "2021-01-02,Stalker,1979,https://boxd.it/r1,4,,The first look.,,2021-01-01\n";
const QByteArray kRatings = "Date,Name,Year,Letterboxd URI,Rating\n"
                            "2020-01-06,stalker,1979,https://boxd.it/a1,4.5\n"
                            "2020-02-03,Solaris,1972,https://boxd.it/a2,0.5\n"
                            "2020-02-04,Mirror,1975,https://boxd.it/m1,4.3\n"
                            "2020-02-05,,1975,https://boxd.it/m2,4\n";
const QByteArray kWatchlist = "Date,Name,Year,Letterboxd URI\n"
                              "2024-01-01,Nostalghia,1983,https://boxd.it/w1\n"
                              "2024-01-02,Solaris,1972,https://boxd.it/a2\n"
                              "2024-01-03,The Mirror,,https://boxd.it/w3\n";

QDateTime day(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0));
}

TransferRecord title(const QString& source, int line, const QString& name, int year)
{
    TransferRecord r;
    r.source = source;
    r.line = line;
    r.title = name;
    r.year = year;
    return r;
}

} // namespace

TEST(LetterboxdReaderTest, AnExportMergesItsFilesIntoOneTitlePerNameAndYear)
{
    const QByteArray zip =
        zipArchiveOf({{QStringLiteral("profile.csv"), QByteArray("Date Joined,Username\n")},
                      {QStringLiteral("ratings.csv"), kRatings},
                      {QStringLiteral("watchlist.csv"), kWatchlist},
                      {QStringLiteral("watched.csv"), kWatched},
                      {QStringLiteral("reviews.csv"), kReviews},
                      {QStringLiteral("diary.csv"), kDiary},
                      {QStringLiteral("deleted/diary.csv"), kDiary}});
    const QString source = QStringLiteral("letterboxd.zip");
    const TransferBatch batch = readLetterboxd(zip, source);

    const QString watched = source + QStringLiteral("/watched.csv");
    const QString diary = source + QStringLiteral("/diary.csv");
    const QString reviews = source + QStringLiteral("/reviews.csv");
    const QString ratings = source + QStringLiteral("/ratings.csv");
    const QString watchlist = source + QStringLiteral("/watchlist.csv");

    TransferRecord stalker = title(watched, 2, QStringLiteral("Stalker"), 1979);
    stalker.seen = true;
    stalker.rating = 9;                                               // ratings.csv, not the diary's older 2
    stalker.review = QStringLiteral("The second, \"longer\"\nlook."); // the later of the two
    stalker.dateWatched = day(2023, 6, 7);
    stalker.dateAdded = day(2020, 1, 5);
    TransferRecord solaris = title(watched, 3, QStringLiteral("Solaris"), 1972);
    solaris.seen = true; // watched, so the watchlist does not count
    solaris.rating = 1;
    solaris.dateAdded = day(2020, 2, 1);
    TransferRecord remake = title(watched, 4, QStringLiteral("Solaris"), 2002);
    remake.seen = true;
    remake.dateAdded = day(2020, 2, 2);
    TransferRecord mirror = title(diary, 2, QStringLiteral("Mirror"), 1975);
    mirror.seen = true;
    mirror.rating = 6;
    mirror.dateWatched = day(2021, 3, 1);
    mirror.dateAdded = day(2021, 3, 2);
    TransferRecord nostalghia = title(watchlist, 2, QStringLiteral("Nostalghia"), 1983);
    nostalghia.seen = false;
    nostalghia.folderPath = {QStringLiteral("Watchlist")};
    nostalghia.dateAdded = day(2024, 1, 1);
    TransferRecord theMirror = title(watchlist, 4, QStringLiteral("The Mirror"), 0);
    theMirror.seen = false;
    theMirror.folderPath = {QStringLiteral("Watchlist")};
    theMirror.dateAdded = day(2024, 1, 3);

    const QList<TransferRecord> expected{stalker, solaris, remake, mirror, nostalghia, theMirror};
    ASSERT_EQ(batch.records.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(batch.records[i], expected[i]) << i;

    const QList<SkippedRow> skipped{
        {diary, 4, yearReason(QStringLiteral("19x9"))},
        {diary, 5, formatTxt(TextId::ErrImportLetterboxdBadDate, QStringLiteral("yesterday"))},
        {ratings, 4, formatTxt(TextId::ErrImportLetterboxdBadRating, QStringLiteral("4.3"))},
        {ratings, 5, Txt(TextId::ErrImportNoTitle)},
    };
    EXPECT_EQ(batch.skipped, skipped);

    // The same files given one by one are merged the same way.
    const TransferBatch separate = readLetterboxdFiles({{QStringLiteral("watched.csv"), kWatched},
                                                        {QStringLiteral("diary.csv"), kDiary},
                                                        {QStringLiteral("reviews.csv"), kReviews},
                                                        {QStringLiteral("ratings.csv"), kRatings},
                                                        {QStringLiteral("watchlist.csv"), kWatchlist}});
    ASSERT_EQ(separate.records.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        TransferRecord r = separate.records[i];
        r.source = expected[i].source;
        EXPECT_EQ(r, expected[i]) << i;
    }
}

TEST(LetterboxdReaderTest, ALoneFileIsReadAsTheKindItsColumnsAndNameSay)
{
    QTemporaryDir dir;
    const auto fileOf = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    };
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<bool> seen;
        int rating;
        QStringList folder;
    } cases[] = {
        {"watched.csv", "Date,Name,Year,Letterboxd URI\n2020-01-05,Stalker,1979,u\n", true, 0, {}},
        {"my-watchlist.csv",
         "Date,Name,Year,Letterboxd URI\n2020-01-05,Stalker,1979,u\n",
         false,
         0,
         {QStringLiteral("Watchlist")}},
        {"ratings.csv",
         "Date,Name,Year,Letterboxd URI,Rating\n2020-01-05,Stalker,1979,u,2.5\n",
         std::nullopt,
         5,
         {}},
        {"diary.csv",
         "Date,Name,Year,Letterboxd URI,Rating,Rewatch,Tags,Watched "
         "Date\n2020-01-05,Stalker,1979,u,5,,,2020-01-04\n",
         true,
         10,
         {}},
    };
    for (const auto& c : cases) {
        const TransferBatch batch = readLetterboxdFile(fileOf(QString::fromLatin1(c.name), c.bytes));
        ASSERT_EQ(batch.records.size(), 1) << c.name;
        EXPECT_EQ(batch.records[0].title, QStringLiteral("Stalker")) << c.name;
        EXPECT_EQ(batch.records[0].seen, c.seen) << c.name;
        EXPECT_EQ(batch.records[0].rating, c.rating) << c.name;
        EXPECT_EQ(batch.records[0].folderPath, c.folder) << c.name;
    }
}

TEST(LetterboxdReaderTest, HalvesOfStarsDoubleAndOthersAreSkipped)
{
    const struct {
        const char* rating;
        int doubled; // 0: skipped
    } cases[] = {{"0.5", 1}, {"1", 2},   {"2.5", 5},  {"4.5", 9}, {"5", 10},   {"5.0", 10},
                 {"0", 0},   {"5.5", 0}, {"3.25", 0}, {"-1", 0},  {"four", 0}, {"", -1}};
    for (const auto& c : cases) {
        const QByteArray csv =
            QByteArray("Date,Name,Year,Letterboxd URI,Rating\n2020-01-05,Stalker,1979,u,") + c.rating + "\n";
        const TransferBatch batch = readLetterboxd(csv, QStringLiteral("ratings.csv"));
        if (c.doubled == 0) {
            EXPECT_TRUE(batch.records.isEmpty()) << c.rating;
            ASSERT_EQ(batch.skipped.size(), 1) << c.rating;
            EXPECT_EQ(batch.skipped[0].reason,
                      formatTxt(TextId::ErrImportLetterboxdBadRating, QString::fromLatin1(c.rating)));
        } else {
            ASSERT_EQ(batch.records.size(), 1) << c.rating;
            EXPECT_EQ(batch.records[0].rating, std::max(c.doubled, 0)) << c.rating;
        }
    }
    // A reason quotes a long cell cut short.
    const QByteArray longCell =
        QByteArray("Date,Name,Year,Letterboxd URI,Rating\n2020-01-05,Stalker,1979,u,") +
        QByteArray(100000, '9') + "\n";
    const TransferBatch cut = readLetterboxd(longCell, QStringLiteral("ratings.csv"));
    ASSERT_EQ(cut.skipped.size(), 1);
    EXPECT_LT(cut.skipped[0].reason.size(), 300);
    EXPECT_TRUE(cut.skipped[0].reason.contains(QStringLiteral("9999…")));
}

TEST(LetterboxdReaderTest, TheImportFormatGivesLinksDirectorsAndTenPointRatings)
{
    const QByteArray csv =
        "Title,Year,imdbID,tmdbID,WatchedDate,Rating,Rating10,Review,Tags,Rewatch,Directors\n"
        "Stalker,1979,tt0079944,1398,2024-02-29,4.5,,A walk in the Zone.,,false,Andrei Tarkovsky\n"
        "Ivan's Childhood,1962,tt0056111,,,,7,,,,\"Andrei Tarkovsky, Eduard Abalov\"\n"
        "Solaris,1972,79944,,,,,,,,\n"
        "Mirror,1975,,,,,11,,,,\n"
        "=cmd|' /C calc'!A0,,,,,,,,,,\n";
    const QString source = QStringLiteral("import.csv");
    const TransferBatch batch = readLetterboxd(csv, source);

    TransferRecord stalker = title(source, 2, QStringLiteral("Stalker"), 1979);
    stalker.imdbNumber = 79944;
    stalker.seen = true;
    stalker.dateWatched = day(2024, 2, 29);
    stalker.rating = 9;
    stalker.review = QStringLiteral("A walk in the Zone.");
    stalker.directors = {QStringLiteral("Andrei Tarkovsky")};
    TransferRecord ivan = title(source, 3, QStringLiteral("Ivan's Childhood"), 1962);
    ivan.imdbNumber = 56111;
    ivan.rating = 7; // no watched date: not known to be seen
    ivan.directors = {QStringLiteral("Andrei Tarkovsky"), QStringLiteral("Eduard Abalov")};
    // A cell that looks like a formula is only a name here; exports guard against it.
    TransferRecord formula = title(source, 6, QStringLiteral("=cmd|' /C calc'!A0"), 0);

    ASSERT_EQ(batch.records.size(), 3);
    EXPECT_EQ(batch.records[0], stalker);
    EXPECT_EQ(batch.records[1], ivan);
    EXPECT_EQ(batch.records[2], formula);
    const QList<SkippedRow> skipped{
        {source, 4, formatTxt(TextId::ErrImportImdbId, QStringLiteral("79944"))},
        {source, 5, formatTxt(TextId::ErrImportLetterboxdBadRating10, QStringLiteral("11"))},
    };
    EXPECT_EQ(batch.skipped, skipped);
}

TEST(LetterboxdReaderTest, FilesThatAreNoLetterboxdFileOrExportAreRefused)
{
    const QByteArray notExport = zipArchiveOf({{QStringLiteral("tellico.xml"), QByteArray("<tellico/>")},
                                               {QStringLiteral("deleted/watched.csv"), kWatched}});
    const QByteArray zip = zipArchiveOf({{QStringLiteral("watched.csv"), kWatched}});
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"a ZIP without the export's files", notExport,
         formatText(Txt(TextId::ErrImportLetterboxdNoExport), {QStringLiteral("in.zip")})},
        {"a damaged export", zip.first(zip.size() - 10),
         formatText(Txt(TextId::ErrImportZipDamaged), {QStringLiteral("in.zip")})},
        {"a CSV of other columns", "Film,Score\nStalker,9\n",
         formatText(Txt(TextId::ErrImportLetterboxdNotLetterboxd), {QStringLiteral("in.zip")})},
        {"binary data", QByteArray("Name\n\x00\x01\x02\x03", 9),
         formatText(Txt(TextId::ErrImportBinary), {QStringLiteral("in.zip")})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusalOf([&] { readLetterboxd(c.bytes, QStringLiteral("in.zip")); }), c.message) << c.name;
}
