#include "transfer/CsvMapping.h"
#include "transfer/CsvReader.h"
#include "transfer/FieldValues.h"
#include "transfer/TransferRefusal.h"

#include "core/CodeTables.h"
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

using F = TransferField;

struct MappingCase {
    const char* header;
    CsvMapping mapping;
};

TEST(CsvMappingTest, DefaultMappingFindsTheFormatsHeaderNamesOneColumnPerField)
{
    const QList<MappingCase> cases{
        {"Const,Your Rating,Title,Runtime (mins),Year,Genres,Directors,IMDb Rating",
         {F::ImdbId, F::Rating, F::Title, F::Runtime, F::Year, F::Genres, F::Directors, F::None}},
        // Letterboxd's import format: Rating is of 5, so Rating10 takes the field.
        {"Title,Year,imdbID,tmdbID,WatchedDate,Rating,Rating10,Review",
         {F::Title, F::Year, F::ImdbId, F::None, F::DateWatched, F::None, F::Rating, F::Review}},
        {"NAME, year ,Plot,Cast,Countries,Medium,Folder,Seen,Lent To,Lent On,Due On",
         {F::Title, F::Year, F::Plot, F::Cast, F::Countries, F::Medium, F::Folder, F::Seen, F::Borrower,
          F::LentOn, F::DueOn}},
        {"Title,Name,Title", {F::Title, F::None, F::None}},
        {"Название,Год,Режиссёры,Something", {F::Title, F::Year, F::Directors, F::None}},
    };
    for (const MappingCase& c : cases) {
        const QStringList header = text(c.header).split(u',');
        EXPECT_EQ(defaultCsvMapping(header), c.mapping) << c.header;
    }
}

TEST(CsvMappingTest, FieldNamesReadBackAndEveryFieldHasADistinctLabel)
{
    QSet<QString> labels;
    for (const TransferFieldInfo& info : transferFields()) {
        if (info.field != F::None) {
            EXPECT_EQ(transferFieldNamed(transferFieldName(info.field).toUpper()), info.field) << info.name;
        }
        EXPECT_FALSE(Txt(info.label).isEmpty()) << info.name;
        labels.insert(Txt(info.label));
    }
    EXPECT_EQ(labels.size(), transferFields().size());
    EXPECT_EQ(transferFieldNamed(u"nothing"), std::nullopt);
}

TEST(CsvMappingTest, ReadsRowsByAChosenMappingAndTheFirstColumnWithAValueCounts)
{
    const QByteArray file = "a;b;c;d;e\n"
                            ";Solaris;1972;x;Tarkovsky, Andrei\n"
                            "Stalker;Other;;y;\n";
    const CsvMapping mapping{F::Title, F::Title, F::Year, F::None};
    const TransferBatch batch = readCsvFile(file, text("f.csv"), mapping);
    ASSERT_TRUE(batch.skipped.isEmpty());
    ASSERT_EQ(batch.records.size(), 2);
    EXPECT_EQ(batch.records[0].title, text("Solaris"));
    EXPECT_EQ(batch.records[0].year, 1972);
    EXPECT_TRUE(batch.records[0].directors.isEmpty()); // past the mapping: not imported
    EXPECT_EQ(batch.records[1].title, text("Stalker"));
    EXPECT_EQ(batch.records[1].line, 3);
}

TEST(CsvMappingTest, PreviewReadsOnlyTheFirstRowsTakenOrSkipped)
{
    QByteArray file = "Title,Year\n,1990\n";
    for (int i = 0; i < 100; ++i)
        file += "Film " + QByteArray::number(i) + ",2000\n";
    const TransferBatch preview = readCsvFile(file, text("f.csv"), std::nullopt, 20);
    EXPECT_EQ(preview.skipped.size(), 1);
    ASSERT_EQ(preview.records.size(), 19);
    EXPECT_EQ(preview.records.last().title, text("Film 18"));
    EXPECT_EQ(preview.records.last().line, 21);
}

