#include "server/ServerStatus.h"

#include <QList>

#include <gtest/gtest.h>

namespace {
ServerStatusConfig config(const QString& moved, qint32 number = 0, const QString& text = {},
                          const QString& page = {})
{
    ServerStatusConfig c;
    c.movedAddress = moved;
    c.noticeNumber = number;
    c.noticeText = text;
    c.noticePage = page;
    return c;
}
} // namespace

TEST(ServerStatus, MovedAddressNoticeOrPlain)
{
    // One set of settings and the reply it must give; the fields that a reply does not use are
    // expected empty or 0.
    struct Case {
        ServerStatusConfig config;
        int result;
        QString text;
        QString address;
        qint32 number;
    };
    const QString page = QStringLiteral("https://reelbook.example/news/7");
    // A usable moved address wins even when a notice is set, and the reply then carries nothing of
    // the notice. A notice needs both a number other than 0 and a text, while its page may be
    // empty. A usable address has a host without spaces and a port from 1 to 65535, so host:0 and
    // host:70000 count as none.
    const QList<Case> cases = {
        {config(QString()), ServerStatusReply::Plain, {}, {}, 0},
        {config(QStringLiteral("new.example:4038"), 7, QStringLiteral("n"), page),
         ServerStatusReply::Moved,
         {},
         QStringLiteral("new.example:4038"),
         0},
        {config(QStringLiteral("[::1]:4039")), ServerStatusReply::Moved, {}, QStringLiteral("[::1]:4039"), 0},
        {config(QString(), 7, QStringLiteral("Вышла новая версия"), page), ServerStatusReply::Notice,
         QStringLiteral("Вышла новая версия"), page, 7},
        {config(QString(), 0, QStringLiteral("no number"), page), ServerStatusReply::Plain, {}, {}, 0},
        {config(QString(), 8, QString(), page), ServerStatusReply::Plain, {}, {}, 0},
        // An address the clients could not use is never sent; the notice goes instead.
        {config(QStringLiteral("host-only"), 9, QStringLiteral("n"), QString()), ServerStatusReply::Notice,
         QStringLiteral("n"), QString(), 9},
        {config(QStringLiteral("host:0")), ServerStatusReply::Plain, {}, {}, 0},
        {config(QStringLiteral("host:70000")), ServerStatusReply::Plain, {}, {}, 0},
        {config(QStringLiteral("a b:4038")), ServerStatusReply::Plain, {}, {}, 0},
        {config(QStringLiteral(" ")), ServerStatusReply::Plain, {}, {}, 0},
    };
    for (const Case& c : cases) {
        const ServerStatusReply reply = serverStatus(c.config);
        EXPECT_EQ(reply.result, c.result) << c.config.movedAddress.toStdString();
        EXPECT_EQ(reply.text, c.text);
        EXPECT_EQ(reply.address, c.address);
        EXPECT_EQ(reply.noticeNumber, c.number);
    }
}

TEST(ServerStatus, LongNoticesAreCutToAShortTextAtACharacterBoundary)
{
    // 200 two-byte letters: 400 bytes.
    ServerStatusConfig config;
    config.noticeNumber = 3;
    config.noticeText = QString(200, QChar(0x0416));
    const ServerStatusReply reply = serverStatus(config);
    // 127 letters take 254 bytes; one more would make 256, above the limit of 255.
    EXPECT_EQ(reply.text, QString(127, QChar(0x0416)));
    EXPECT_LE(reply.text.toUtf8().size(), 255);

    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAC"); // four bytes, two UTF-16 units
    QString mixed = QStringLiteral("ab");
    for (int i = 0; i < 70; ++i)
        mixed += emoji;
    const QString fitted = fitShortText(mixed);
    // The two letters and 63 emoji take 254 bytes, and a 64th would make 258. It is left out
    // whole, although one byte is still free.
    EXPECT_EQ(fitted.toUtf8().size(), 2 + 63 * 4);
    // A cut inside an emoji would leave the first half of its surrogate pair at the end.
    EXPECT_FALSE(fitted.back().isHighSurrogate());
}
