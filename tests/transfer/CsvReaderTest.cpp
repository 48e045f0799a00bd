#include "transfer/CsvReader.h"
#include "transfer/TransferRefusal.h"

#include "core/ReplaceableTexts.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    int line;
    QStringList cells;
};

struct ReadCase {
    const char* name;
    QByteArray bytes;
    CsvEncoding encoding;
    QChar delimiter;
    QStringList header;
    QList<Row> rows;
    int brokenQuoteLine = 0; // the line of the skipped row, 0 for none
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

QByteArray utf16le(const QString& text)
{
    QByteArray out("\xFF\xFE");
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QStringList L(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* text : texts)
        out.append(QString::fromUtf8(text));
    return out;
}

QList<ReadCase> readCases()
{
    return {
        {"CommaWithCrLf",
         "Title,Year\r\nSolaris,1972\r\nStalker,1979\r\n",
         CsvEncoding::Utf8,
         u',',
         L({"Title", "Year"}),
         {{2, L({"Solaris", "1972"})}, {3, L({"Stalker", "1979"})}}},
        {"SemicolonWithCommasInCells",
         "Title;Directors\nBrother;Balabanov, Aleksei\n",
         CsvEncoding::Utf8,
         u';',
         L({"Title", "Directors"}),
         {{2, L({"Brother", "Balabanov, Aleksei"})}}},
        {"TabWithSpacesInHeader",
         " Title \t Year\nMirror\t1975",
         CsvEncoding::Utf8,
         u'\t',
         L({"Title", "Year"}),
         {{2, L({"Mirror", "1975"})}}},
        {"CommaOnlyInsideQuotesIsNoDelimiter",
         "\"Title, original\";Year\nIvan;1962\n",
         CsvEncoding::Utf8,
         u';',
         L({"Title, original", "Year"}),
         {{2, L({"Ivan", "1962"})}}},
        {"QuotingDoubledQuotesAndLineBreaks",
         "Title,Review\n\"Say \"\"Hi\"\"\",\"one\r\ntwo\nthree\rfour\"\nLast,\"\"\n",
         CsvEncoding::Utf8,
         u',',
         L({"Title", "Review"}),
         {{2, L({"Say \"Hi\"", "one\ntwo\nthree\nfour"})}, {6, L({"Last", ""})}}},
        {"EmptyCellsAndMissingLastLineBreak",
         "a,b,c\n,x,\n1,2",
         CsvEncoding::Utf8,
         u',',
         L({"a", "b", "c"}),
         {{2, L({"", "x", ""})}, {3, L({"1", "2"})}}},
        {"BlankAndEmptyRowsPassedOver",
         "\n\nTitle,Year\n\n,,\nSolaris,1972\n\n",
         CsvEncoding::Utf8,
         u',',
         L({"Title", "Year"}),
         {{6, L({"Solaris", "1972"})}}},
        {"SpreadsheetHintLine",
         "sep=,\nTitle;Name,Year\nA;B,1\n",
         CsvEncoding::Utf8,
         u',',
         L({"Title;Name", "Year"}),
         {{3, L({"A;B", "1"})}}},
        {"Utf8WithBom",
         "\xEF\xBB\xBFНазвание;Год\nСталкер;1979\n",
         CsvEncoding::Utf8Bom,
         u';',
         L({"Название", "Год"}),
         {{2, L({"Сталкер", "1979"})}}},
        {"Utf8WithoutBom",
         "Title\n\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB8\n",
         CsvEncoding::Utf8,
         u',',
         L({"Title"}),
         {{2, L({"Ёлки"})}}},
        // "Название;Год" / "Ёлки №2;2011" in Windows-1251
        {"Windows1251",
         "\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5;\xC3\xEE\xE4\r\n\xA8\xEB\xEA\xE8 \xB9\x32;2011\r\n",
         CsvEncoding::Windows1251,
         u';',
         L({"Название", "Год"}),
         {{2, L({"Ёлки №2", "2011"})}}},
        {"Utf16WithBom",
         utf16le(u"Название\tГод\r\nСолярис\t1972\r\n"_qs),
         CsvEncoding::Utf16,
         u'\t',
         L({"Название", "Год"}),
         {{2, L({"Солярис", "1972"})}}},
        {"TextAfterClosingQuoteKept",
         "T,Y\n\"a\"b,1\n",
         CsvEncoding::Utf8,
         u',',
         L({"T", "Y"}),
         {{2, L({"ab", "1"})}}},
        {"BrokenQuoteKeepsRowsBefore",
         "Title,Year\nSolaris,1972\nStalker,\"1979\nMirror,1975\nIvan,1962\n",
         CsvEncoding::Utf8,
         u',',
         L({"Title", "Year"}),
         {{2, L({"Solaris", "1972"})}},
         3},
        {"BrokenQuoteAfterLineBreaksInQuotes",
         "T\n\"a\nb\"\n\"c\n",
         CsvEncoding::Utf8,
         u',',
         L({"T"}),
         {{2, L({"a\nb"})}},
         4},
    };
}

class CsvReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CsvReadTest, ReadsHeaderRowsAndLines)
{
    const ReadCase& c = GetParam();
    const CsvTable table = readCsvTable(c.bytes, u"films.csv"_qs);
    EXPECT_EQ(table.encoding, c.encoding);
    EXPECT_EQ(table.delimiter, c.delimiter);
    EXPECT_EQ(table.header, c.header);
    ASSERT_EQ(table.rows.size(), c.rows.size());
    for (qsizetype i = 0; i < c.rows.size(); ++i) {
        EXPECT_EQ(table.rows[i].line, c.rows[i].line) << i;
        EXPECT_EQ(table.rows[i].cells, c.rows[i].cells) << i;
    }
    if (c.brokenQuoteLine == 0) {
        EXPECT_TRUE(table.skipped.isEmpty());
    } else {
        ASSERT_EQ(table.skipped.size(), 1);
        EXPECT_EQ(table.skipped[0],
                  (SkippedRow{u"films.csv"_qs, c.brokenQuoteLine, Txt(TextId::ErrImportBrokenQuote)}));
    }
}