TEST(CsvMappingTest, RefusesAMappingWithoutATitle)
{
    try {
        readCsvFile("Year,Rating\n1999,5\n", text("f.csv"));
        FAIL();
    } catch (const TransferRefusal& refusal) {
        EXPECT_EQ(refusal.message(), formatText(Txt(TextId::ErrImportNoTitleColumn), {text("f.csv")}));
    }
}

TEST(CsvMappingTest, ABrokenQuoteIsSkippedAfterTheRowsBeforeIt)
{
    const TransferBatch batch = readCsvFile("Title,Review\nA,fine\nB,\"never closed\nC,x\n", text("f.csv"));
    ASSERT_EQ(batch.records.size(), 1);
    EXPECT_EQ(batch.skipped, (QList<SkippedRow>{{text("f.csv"), 3, Txt(TextId::ErrImportBrokenQuote)}}));
}

struct CellCase {
    F field;
    const char* cell;
    bool taken;
};

// Each cell set on an empty record, and what the record then holds.
TEST(CsvMappingTest, CellsAreReadAsTheirFieldsOrGiveAReason)
{
    const auto read = [](F field, const char* cell, QString* reason = nullptr) {
        TransferRecord record;
        QString why;
        EXPECT_TRUE(applyTransferField(record, field, text(cell), &why)) << cell << why.toStdString();
        if (reason)
            *reason = why;
        return record;
    };
    EXPECT_EQ(read(F::ImdbId, " tt0079944 ").imdbNumber, 79944);
    EXPECT_EQ(read(F::ImdbId, "https://www.imdb.com/title/tt0079944/?ref_=x").imdbNumber, 79944);
    EXPECT_EQ(read(F::Rating, "7.5").rating, 8);
    EXPECT_EQ(read(F::Rating, "7,4").rating, 7);
    EXPECT_EQ(read(F::Rating, "10").rating, 10);
    EXPECT_EQ(read(F::Seen, "Да").seen, true);
    EXPECT_EQ(read(F::Seen, "no").seen, false);
    EXPECT_EQ(read(F::Seen, "maybe").seen, std::nullopt);
    EXPECT_EQ(read(F::Cast, "A, B ,,C").cast, list({"A", "B", "C"}));
    EXPECT_EQ(read(F::Folder, "Films / Drama/ 70s").folderPath, list({"Films", "Drama", "70s"}));
    EXPECT_EQ(read(F::DateAdded, "2024-02-29 13:14:15").dateAdded,
              QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)));
    EXPECT_EQ(read(F::DateWatched, "29.02.2024").dateWatched, QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    EXPECT_EQ(read(F::LentOn, "2024-03-01").lentOn, QDate(2024, 3, 1));
    EXPECT_EQ(read(F::Title, "'=HYPERLINK(1)").title, text("=HYPERLINK(1)"));
    EXPECT_EQ(read(F::Title, "'Allo 'Allo").title, text("'Allo 'Allo"));
    EXPECT_EQ(read(F::MediaCount, "2").mediaCount, int16_t(2));
    const QString dvd = codeTable(CodeTableId::FilmType).value(1);
    ASSERT_FALSE(dvd.isEmpty());
    EXPECT_EQ(read(F::Medium, dvd.toUpper().toUtf8().constData()).filmType, int16_t(1));
    EXPECT_EQ(read(F::Medium, "1").filmType, int16_t(1));
    EXPECT_EQ(read(F::Medium, "no such medium").filmType, std::nullopt);

    const QList<CellCase> refused{{F::Year, "1999.5", false},    {F::Year, "MCMXCIX", false},
                                  {F::Rating, "0", false},       {F::Rating, "eleven", false},
                                  {F::ImdbId, "0079944", false}, {F::ImdbId, "tt", false},
                                  {F::Runtime, "0", false},      {F::Runtime, "1441", false}};
    for (const CellCase& c : refused) {
        TransferRecord record;
        QString reason;
        EXPECT_FALSE(applyTransferField(record, c.field, text(c.cell), &reason)) << c.cell;
        EXPECT_TRUE(reason.contains(text(c.cell))) << reason.toStdString();
    }
}

} // namespace
