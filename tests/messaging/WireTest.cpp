#include "messaging/Wire.h"
#include "messaging/LoginBlock.h"
#include "messaging/MessagingError.h"

#include <QDateTime>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

QByteArray repeat(char c, qsizetype n)
{
    return QByteArray(n, c);
}

QString repeatText(char c, qsizetype n)
{
    return QString(n, QLatin1Char(c));
}

QByteArray zeros(qsizetype n)
{
    return QByteArray(n, '\0');
}

// 😀 as a surrogate pair.
const QString kGrin = QString::fromUtf8("\xF0\x9F\x98\x80");

struct WriteCase {
    const char* name;
    std::function<void(WireWriter&)> write;
    QByteArray expected;
};

TEST(WireTest, WriterLaysOutFieldsByteExact)
{
    const QString twenty = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    QByteArray twentyUnits;
    for (QChar c : twenty)
        twentyUnits += QByteArray(1, char(c.unicode())) + zeros(1);

    const WriteCase cases[] = {
        {"int16 negative", [](WireWriter& w) { w.writeInt16(-2); }, hex("feff")},
        {"int16 order", [](WireWriter& w) { w.writeInt16(0x1234); }, hex("3412")},
        {"int32 order", [](WireWriter& w) { w.writeInt32(0x12345678); }, hex("78563412")},
        {"int32 min", [](WireWriter& w) { w.writeInt32(std::numeric_limits<qint32>::min()); },
         hex("00000080")},
        {"double", [](WireWriter& w) { w.writeDouble(1.5); }, hex("000000000000f83f")},
        {"date-time after the epoch",
         [](WireWriter& w) { w.writeDateTime(QDateTime(QDate(2024, 1, 1), QTime(18, 0))); },
         hex("00000000981de640")},
        {"date-time noon on the epoch's next day",
         [](WireWriter& w) { w.writeDateTime(QDateTime(QDate(1899, 12, 31), QTime(12, 0))); },
         hex("000000000000f83f")},
        {"invalid date-time", [](WireWriter& w) { w.writeDateTime(QDateTime()); }, zeros(8)},
        {"fixed text shorter", [](WireWriter& w) { w.writeFixedText(QStringLiteral("ab"), 4); },
         hex("6100620000000000")},
        {"fixed text of N-1", [](WireWriter& w) { w.writeFixedText(QStringLiteral("abc"), 4); },
         hex("6100620063000000")},
        {"fixed text of N", [](WireWriter& w) { w.writeFixedText(QStringLiteral("abcd"), 4); },
         hex("6100620063000000")},
        {"fixed text longer", [](WireWriter& w) { w.writeFixedText(QStringLiteral("abcdefgh"), 4); },
         hex("6100620063000000")},
        {"fixed text empty", [](WireWriter& w) { w.writeFixedText(QString(), 4); }, zeros(8)},
        {"fixed text pair fits",
         [](WireWriter& w) { w.writeFixedText(QStringLiteral("a") + kGrin + QStringLiteral("b"), 4); },
         hex("61003dd800de0000")},
        {"fixed text pair at the cut",
         [](WireWriter& w) { w.writeFixedText(QStringLiteral("ab") + kGrin, 4); }, hex("6100620000000000")},
        {"short text", [](WireWriter& w) { w.writeShortText(QStringLiteral("abc")); },
         hex("03616263") + zeros(252)},
        {"short text empty", [](WireWriter& w) { w.writeShortText(QString()); }, zeros(256)},
        {"short text of 255 bytes", [](WireWriter& w) { w.writeShortText(repeatText('x', 255)); },
         hex("ff") + repeat('x', 255)},
        {"short text longer", [](WireWriter& w) { w.writeShortText(repeatText('x', 300)); },
         hex("ff") + repeat('x', 255)},
        {"short text two-byte char ending at 255",
         [](WireWriter& w) { w.writeShortText(repeatText('x', 253) + QStringLiteral("\u00e9")); },
         hex("ff") + repeat('x', 253) + hex("c3a9")},
        {"short text two-byte char at the cut",
         [](WireWriter& w) { w.writeShortText(repeatText('x', 254) + QStringLiteral("\u00e9")); },
         hex("fe") + repeat('x', 254) + zeros(1)},
        {"short text three-byte char at the cut",
         [](WireWriter& w) { w.writeShortText(repeatText('x', 253) + QStringLiteral("\u20ac")); },
         hex("fd") + repeat('x', 253) + zeros(2)},
        {"short text four-byte char at the cut",
         [](WireWriter& w) { w.writeShortText(repeatText('x', 252) + kGrin); },
         hex("fc") + repeat('x', 252) + zeros(3)},
        {"short text of two-byte chars past the cut",
         [](WireWriter& w) { w.writeShortText(QString::fromUtf8("\xD0\x96").repeated(200)); },
         hex("fe") + QByteArray("\xD0\x96").repeated(127) + zeros(1)},
        {"padding", [](WireWriter& w) { w.writePadding(3); }, zeros(3)},
        {"login block without account", [](WireWriter& w) { LoginBlock().write(w); },
         hex("64000000") + zeros(48)},
        {"login block",
         [](WireWriter& w) {
             LoginBlock{123456, QStringLiteral("pw")}.write(w);
         },
         hex("6400000040e20100") + hex("70007700") + zeros(36) + zeros(4)},
        {"login block 20-character password",
         [&](WireWriter& w) {
             LoginBlock{7, twenty}.write(w);
         },
         hex("6400000007000000") + twentyUnits + zeros(4)},
        {"login block longer password",
         [&](WireWriter& w) {
             LoginBlock{7, twenty + QStringLiteral("UVWXY")}.write(w);
         },
         hex("6400000007000000") + twentyUnits + zeros(4)},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        WireWriter writer;
        c.write(writer);
        EXPECT_EQ(writer.data().toHex(), c.expected.toHex());
    }
}

