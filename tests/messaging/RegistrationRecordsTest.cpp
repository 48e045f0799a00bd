#include "messaging/RegistrationRecords.h"
#include "messaging/Wire.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

QByteArray int32Bytes(qint32 value)
{
    WireWriter out;
    out.writeInt32(value);
    return out.data();
}

QString units(const QByteArray& data, qsizetype offset, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        // Going through quint8 keeps a byte above 0x7F from being sign-extended and spoiling the
        // high half of the unit.
        const auto lo = static_cast<quint8>(data.at(offset + 2 * i));
        const auto hi = static_cast<quint8>(data.at(offset + 2 * i + 1));
        text.append(QChar(char16_t(lo | (hi << 8))));
    }
    return text;
}

} // namespace

TEST(RegistrationRecordsTest, RequestLayout)
{
    TRegistrationRequest request;
    // Each text is as long as its field allows, so every terminator sits directly before the next
    // field: 4 + 242 = 246, 246 + 42 = 288 and 288 + 162 = 450.
    request.nickname = QString(120, u'н');
    request.password = u"abcdefghijklmnopqrst"_qs;
    request.email = QString(80, u'e');
    request.news = true;
    const QByteArray data = request.encode();
    ASSERT_EQ(data.size(), 452);
    EXPECT_EQ(data.left(4), int32Bytes(100));
    EXPECT_EQ(units(data, 4, 121), QString(120, u'н') + QChar(0));
    EXPECT_EQ(units(data, 246, 21), u"abcdefghijklmnopqrst"_qs + QChar(0));
    EXPECT_EQ(units(data, 288, 81), QString(80, u'e') + QChar(0));
    EXPECT_EQ(data.at(450), '\1');
    EXPECT_EQ(data.at(451), '\0');

    const QByteArray empty = TRegistrationRequest{}.encode();
    ASSERT_EQ(empty.size(), 452);
    // Apart from the leading int32, an empty request is all zeros.
    EXPECT_EQ(empty.mid(4), QByteArray(448, '\0'));
}

TEST(RegistrationRecordsTest, ReplyDecoding)
{
    struct Case {
        const char* name;
        qint32 result;
        QByteArray payload;
        RegistrationReply::Outcome outcome;
        qint32 code;
        QString reason;
    };
    const QString twelve = u"Ник занят!!!"_qs;
    const QByteArray long600 = QByteArray(600, 'x') + '\0';
    // Each of these characters takes two UTF-16 units, so the text has 600 units against a limit
    // of 500.
    const QByteArray pairs = u"😀"_qs.repeated(300).toUtf8() + QByteArray("\0", 1);
    // A created reply needs at least four bytes and ignores what follows them. Refusal text ends
    // at the first zero byte, or at the end of the payload if there is none.
    const Case cases[] = {
        {"code", 1, int32Bytes(31337) + "tail", RegistrationReply::Created, 31337, {}},
        {"short code", 1, QByteArray(3, '\1'), RegistrationReply::Failed, 0, {}},
        {"twelve characters", 2, twelve.toUtf8() + '\0', RegistrationReply::Refused, 0, twelve},
        {"no terminator", 2, "busy", RegistrationReply::Refused, 0, u"busy"_qs},
        {"text after the terminator", 2, QByteArray("no\0more", 7), RegistrationReply::Refused, 0, u"no"_qs},
        {"long text", 2, long600, RegistrationReply::Refused, 0, QString(500, u'x')},
        {"other result", 5, int32Bytes(7), RegistrationReply::Failed, 0, {}},
        {"no reply", 0, {}, RegistrationReply::Failed, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RegistrationReply reply = RegistrationReply::decode(c.result, c.payload);
        EXPECT_EQ(reply.outcome, c.outcome);
        EXPECT_EQ(reply.uniqueCode, c.code);
        EXPECT_EQ(reply.reason, c.reason);
    }
    // Cut between the halves of a surrogate pair: the pair goes whole.
    EXPECT_EQ(RegistrationReply::decode(2, pairs).reason, u"😀"_qs.repeated(250));
    // 501 units: a cut at 500 would keep half of the pair, so the result stops at 499.
    const QString longer = QString(499, u'a') + u"😀"_qs;
    EXPECT_EQ(RegistrationReply::decode(2, longer.toUtf8()).reason, QString(499, u'a'));
}

TEST(RegistrationRecordsTest, CodeOfZeroOrLessIsRefused)
{
    struct Case {
        qint32 code;
        RegistrationReply::Outcome outcome;
    };
    const Case cases[] = {{1, RegistrationReply::Created},
                          {0, RegistrationReply::Failed},
                          {-5, RegistrationReply::Failed},
                          {std::numeric_limits<qint32>::min(), RegistrationReply::Failed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const RegistrationReply reply = RegistrationReply::decode(1, int32Bytes(c.code));
        EXPECT_EQ(reply.outcome, c.outcome);
        EXPECT_EQ(reply.uniqueCode, c.outcome == RegistrationReply::Created ? c.code : 0);
        EXPECT_EQ(reply.fault.isEmpty(), c.outcome == RegistrationReply::Created)
            << reply.fault.toStdString();
    }
}

TEST(RegistrationRecordsTest, UniqueCodeText)
{
    struct Case {
        QString text;
        bool valid;
        qint32 value;
    };
    // An invalid text still yields the number read before the bad character, so "12a" leaves 12. A
    // prefix with no digits after it is valid and means 0. Signs and digits outside ASCII are
    // refused. In the last row the first ten digits are already the largest qint32, and the
    // eleventh makes the text invalid without changing the value.
    const Case cases[] = {
        {u"31"_qs, true, 31},
        {u"007"_qs, true, 7},
        {u"$1F"_qs, true, 31},
        {u"0x1f"_qs, true, 31},
        {u"0X1F"_qs, true, 31},
        {u"12a"_qs, false, 12},
        {u""_qs, false, 0},
        {u"abc"_qs, false, 0},
        {u"$"_qs, true, 0},
        {u"0x"_qs, true, 0},
        {u"$1Fz"_qs, false, 31},
        {u"-5"_qs, false, 0},
        {u"٣"_qs, false, 0},
        {u"2147483647"_qs, true, 2147483647},
        {u"21474836479"_qs, false, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const UniqueCodeText parsed = UniqueCodeText::parse(c.text);
        EXPECT_EQ(parsed.valid, c.valid);
        EXPECT_EQ(parsed.value, c.value);
    }
}
