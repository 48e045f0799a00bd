#include "FieldValues.h"

#include <QRegularExpression>

#include <cmath>

namespace {

std::optional<int> wholeNumber(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool isGuardedStart(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

} // namespace

int transferMaxYear()
{
    return QDate::currentDate().year() + 1;
}

QStringView unguardedCell(QStringView cell)
{
    if (cell.size() >= 2 && cell[0] == u'\'' && isGuardedStart(cell[1]))
        return cell.sliced(1);
    return cell;
}

std::optional<int32_t> parseImdbId(QStringView text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:(?:https?://)?(?:[a-z]+\\.)?imdb\\.com/title/)?tt(\\d{1,9})/?(?:[?#].*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text.trimmed().toString());
    if (!match.hasMatch())
        return std::nullopt;
    const int number = match.capturedView(1).toInt();
    if (number <= 0)
        return std::nullopt;
    return number;
}

QString imdbIdText(int32_t number)
{
    return QStringLiteral("tt%1").arg(number, 7, 10, QLatin1Char('0'));
}

QString imdbUrl(int32_t number)
{
    return QStringLiteral("https://www.imdb.com/title/%1/").arg(imdbIdText(number));
}

std::optional<int> parseYear(QStringView text)
{
    const std::optional<int> year = wholeNumber(text);
    if (!year || *year < kTransferMinYear || *year > transferMaxYear())
        return std::nullopt;
    return year;
}

std::optional<int> parseRating(QStringView text)
{
    QString spelled = text.trimmed().toString();
    spelled.replace(u',', u'.');
    bool ok = false;
    const double value = spelled.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double rounded = std::floor(value + 0.5);
    if (rounded < 1 || rounded > 10)
        return std::nullopt;
    return int(rounded);
}

std::optional<int> parseRuntime(QStringView text)
{
    const std::optional<int> minutes = wholeNumber(text);
    if (!minutes || *minutes < 1 || *minutes > kTransferMaxRuntime)
        return std::nullopt;
    return minutes;
}

std::optional<int16_t> parseMediaCount(QStringView text)
{
    const std::optional<int> count = wholeNumber(text);
    if (!count || *count < 1 || *count > 999)
        return std::nullopt;
    return int16_t(*count);
}

std::optional<bool> parseFlag(QStringView text)
{
    text = text.trimmed();
    for (const char16_t* yes : {u"yes", u"true", u"1", u"x", u"да", u"+"}) {
        if (text.compare(QStringView(yes), Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const char16_t* no : {u"no", u"false", u"0", u"нет", u"-"}) {
        if (text.compare(QStringView(no), Qt::CaseInsensitive) == 0)
            return false;
    }
    return std::nullopt;
}

QString flagText(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

QStringList parseList(QStringView text)
{
    QStringList names;
    for (const QStringView part : text.split(u',')) {
        const QStringView name = part.trimmed();
        if (!name.isEmpty())
            names.append(name.toString());
    }
    return names;
}

QString listText(const QStringList& names)
{
    return names.join(QStringLiteral(", "));
}

QStringList parseFolderPath(QStringView text)
{
    QStringList path;
    for (const QStringView part : text.split(u'/')) {
        const QStringView name = part.trimmed();
        if (!name.isEmpty())
            path.append(name.toString());
    }
    return path;
}

QString folderPathText(const QStringList& path)
{
    return path.join(QStringLiteral(" / "));
}

QDate parseDate(QStringView text)
{
    text = text.trimmed();
    if (text.size() > 10)
        return parseDateTime(text).date();
    QDate date = QDate::fromString(text.toString(), Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(text.toString(), QStringLiteral("dd.MM.yyyy"));
    return date;
}

QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QDateTime parseDateTime(QStringView text)
{
    const QString spelled = text.trimmed().toString();
    if (spelled.size() <= 10) {
        const QDate date = parseDate(spelled);
        return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
    }
    QDateTime moment = QDateTime::fromString(spelled, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!moment.isValid())
        moment = QDateTime::fromString(spelled, Qt::ISODate);
    if (!moment.isValid())
        moment = QDateTime::fromString(spelled, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    if (!moment.isValid())
        moment = QDateTime::fromString(spelled, QStringLiteral("dd.MM.yyyy HH:mm"));
    return moment;
}

QString dateTimeText(const QDateTime& moment)
{
    return moment.isValid() ? moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                            : QString();
}

std::optional<int16_t> parseCode(CodeTableId table, QStringView text)
{
    text = text.trimmed();
    const QStringList& entries = codeTable(table);
    if (const std::optional<int> number = wholeNumber(text)) {
        if (*number < entries.size())
            return int16_t(*number);
        return std::nullopt;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!entries[i].isEmpty() && text.compare(entries[i], Qt::CaseInsensitive) == 0)
            return int16_t(i);
    }
    return std::nullopt;
}

QString codeText(CodeTableId table, int16_t index)
{
    // The text when it reads back as the same entry (no earlier entry spelled alike), else the number.
    const QStringList& entries = codeTable(table);
    if (index >= 0 && index < entries.size() && parseCode(table, entries[index]) == index)
        return entries[index];
    return QString::number(index);
}
