#include "Language.h"

#include "LanguageList.h"

#include <QHash>
#include <QSet>

namespace {

struct State {
    QList<TLangFile> list;
    Language language;
    int index = -1;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

Language::Language(LanguageFile file)
    : m_file(std::move(file))
    , m_loaded(true)
{
    bool ok = false;
    const uint id = m_file.value(u"Language", u"LangId").toUInt(&ok);
    const QString name = ok ? localeNameOfLanguageId(id) : QString();
    if (!name.isEmpty() && QLocale(name).language() != QLocale::C)
        m_locale = QLocale(name);
}

QLocale Language::locale() const
{
    return m_locale.value_or(QLocale());
}

QString Language::text(QStringView section, QStringView key, const QString& builtIn) const
{
    if (!m_loaded)
        return builtIn;
    return m_file.value(section, key);
}

QString Language::text(QStringView section, int key, const QString& builtIn) const
{
    return text(section, QString::number(key), builtIn);
}

bool Language::has(QStringView section, QStringView key) const
{
    // Asks for the flag and not the value, so a key with an empty value still counts as present.
    bool found = false;
    if (m_loaded)
        m_file.value(section, key, &found);
    return found;
}

const QList<TLangFile>& languageList()
{
    return state().list;
}

void setLanguageList(QList<TLangFile> list)
{
    state().list = std::move(list);
}

const Language& currentLanguage()
{
    return state().language;
}

int currentLanguageIndex()
{
    return state().index;
}

void setCurrentLanguage(int index, Language language)
{
    state().language = std::move(language);
    state().index = index;
}

void resetCurrentLanguage()
{
    // A fresh state drops the list of files too, not just the language.
    state() = State{};
}

void logLanguageProblems(const LanguageFile& file, const std::function<void(const QString&)>& log)
{
    if (!log)
        return;
    struct Logged {
        QSet<QString> lines;
        bool counted = false;
    };
    // A file read again in the same run adds nothing; one full of faults adds a bounded number.
    static QHash<QString, Logged> written;
    Logged& logged = written[file.path()];
    for (const QString& problem : file.problems()) {
        if (!logged.lines.contains(problem)) {
            logged.lines.insert(problem);
            log(problem);
        }
    }
    const qsizetype left = file.problemCount() - file.problems().size();
    if (left > 0 && !logged.counted) {
        logged.counted = true;
        log(QStringLiteral("%1: %2 more problems of this file not written").arg(file.path()).arg(left));
    }
}