struct ReadCase {
    const char* name;
    QByteArray bytes;
    std::function<QVariant(WireReader&)> read;
    QVariant expected;
};

TEST(WireTest, ReaderDecodesFields)
{
    const ReadCase cases[] = {
        {"int16", hex("feff"), [](WireReader& r) { return QVariant(r.readInt16()); }, QVariant(qint16(-2))},
        {"int32", hex("78563412"), [](WireReader& r) { return QVariant(r.readInt32()); },
         QVariant(qint32(0x12345678))},
        {"date-time", hex("00000000981de640"), [](WireReader& r) { return QVariant(r.readDateTime()); },
         QVariant(QDateTime(QDate(2024, 1, 1), QTime(18, 0)))},
        {"platform date-time", hex("00000000981de640"),
         [](WireReader& r) { return QVariant(r.readPlatformDateTime()); }, QVariant(45292.75)},
        {"platform date-time of no date", zeros(8),
         [](WireReader& r) { return QVariant(r.readPlatformDateTime()); }, QVariant(0.0)},
        {"fixed text up to its terminator", hex("6100620000006300"),
         [](WireReader& r) { return QVariant(r.readFixedText(4)); }, QVariant(QStringLiteral("ab"))},
        {"fixed text without terminator", hex("61006200630064003dd800de"),
         [](WireReader& r) { return QVariant(r.readFixedText(6)); },
         QVariant(QStringLiteral("abcd") + kGrin)},
        {"short text ignores bytes past its length", hex("02c3a9") + repeat('z', 253),
         [](WireReader& r) { return QVariant(r.readShortText()); }, QVariant(QStringLiteral("\u00e9"))},
        {"login block", hex("6400000040e20100") + hex("70007700") + zeros(40),
         [](WireReader& r) {
             const LoginBlock block = LoginBlock::read(r);
             return QVariant(QStringLiteral("%1/%2").arg(block.uniqueCode).arg(block.password));
         },
         QVariant(QStringLiteral("123456/pw"))},
        {"login block 20-character password",
         LoginBlock{1, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY")}.encode(),
         [](WireReader& r) { return QVariant(LoginBlock::read(r).password); },
         QVariant(QStringLiteral("ABCDEFGHIJKLMNOPQRST"))},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WireReader reader(c.bytes);
        EXPECT_EQ(c.read(reader), c.expected);
        EXPECT_TRUE(reader.atEnd());
    }
}

TEST(WireTest, FixedTextsTurnLoneSurrogatesIntoReplacementCharacters)
{
    struct Case {
        const char* name;
        QList<char16_t> sent;
        QList<char16_t> read;
    };
    const Case cases[] = {
        {"lone halves between letters", {0xD800, u'A', 0xDC00, 0xDFFF}, {0xFFFD, u'A', 0xFFFD, 0xFFFD}},
        {"a pair stays", {u'a', 0xD83D, 0xDE00, u'b'}, {u'a', 0xD83D, 0xDE00, u'b'}},
        {"halves in the wrong order", {0xDE00, 0xD83D}, {0xFFFD, 0xFFFD}},
        {"two high halves, then a pair", {0xD800, 0xD83D, 0xDE00}, {0xFFFD, 0xD83D, 0xDE00}},
        {"a high half at the end", {u'a', 0xD800}, {u'a', 0xFFFD}},
        {"a high half before the terminator", {0xD800, 0, 0xDC00}, {0xFFFD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes;
        for (const char16_t unit : c.sent) {
            bytes.append(char(unit & 0xFF));
            bytes.append(char(unit >> 8));
        }
        WireReader reader(bytes);
        const QString text = reader.readFixedText(int(c.sent.size()));
        QList<char16_t> read;
        for (const QChar unit : text)
            read.append(unit.unicode());
        EXPECT_EQ(read, c.read);
    }
}

TEST(WireTest, WriterAndReaderAgreeOnARecord)
{
    const QDateTime when(QDate(2023, 6, 15), QTime(9, 30, 15));
    WireWriter writer;
    LoginBlock{42, QStringLiteral("hunter2")}.write(writer);
    writer.writeInt32(-5);
    writer.writeFixedText(QStringLiteral("Stalker"), 121);
    writer.writeInt16(3);
    writer.writePadding(2);
    writer.writeDateTime(when);
    writer.writeShortText(QStringLiteral("Солярис"));

    WireReader reader(writer.data());
    const LoginBlock login = LoginBlock::read(reader);
    EXPECT_EQ(login.uniqueCode, 42);
    EXPECT_EQ(login.password, QStringLiteral("hunter2"));
    EXPECT_EQ(reader.readInt32(), -5);
    EXPECT_EQ(reader.readFixedText(121), QStringLiteral("Stalker"));
    EXPECT_EQ(reader.readInt16(), 3);
    reader.skip(2);
    EXPECT_EQ(reader.readDateTime(), when);
    EXPECT_EQ(reader.readShortText(), QStringLiteral("Солярис"));
    EXPECT_TRUE(reader.atEnd());
}

struct FailingRead {
    const char* name;
    QByteArray bytes;
    std::function<void(WireReader&)> read;
};

TEST(WireTest, ShortOrInconsistentBuffersRaise)
{
    const FailingRead cases[] = {
        {"int16 from 1 byte", zeros(1), [](WireReader& r) { r.readInt16(); }},
        {"int32 from 3 bytes", zeros(3), [](WireReader& r) { r.readInt32(); }},
        {"double from 7 bytes", zeros(7), [](WireReader& r) { r.readDouble(); }},
        {"int32 after the end", zeros(4),
         [](WireReader& r) {
             r.readInt32();
             r.readInt32();
         }},
        {"fixed text one byte short", zeros(7), [](WireReader& r) { r.readFixedText(4); }},
        {"fixed text of absurd size", zeros(8),
         [](WireReader& r) { r.readFixedText(std::numeric_limits<int>::max()); }},
        {"short text one byte short", hex("01") + zeros(254), [](WireReader& r) { r.readShortText(); }},
        {"skip past the end", zeros(2), [](WireReader& r) { r.skip(3); }},
        {"negative byte count", zeros(2), [](WireReader& r) { r.readBytes(-1); }},
        {"login block one byte short", LoginBlock().encode().chopped(1),
         [](WireReader& r) { LoginBlock::read(r); }},
        {"login block of another version", hex("65000000") + zeros(48),
         [](WireReader& r) { LoginBlock::read(r); }},
        {"date-time not a number", hex("000000000000f87f"), [](WireReader& r) { r.readDateTime(); }},
        {"date-time far past year 9999", hex("9c7500883ce4377e"), [](WireReader& r) { r.readDateTime(); }},
        {"date-time on 1 January 10000", hex("0000000041924641"), [](WireReader& r) { r.readDateTime(); }},
        {"platform date-time not a number", hex("000000000000f87f"),
         [](WireReader& r) { r.readPlatformDateTime(); }},
        {"platform date-time before the year 1", hex("00000000b42a25c1"),
         [](WireReader& r) { r.readPlatformDateTime(); }},
    };
    for (const FailingRead& c : cases) {
        SCOPED_TRACE(c.name);
        WireReader reader(c.bytes);
        try {
            c.read(reader);
            ADD_FAILURE() << "no error raised";
        } catch (const MessagingError& error) {
            EXPECT_EQ(error.kind(), MessagingErrorKind::BadPayload);
            EXPECT_FALSE(error.message().isEmpty());
        }
    }
}
} // namespace
