#pragma once

#include <QString>
#include <QStringView>

#include <string>

// Full Unicode case folding (the default mapping, without the Turkic special case): texts
// that differ only in the case of their letters fold to the same text, "Straße" and
// "STRASSE" included, so that a substring of one folded text found in another is a
// case-insensitive match.
QString foldCase(const QString& text);
// Appends the folded text to `out`.
void appendFoldedCase(QStringView text, std::u16string& out);
