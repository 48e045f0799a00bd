#include "LanguageFile.h"

#include <QFile>
#include <QStringDecoder>

namespace {

QString folded(QStringView name)
{
    return name.trimmed().toString().toCaseFolded();
}

QString decode(const QByteArray& bytes)
{
    // Stateless makes a character cut off at the very end an error too, instead of being held back
    // for more input, so such bytes go on to the next encoding.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Older language files were written in the Cyrillic Windows code page.
    QStringDecoder cyrillic("windows-1251");
    // Whether this code page is available depends on the Qt build; Latin-1 accepts any byte and so
    // is the last resort.
    if (cyrillic.isValid())
        return cyrillic.decode(bytes);
    return QString::fromLatin1(bytes);
}

// As the platform's reader does: blanks around the value go, and so does one pair of double
// quotes around it, which is how a value keeps a blank at its end.
QString unquoted(QStringView value)
{
    value = value.trimmed();
    // The size test keeps a lone quote from being taken for a pair. Nothing is trimmed after the
    // quotes go, so " a " in quotes keeps both blanks.
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = value.mid(1, value.size() - 2);
    return value.toString();
}

} // namespace

LanguageFile LanguageFile::read(const QString& path)
{
    QFile file(path);
    // The path is kept and readable() stays false, which tells this result from that of an empty
    // file.
    if (!file.open(QIODevice::ReadOnly)) {
        LanguageFile none;
        none.m_path = path;
        return none;
    }
    return parse(file.readAll(), path);
}

LanguageFile LanguageFile::readHead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LanguageFile none;
        none.m_path = path;
        return none;
    }
    QByteArray head;
    head.reserve(4096);
    for (qsizetype lines = 0; lines < kHeadLines && !file.atEnd(); ++lines) {
        const QByteArray line = file.readLine(kHeadBytes - head.size() + 1);
        // A line cut by the limit is left out whole: a cut in a character would change the
        // file's reading.
        if (head.size() + line.size() > kHeadBytes || (!line.endsWith('\n') && !file.atEnd()))
            break;
        head += line;
    }
    return parse(head, path);
}

LanguageFile LanguageFile::parse(const QByteArray& bytes, const QString& path)
{
    LanguageFile result;
    result.m_path = path;
    result.m_readable = true;
    QString text = decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const auto problem = [&](qsizetype line, const QString& what) {
        ++result.m_problemCount;
        if (result.m_problems.size() < kProblemsKept)
            result.m_problems.append(QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(what));
    };
    QHash<QString, QString>* section = nullptr;
    qsizetype number = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        ++number;
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            if (close < 0 || folded(trimmed.mid(1, close - 1)).isEmpty()) {
                problem(number, QStringLiteral("broken section header skipped"));
                section = nullptr; // its keys belong to no section either
                continue;
            }
            section = &result.m_sections[folded(trimmed.mid(1, close - 1))];
            continue;
        }
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals <= 0 || folded(trimmed.left(equals)).isEmpty()) {
            problem(number, QStringLiteral("line without a key and an equals sign skipped"));
            continue;
        }
        if (!section) {
            problem(number, QStringLiteral("key outside any section skipped"));
            continue;
        }
        const QString key = folded(trimmed.left(equals));
        if (section->contains(key)) {
            problem(number, QStringLiteral("repeated key \"%1\" ignored, the first one holds").arg(key));
            continue;
        }
        QString value = unquoted(trimmed.mid(equals + 1));
        if (value.size() > kMaxValueLength) {
            problem(number, QStringLiteral("value of \"%1\" longer than %2 characters cut there")
                                .arg(key)
                                .arg(kMaxValueLength));
            value.truncate(kMaxValueLength);
        }
        section->insert(key, value);
    }
    return result;
}

QString LanguageFile::value(QStringView section, QStringView key, bool* found) const
{
    const auto s = m_sections.constFind(folded(section));
    if (s != m_sections.cend()) {
        const auto k = s->constFind(folded(key));
        if (k != s->cend()) {
            if (found)
                *found = true;
            return *k;
        }
    }
    if (found)
        *found = false;
    return {};
}

bool LanguageFile::hasSection(QStringView section) const
{
    return m_sections.contains(folded(section));
}

QStringList LanguageFile::keys(QStringView section) const
{
    // A missing section yields an empty table here, and so an empty list.
    return m_sections.value(folded(section)).keys();
}
