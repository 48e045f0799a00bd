#include "SearchQuery.h"

#include <QStringList>

#include <optional>

namespace {

enum class ValueKind { Text, Number, YesNo };

struct FieldName {
    const char16_t* name;
    SearchField field;
    ValueKind kind;
};

constexpr FieldName kFields[] = {
    {u"year", SearchField::Year, ValueKind::Number},
    {u"director", SearchField::Director, ValueKind::Text},
    {u"cast", SearchField::Cast, ValueKind::Text},
    {u"genre", SearchField::Genre, ValueKind::Text},
    {u"country", SearchField::Country, ValueKind::Text},
    {u"seen", SearchField::Seen, ValueKind::YesNo},
    {u"rating", SearchField::Rating, ValueKind::Number},
    {u"medium", SearchField::Medium, ValueKind::Text},
    {u"lent", SearchField::Lent, ValueKind::YesNo},
    {u"folder", SearchField::Folder, ValueKind::Text},
};

const FieldName* fieldNamed(QStringView name)
{
    for (const FieldName& each : kFields) {
        if (name.compare(QStringView(each.name), Qt::CaseInsensitive) == 0)
            return &each;
    }
    return nullptr;
}

std::optional<int> number(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || text.startsWith(u'+') || text.startsWith(u'-'))
        return std::nullopt;
    return value;
}

// Fills the term's range from the value; false when it is no range.
bool readRange(QStringView value, SearchTerm& term)
{
    const auto bound = [](QStringView text, int& into) {
        const std::optional<int> n = number(text);
        if (n)
            into = *n;
        return n.has_value();
    };
    if (const qsizetype dots = value.indexOf(u".."); dots >= 0) {
        const QStringView from = value.left(dots);
        const QStringView to = value.mid(dots + 2);
        if (from.isEmpty() && to.isEmpty())
            return false;
        return (from.isEmpty() || bound(from, term.low)) && (to.isEmpty() || bound(to, term.high)) &&
               term.low <= term.high;
    }
    int n = 0;
    if (value.startsWith(u">=") && bound(value.mid(2), n)) {
        term.low = n;
        return true;
    }
    if (value.startsWith(u"<=") && bound(value.mid(2), n)) {
        term.high = n;
        return true;
    }
    if (value.startsWith(u'>') && bound(value.mid(1), n) && n < std::numeric_limits<int>::max()) {
        term.low = n + 1;
        return true;
    }
    if (value.startsWith(u'<') && bound(value.mid(1), n) && n > 0) {
        term.high = n - 1;
        return true;
    }
    if (value.startsWith(u'=') && bound(value.mid(1), n)) {
        term.low = term.high = n;
        return true;
    }
    if (bound(value, n)) {
        term.low = term.high = n;
        return true;
    }
    return false;
}

bool readYesNo(QStringView value, SearchTerm& term)
{
    for (const char16_t* yes : {u"yes", u"да"}) {
        if (value.compare(QStringView(yes), Qt::CaseInsensitive) == 0) {
            term.yes = true;
            return true;
        }
    }
    for (const char16_t* no : {u"no", u"нет"}) {
        if (value.compare(QStringView(no), Qt::CaseInsensitive) == 0) {
            term.yes = false;
            return true;
        }
    }
    return false;
}

struct Word {
    QString text;  // as typed, quotes included
    QString name;  // before the colon, when there is one
    QString value; // after it, without the quotes
    bool hasColon = false;
};

// The words of the text; a quoted value keeps its spaces.
QList<Word> wordsOf(const QString& text)
{
    QList<Word> words;
    qsizetype at = 0;
    const qsizetype size = text.size();
    while (at < size) {
        while (at < size && text[at].isSpace())
            ++at;
        if (at >= size)
            break;
        const qsizetype start = at;
        Word word;
        while (at < size && !text[at].isSpace() && text[at] != u':')
            ++at;
        if (at < size && text[at] == u':') {
            word.hasColon = true;
            word.name = text.mid(start, at - start);
            ++at;
            if (at < size && text[at] == u'"') {
                const qsizetype close = text.indexOf(u'"', at + 1);
                const qsizetype end = close < 0 ? size : close;
                word.value = text.mid(at + 1, end - at - 1);
                at = close < 0 ? size : close + 1;
            } else {
                const qsizetype valueStart = at;
                while (at < size && !text[at].isSpace())
                    ++at;
                word.value = text.mid(valueStart, at - valueStart);
            }
        } else {
            while (at < size && !text[at].isSpace())
                ++at;
        }
        word.text = text.mid(start, at - start);
        words << word;
    }
    return words;
}

} // namespace

SearchQuery parseSearchQuery(const QString& text)
{
    SearchQuery query;
    QStringList plain;
    bool anyTerm = false;
    for (const Word& word : wordsOf(text)) {
        const FieldName* field = word.hasColon ? fieldNamed(word.name) : nullptr;
        if (!field) {
            plain << word.text;
            continue;
        }
        const QString value = word.value.simplified();
        if (value.isEmpty()) {
            anyTerm = true;
            continue;
        }
        SearchTerm term;
        term.field = field->field;
        bool taken = true;
        switch (field->kind) {
        case ValueKind::Text:
            term.text = value;
            break;
        case ValueKind::Number:
            taken = readRange(value, term);
            break;
        case ValueKind::YesNo:
            taken = readYesNo(value, term);
            break;
        }
        if (!taken) {
            plain << word.text;
            continue;
        }
        anyTerm = true;
        query.terms << term;
    }
    query.words = anyTerm ? plain.join(u' ') : text;
    return query;
}
