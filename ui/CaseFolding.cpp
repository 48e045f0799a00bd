#include "CaseFolding.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace {

enum class Letters { LowerAscii, Ascii, Other };

Letters lettersOf(const QString& text)
{
    Letters letters = Letters::LowerAscii;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return Letters::Other;
        if (c >= u'A' && c <= u'Z')
            letters = Letters::Ascii;
    }
    return letters;
}

} // namespace

QString foldCase(const QString& text)
{
    switch (lettersOf(text)) {
    case Letters::LowerAscii: // folds to itself: shared, not copied
        return text;
    case Letters::Ascii: {
        QString folded = text;
        for (QChar& c : folded) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
        }
        return folded;
    }
    case Letters::Other:
        break;
    }
    // A code unit folds to at most three; the first try almost always fits.
    QString folded(text.size() + 8, Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), static_cast<int32_t>(folded.size()),
                          reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()),
                          U_FOLD_CASE_DEFAULT, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            folded.resize(length);
            continue;
        }
        if (U_FAILURE(status))
            break;
        folded.resize(length);
        return folded;
    }
    return text.toCaseFolded(); // simple folding: never reached with a sound ICU
}
