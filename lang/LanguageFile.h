#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// One language file as the program reads it: "[Section]" headers and "key=value" lines.
// Section and key names compare without regard to case, and a value is taken whole (a comma
// is part of it). The text is UTF-8, or Windows-1251 when it is not valid UTF-8. A broken
// line is skipped, the first of two equal keys in a section wins, and a value longer than
// kMaxValueLength characters is cut there; each of these is counted, and the first
// kProblemsKept of them are kept in problems().
class LanguageFile {
public:
    static constexpr qsizetype kMaxValueLength = 2000;
    static constexpr qsizetype kProblemsKept = 20;
    // What readHead reads: the lines that name the file's language come first.
    static constexpr qsizetype kHeadLines = 100;
    static constexpr qsizetype kHeadBytes = 64 * 1024;

    // An unreadable file reads as one without any key.
    static LanguageFile read(const QString& path);
    // Only the first kHeadLines lines (whole lines within the first kHeadBytes bytes), enough to
    // name the file's language without reading all of it.
    static LanguageFile readHead(const QString& path);
    static LanguageFile parse(const QByteArray& bytes, const QString& path = {});

    QString path() const { return m_path; }
    bool readable() const { return m_readable; }
    // Empty, and `found` false, when the section or the key is missing.
    QString value(QStringView section, QStringView key, bool* found = nullptr) const;
    bool hasSection(QStringView section) const;
    // The names as the file folds them (lower case), in no particular order.
    QStringList sections() const { return m_sections.keys(); }
    QStringList keys(QStringView section) const;
    // One line per skipped line, repeated key or cut value, with its line number; the first
    // kProblemsKept only.
    const QStringList& problems() const { return m_problems; }
    // All of them.
    qsizetype problemCount() const { return m_problemCount; }

private:
    QString m_path;
    bool m_readable = false;
    QHash<QString, QHash<QString, QString>> m_sections; // by folded names
    QStringList m_problems;
    qsizetype m_problemCount = 0;
};