INSTANTIATE_TEST_SUITE_P(Csv, CsvReadTest, ::testing::ValuesIn(readCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    QByteArray bytes;
    TextId message;
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class CsvRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CsvRefusalTest, RefusesTheWholeFile)
{
    const RefusalCase& c = GetParam();
    try {
        CsvReader reader(c.bytes, u"in.csv"_qs);
        FAIL() << "read with header " << reader.header().join(u'|').toStdString();
    } catch (const TransferRefusal& refusal) {
        EXPECT_EQ(refusal.message(), formatText(Txt(c.message), {u"in.csv"_qs}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Csv, CsvRefusalTest,
    ::testing::Values(RefusalCase{"NulByte", QByteArray("Title\nSolaris\0x\n", 15), TextId::ErrImportBinary},
                      RefusalCase{"ControlCharacter", "Title\nSo\x01laris\n", TextId::ErrImportBinary},
                      RefusalCase{"Png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
                                  TextId::ErrImportBinary},
                      RefusalCase{"Utf16Nul", QByteArray("\xFF\xFET\0\0\0", 6), TextId::ErrImportBinary},
                      RefusalCase{"Empty", "", TextId::ErrImportNotCsv},
                      RefusalCase{"BlankLinesOnly", "\n \r\n\n", TextId::ErrImportNotCsv},
                      RefusalCase{"UnnamedColumns", ",,,\nA,B\n", TextId::ErrImportNotCsv},
                      RefusalCase{"Markup", "<?xml version=\"1.0\"?>\n<films/>\n", TextId::ErrImportNotCsv},
                      RefusalCase{"Json", "{\"films\": []}\n", TextId::ErrImportNotCsv},
                      RefusalCase{"HeaderQuoteNeverClosed", "\"Title,Year\nA,1\n", TextId::ErrImportNotCsv}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvReaderTest, RefusesALineOverFiftyMegabytesAndNamesIt)
{
    QByteArray bytes("Title\n");
    bytes.append(kCsvMaxLineBytes, 'a');
    bytes.append("\nShort\n");
    EXPECT_NO_THROW(CsvReader(bytes, u"in.csv"_qs));

    bytes.insert(6, 'a');
    try {
        CsvReader reader(bytes, u"in.csv"_qs);
        FAIL() << "a line over the limit was read";
    } catch (const TransferRefusal& refusal) {
        EXPECT_EQ(refusal.message(), formatText(Txt(TextId::ErrImportLineTooLong), {u"in.csv"_qs, u"2"_qs}));
    }
}

TEST(CsvReaderTest, FindsColumnsWithoutLetterCase)
{
    const CsvReader reader("Const,Your Rating,TITLE\n", u"r.csv"_qs);
    EXPECT_EQ(reader.column(u"title"), 2);
    EXPECT_EQ(reader.column(u" your rating "), 1);
    EXPECT_EQ(reader.column(u"Year"), -1);
}

} // namespace
