#include "transfer/ImdbReader.h"
#include "transfer/TransferRefusal.h"

#include "core/ReplaceableTexts.h"

#include "RecordPrinting.h"

#include <gtest/gtest.h>

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out.append(text(item));
    return out;
}

TEST(ImdbReaderTest, ReadsARatingsExport)
{
    const QByteArray file =
        "Const,Your Rating,Date Rated,Title,Original Title,URL,Title Type,IMDb Rating,Runtime (mins),Year,"
        "Genres,Num Votes,Release Date,Directors\r\n"
        "tt0079944,9,2023-05-01,Stalker,Сталкер,https://www.imdb.com/title/tt0079944/,Movie,8.0,162,1979,"
        "\"Drama, Sci-Fi\",150000,1979-05-25,Andrei Tarkovsky\r\n"
        "tt0047478,10,2022-11-30,Seven Samurai,Shichinin no samurai,https://www.imdb.com/title/tt0047478/,"
        "Movie,8.6,207,1954,\"Action, Drama\",350000,1954-04-26,Akira Kurosawa\r\n";
    const TransferBatch batch = readImdb(file, text("ratings.csv"));
    ASSERT_TRUE(batch.skipped.isEmpty());
    ASSERT_EQ(batch.records.size(), 2);

    TransferRecord stalker;
    stalker.source = text("ratings.csv");
    stalker.line = 2;
    stalker.title = text("Stalker");
    stalker.originalTitle = text("Сталкер");
    stalker.imdbNumber = 79944;
    stalker.rating = 9;
    stalker.dateAdded = QDateTime(QDate(2023, 5, 1), QTime(0, 0));
    stalker.runtimeMinutes = 162;
    stalker.year = 1979;
    stalker.genres = list({"Drama", "Sci-Fi"});
    stalker.directors = list({"Andrei Tarkovsky"});
    EXPECT_EQ(batch.records[0], stalker);
    EXPECT_EQ(batch.records[1].imdbNumber, 47478);
    EXPECT_EQ(batch.records[1].line, 3);
    EXPECT_EQ(batch.records[1].runtimeMinutes, 207);
}

TEST(ImdbReaderTest, ReadsAListExportWithHeadersInAnyCaseAndOrder)
{
    const QByteArray file =
        "position;DIRECTORS;title;const;created;modified;description;year;Something Else\n"
        "1;\"Tarkovsky, Andrei\";Mirror;TT0072443;2021-01-02;2021-03-04;A memory;1975;x\n";
    const TransferBatch batch = readImdb(file, text("list.csv"));
    ASSERT_TRUE(batch.skipped.isEmpty());
    ASSERT_EQ(batch.records.size(), 1);
    const TransferRecord& mirror = batch.records[0];
    EXPECT_EQ(mirror.title, text("Mirror"));
    EXPECT_EQ(mirror.imdbNumber, 72443);
    EXPECT_EQ(mirror.directors, list({"Tarkovsky", "Andrei"}));
    EXPECT_EQ(mirror.review, text("A memory"));
    EXPECT_EQ(mirror.year, 1975);
    EXPECT_EQ(mirror.dateAdded, QDateTime(QDate(2021, 1, 2), QTime(0, 0)));
    EXPECT_EQ(mirror.rating, 0);
}

TEST(ImdbReaderTest, SkipsUnusableRowsWithTheirLinesAndReasonsAndKeepsTheRest)
{
    const QByteArray file = "Const,Title,Year,Your Rating\n"
                            "tt0000001,Good,1999,7\n"
                            "tt0000002,,1999,7\n"
                            "tt0000003,Bad Year,19x9,7\n"
                            "tt0000004,Old,1700,7\n"
                            "tt0000005,Too Good,1999,11\n"
                            "nm0000006,Person,1999,7\n"
                            "tt0000007,\"Line\nbreak\",2001,\n";
    const TransferBatch batch = readImdb(file, text("r.csv"));
    ASSERT_EQ(batch.records.size(), 2);
    EXPECT_EQ(batch.records[0].title, text("Good"));
    EXPECT_EQ(batch.records[1].title, text("Line\nbreak"));
    EXPECT_EQ(batch.records[1].line, 8);

    const QString min = QString::number(1880), max = QString::number(QDate::currentDate().year() + 1);
    const QList<SkippedRow> expected{
        {text("r.csv"), 3, Txt(TextId::ErrImportNoTitle)},
        {text("r.csv"), 4, formatText(Txt(TextId::ErrImportYear), {text("19x9"), min, max})},
        {text("r.csv"), 5, formatText(Txt(TextId::ErrImportYear), {text("1700"), min, max})},
        {text("r.csv"), 6, formatText(Txt(TextId::ErrImportRating), {text("11")})},
        {text("r.csv"), 7, formatText(Txt(TextId::ErrImportImdbId), {text("nm0000006")})},
    };
    EXPECT_EQ(batch.skipped, expected);
}

TEST(ImdbReaderTest, RefusesAFileWithoutConstAndTitle)
{
    for (const QByteArray& file :
         {QByteArray("Title,Year\nSolaris,1972\n"), QByteArray("Const,Year\ntt1,1972\n")}) {
        try {
            readImdb(file, text("x.csv"));
            FAIL() << file.constData();
        } catch (const TransferRefusal& refusal) {
            EXPECT_EQ(refusal.message(), formatText(Txt(TextId::ErrImportNotImdb), {text("x.csv")}));
        }
    }
}

} // namespace
