#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// One language file as the program reads it: "[Section]" headers and "key=value" lines.
// Section and key names compare without regard to case, and a value is taken whole (a comma
// is part of it). The text is UTF-8, or Windows-1251 when it is not valid UTF-8. A broken
// line is skipped, the first of two equal keys in a section wins, and a value longer than
// kMaxValueLength characters is cut there; each of these is kept in problems().
class LanguageFile {
public:
    static constexpr qsizetype kMaxValueLength = 2000;

    // An unreadable file reads as one without any key.
    static LanguageFile read(const QString& path);
    static LanguageFile parse(const QByteArray& bytes, const QString& path = {});

    QString path() const { return m_path; }
    bool readable() const { return m_readable; }
    // Empty, and `found` false, when the section or the key is missing.
    QString value(QStringView section, QStringView key, bool* found = nullptr) const;
    bool hasSection(QStringView section) const;
    // The names as the file folds them (lower case), in no particular order.
    QStringList sections() const { return m_sections.keys(); }
    QStringList keys(QStringView section) const;
    // One line per skipped line, repeated key or cut value, with its line number.
    const QStringList& problems() const { return m_problems; }

private:
    QString m_path;
    bool m_readable = false;
    QHash<QString, QHash<QString, QString>> m_sections; // by folded names
    QStringList m_problems;
};
