#include "transfer/CsvMapping.h"
#include "transfer/Exporters.h"
#include "transfer/FormatDetection.h"
#include "transfer/ImdbReader.h"

#include "RecordPrinting.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <functional>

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

// Titles with what makes writing hard: Cyrillic, delimiters, quotes, line breaks, text that a
// spreadsheet would take for a formula, and fields left empty.
QList<TransferRecord> records()
{
    TransferRecord stalker;
    stalker.title = text("Сталкер");
    stalker.year = 1979;
    stalker.originalTitle = text("Stalker, \"the\" zone");
    stalker.imdbNumber = 79944;
    stalker.rating = 9;
    stalker.seen = true;
    stalker.review = text("Долго.\nОчень долго; но \"да\".");
    stalker.plot = text("=Зона");
    stalker.runtimeMinutes = 162;
    stalker.directors = list({"Андрей Тарковский"});
    stalker.cast = list({"Александр Кайдановский", "Анатолий Солоницын", "Николай Гринько"});
    stalker.writers = list({"Аркадий Стругацкий", "Борис Стругацкий"});
    stalker.genres = list({"Drama", "Sci-Fi"});
    stalker.countries = list({"СССР"});
    stalker.filmType = 1;
    stalker.quality = 2;
    stalker.mediaCount = 2;
    stalker.accessRights = 1;
    stalker.marker = 2;
    stalker.folderPath = list({"Фильмы", "Тарковский"});
    stalker.dateAdded = QDateTime(QDate(2023, 5, 1), QTime(10, 20, 30));
    stalker.dateWatched = QDateTime(QDate(2023, 6, 2), QTime(0, 0));
    stalker.borrower = text("Вася");
    stalker.lentOn = QDate(2024, 1, 2);
    stalker.dueOn = QDate(2024, 2, 3);

    TransferRecord formula;
    formula.title = text("-1 + @me");
    formula.seen = false;
    formula.review = text("+plus");

    TransferRecord plain;
    plain.title = text("Seven Samurai");
    plain.year = 1954;
    plain.imdbNumber = 47478;
    plain.rating = 10;
    plain.directors = list({"Akira Kurosawa"});
    plain.dateWatched = QDateTime(QDate(2020, 2, 29), QTime(0, 0));
    plain.dateAdded = QDateTime(QDate(2019, 12, 31), QTime(0, 0));
    return {stalker, formula, plain};
}

// What a format carries of a record.
TransferRecord imdbPart(const TransferRecord& r)
{
    TransferRecord out;
    out.title = r.title;
    out.year = r.year;
    out.originalTitle = r.originalTitle;
    out.imdbNumber = r.imdbNumber;
    out.rating = r.rating;
    out.review = r.review;
    out.runtimeMinutes = r.runtimeMinutes;
    out.genres = r.genres;
    out.directors = r.directors;
    if (r.dateAdded.isValid())
        out.dateAdded = QDateTime(r.dateAdded.date(), QTime(0, 0));
    return out;
}

TransferRecord letterboxdPart(const TransferRecord& r)
{
    TransferRecord out;
    out.title = r.title;
    out.year = r.year;
    out.imdbNumber = r.imdbNumber;
    out.directors = r.directors;
    out.rating = r.rating;
    out.review = r.review;
    if (r.dateWatched.isValid())
        out.dateWatched = QDateTime(r.dateWatched.date(), QTime(0, 0));
    return out;
}

TransferRecord csvPart(const TransferRecord& r)
{
    TransferRecord out = r;
    out.cover.clear();
    return out;
}

struct RoundTrip {
    const char* name;
    TransferFormat format;
    std::function<TransferBatch(const QByteArray&)> read;
    std::function<TransferRecord(const TransferRecord&)> carried;
};

void PrintTo(const RoundTrip& c, std::ostream* out)
{
    *out << c.name;
}

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, AnExportReadBackGivesTheSameRecords)
{
    const RoundTrip& c = GetParam();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(exportRecords(c.format, records(), buffer));
    EXPECT_EQ(detectTransferFormat(QStringLiteral("export.csv"), buffer.data()), c.format);

    const TransferBatch batch = c.read(buffer.data());
    EXPECT_TRUE(batch.skipped.isEmpty()) << batch.skipped.value(0).reason.toStdString();
    ASSERT_EQ(batch.records.size(), records().size());
    int lastLine = 1;
    for (qsizetype i = 0; i < batch.records.size(); ++i) {
        TransferRecord read = batch.records[i];
        EXPECT_EQ(read.source, u"export.csv"_qs);
        EXPECT_GT(read.line, lastLine);
        lastLine = read.line;
        read.source.clear();
        read.line = 0;
        EXPECT_EQ(read, c.carried(records()[i])) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Exports, RoundTripTest,
    ::testing::Values(RoundTrip{"Imdb", TransferFormat::Imdb,
                                [](const QByteArray& bytes) { return readImdb(bytes, u"export.csv"_qs); },
                                imdbPart},
                      RoundTrip{"Letterboxd", TransferFormat::Letterboxd,
                                [](const QByteArray& bytes) { return readCsvFile(bytes, u"export.csv"_qs); },
                                letterboxdPart},
                      RoundTrip{"Csv", TransferFormat::Csv,
                                [](const QByteArray& bytes) { return readCsvFile(bytes, u"export.csv"_qs); },
                                csvPart}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExportTest, ListsWriteEachTitleOnceAndTheCsvEveryCopy)
{
    TransferRecord copy = records()[0];
    copy.filmType = 2;
    QList<TransferRecord> copies = records();
    copies.append(copy);
    for (const TransferFormat format :
         {TransferFormat::Imdb, TransferFormat::Letterboxd, TransferFormat::Csv}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(exportRecords(format, copies, buffer));
        const TransferBatch batch = format == TransferFormat::Imdb ? readImdb(buffer.data(), u"e.csv"_qs)
                                                                   : readCsvFile(buffer.data(), u"e.csv"_qs);
        EXPECT_EQ(batch.records.size(), format == TransferFormat::Csv ? 4 : 3)
            << transferFormatName(format).toStdString();
    }
}

TEST(ExportTest, AnEmptyExportIsTheHeaderAloneAndTheCsvHasABom)
{
    for (const TransferFormat format :
         {TransferFormat::Imdb, TransferFormat::Letterboxd, TransferFormat::Csv}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(exportRecords(format, {}, buffer));
        QByteArray expected = RecordExporter::header(format).join(u',').toUtf8() + "\r\n";
        if (format == TransferFormat::Csv)
            expected.prepend("\xEF\xBB\xBF");
        EXPECT_EQ(buffer.data(), expected);
    }
    EXPECT_FALSE(RecordExporter::canWrite(TransferFormat::Tellico));
}

} // namespace
