#include "CaseFolding.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace {

// Written so that the compiler can run them over many units at once.
bool isAscii(const char16_t* text, size_t length)
{
    char16_t bits = 0;
    for (size_t i = 0; i < length; ++i)
        bits |= text[i];
    return bits < 0x80;
}

void lowerAscii(const char16_t* text, size_t length, char16_t* to)
{
    for (size_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        to[i] = char16_t(unit - u'A') < 26 ? char16_t(unit + (u'a' - u'A')) : unit;
    }
}

} // namespace

void appendFoldedCase(QStringView text, std::u16string& out)
{
    const size_t at = out.size();
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const auto count = static_cast<size_t>(text.size());
    if (isAscii(units, count)) {
        out.resize(at + count);
        lowerAscii(units, count, out.data() + at);
        return;
    }
    // A code unit folds to at most three; the first try almost always fits.
    size_t room = count + 8;
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.resize(at + room);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strFoldCase(
            reinterpret_cast<UChar*>(out.data() + at), static_cast<int32_t>(room),
            reinterpret_cast<const UChar*>(units), static_cast<int32_t>(count), U_FOLD_CASE_DEFAULT, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            room = static_cast<size_t>(length);
            continue;
        }
        if (U_FAILURE(status))
            break;
        out.resize(at + static_cast<size_t>(length));
        return;
    }
    // Never reached with a sound ICU: simple folding then.
    const QString simple = text.toString().toCaseFolded();
    out.resize(at);
    out.append(reinterpret_cast<const char16_t*>(simple.utf16()), static_cast<size_t>(simple.size()));
}

QString foldCase(const QString& text)
{
    std::u16string folded;
    folded.reserve(static_cast<size_t>(text.size()));
    appendFoldedCase(text, folded);
    return QString(reinterpret_cast<const QChar*>(folded.data()), static_cast<qsizetype>(folded.size()));
}
