#include "ServerText.h"

bool isBidiControl(char32_t c)
{
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

QString serverTextToShow(const QString& text)
{
    // Every one of them is a single UTF-16 unit.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!isBidiControl(c.unicode()))
            out += c;
    return out;
}
