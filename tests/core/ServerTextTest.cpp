#include "core/ServerText.h"

#include <gtest/gtest.h>

TEST(ServerTextTest, RemovesTheBidiControlsAndNothingElse)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {u"\u202Eabc"_qs, u"abc"_qs},
        {u"a\u200Eb\u200Fc\u061Cd"_qs, u"abcd"_qs},
        {u"\u202A\u202B\u202C\u202D\u202Ex\u2066\u2067\u2068\u2069"_qs, u"x"_qs},
        {u"\u202E\u202E\u202E"_qs, QString()},
        // Right-to-left letters, joiners, other format and space characters and pairs stay.
        {u"\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627"_qs,
         u"\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627"_qs},
        {u"a\u200Db\u200Cc\u2029d\u202Fe\u2065f\u206Ag"_qs,
         u"a\u200Db\u200Cc\u2029d\u202Fe\u2065f\u206Ag"_qs},
        {u"😀\r\n\t"_qs, u"😀\r\n\t"_qs},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serverTextToShow(c.in), c.out) << c.in.toStdString();
    for (char32_t c = 0; c < 0x10000; ++c) {
        const bool listed = c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
                            (c >= 0x2066 && c <= 0x2069);
        EXPECT_EQ(isBidiControl(c), listed) << std::hex << uint(c);
    }
}
