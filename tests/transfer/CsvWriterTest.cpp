#include "transfer/CsvWriter.h"
#include "transfer/CsvReader.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

struct CellCase {
    const char* cell;
    const char* written;
};

TEST(CsvWriterTest, QuotesWhatNeedsItAndGuardsFormulas)
{
    const QList<CellCase> cases{
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"=SUM(A1:A2)", "'=SUM(A1:A2)"},
        {"+7 999", "'+7 999"},
        {"-1", "'-1"},
        {"@cmd", "'@cmd"},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {"=a,b", "\"'=a,b\""},
        {"a=b", "a=b"},
        {"'quoted'", "'quoted'"},
    };
    for (const CellCase& c : cases)
        EXPECT_EQ(CsvWriter::cellText(text(c.cell), {}), text(c.written)) << c.cell;
    CsvWriter::Options plain;
    plain.guardFormulas = false;
    EXPECT_EQ(CsvWriter::cellText(u"=1+1", plain), u"=1+1"_qs);
}

TEST(CsvWriterTest, WritesUtf8RowsWithCrLfAndABomOnlyOnce)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CsvWriter::Options options;
    options.byteOrderMark = true;
    CsvWriter writer(buffer, options);
    EXPECT_TRUE(writer.writeRow({text("Название"), text("Год")}));
    EXPECT_TRUE(writer.writeRow({text("Ёлки, 2"), text("2011")}));
    EXPECT_EQ(buffer.data(), QByteArray("\xEF\xBB\xBFНазвание,Год\r\n\"Ёлки, 2\",2011\r\n"));

    const CsvTable table = readCsvTable(buffer.data(), text("out.csv"));
    EXPECT_EQ(table.encoding, CsvEncoding::Utf8Bom);
    EXPECT_EQ(table.rows.value(0).cells, (QStringList{text("Ёлки, 2"), text("2011")}));
}

TEST(CsvWriterTest, ReportsADeviceThatTakesNothing)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadOnly);
    CsvWriter writer(buffer);
    EXPECT_FALSE(writer.writeRow({text("a")}));
    EXPECT_FALSE(writer.ok());
}

} // namespace
