#include "Language.h"

#include "LanguageList.h"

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
    state() = State{};
}

void logLanguageProblems(const LanguageFile& file, const std::function<void(const QString&)>& log)
{
    static QSet<QString> written;
    for (const QString& problem : file.problems()) {
        if (log && !written.contains(problem)) {
            written.insert(problem);
            log(problem);
        }
    }
}
