#pragma once

#include "LanguageFile.h"
#include "core/Records.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

// The texts of one language for the windows to take. Without a file every text is its
// built-in default; with one, a key the file lacks gives an empty text.
class Language {
public:
    Language() = default; // no file: the built-in texts
    explicit Language(LanguageFile file);

    bool loaded() const { return m_loaded; }
    const LanguageFile& file() const { return m_file; }

    // The value of `key` in `section`: `builtIn` when no file is loaded, empty when the file
    // lacks the key.
    QString text(QStringView section, QStringView key, const QString& builtIn) const;
    QString text(QStringView section, int key, const QString& builtIn) const;
    // Whether the file has the key; false without a file.
    bool has(QStringView section, QStringView key) const;
    // The locale of the file's Windows language identifier, for dates and numbers; the
    // default locale without a file or for an identifier that names none.
    QLocale locale() const;

private:
    LanguageFile m_file;
    bool m_loaded = false;
    std::optional<QLocale> m_locale;
};

// The language files found at start-up, in the order of the Language menu.
const QList<TLangFile>& languageList();
void setLanguageList(QList<TLangFile> list);

// The language applied last and its index into the list; -1 (and the built-in texts) until
// one was applied.
const Language& currentLanguage();
int currentLanguageIndex();
void setCurrentLanguage(int index, Language language);
// Back to no language at all (for tests, and a program without language files).
void resetCurrentLanguage();

// Writes each problem of the file with `log`, the ones already written in this run left out: at
// most LanguageFile::kProblemsKept lines per file and run, then one line with the number left.
void logLanguageProblems(const LanguageFile& file, const std::function<void(const QString&)>& log);
