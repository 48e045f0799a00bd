#include "LetterboxdReader.h"

#include "CsvReader.h"
#include "FieldValues.h"
#include "TransferRefusal.h"
#include "ZipArchive.h"

#include "core/ReplaceableTexts.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <optional>

namespace {

constexpr int64_t kMaxFileBytes = int64_t{200} * 1024 * 1024;

enum class Kind { Watched, Ratings, Diary, Reviews, Watchlist, Import };

// The export's files, in the order they are read: the order titles first appear in.
const struct {
    const char* member;
    Kind kind;
} kExportFiles[] = {
    {"watched.csv", Kind::Watched}, {"diary.csv", Kind::Diary},         {"reviews.csv", Kind::Reviews},
    {"ratings.csv", Kind::Ratings}, {"watchlist.csv", Kind::Watchlist},
};

[[noreturn]] void refuse(TextId id, const QStringList& args)
{
    throw TransferRefusal(formatText(Txt(id), args));
}

// A cell as a reason quotes it: a long one cut short.
QString shown(const QString& cell)
{
    constexpr qsizetype kLongest = 60;
    return cell.size() <= kLongest ? cell : cell.left(kLongest) + u'…';
}

// What is known of a title across the files, before it becomes a record.
struct Title {
    TransferRecord record;
    bool watched = false;
    bool onWatchlist = false;
    bool ratedInRatings = false; // ratings.csv holds the current rating; a diary's is older
    QDate ratingDate;
    QDate reviewDate;
    QDate firstLogged;
    QDate lastWatched;
};

// One row's fields, checked.
struct Row {
    QString name;
    int year = 0;
    QDate date;
    QDate watchedDate;
    int rating = 0; // 1 to 10
    QString review;
    int32_t imdbNumber = 0;
    QStringList directors;
};

class Columns {
public:
    Columns(const CsvReader& reader, Kind kind)
    {
        const bool import = kind == Kind::Import;
        m_name = reader.column(import ? u"Title" : u"Name");
        m_year = reader.column(u"Year");
        m_date = reader.column(u"Date");
        m_watchedDate = reader.column(import ? u"WatchedDate" : u"Watched Date");
        m_rating = reader.column(u"Rating");
        m_rating10 = import ? reader.column(u"Rating10") : -1;
        m_review = reader.column(u"Review");
        m_imdb = import ? reader.column(u"imdbID") : -1;
        m_directors = import ? reader.column(u"Directors") : -1;
    }

    // The row's fields, or the reason it cannot be used.
    std::optional<Row> read(const QStringList& cells, QString& reason) const;

private:
    static QString cell(const QStringList& cells, int column)
    {
        return column >= 0 && column < cells.size() ? cells[column].trimmed() : QString();
    }

    int m_name = -1;
    int m_year = -1;
    int m_date = -1;
    int m_watchedDate = -1;
    int m_rating = -1;
    int m_rating10 = -1;
    int m_review = -1;
    int m_imdb = -1;
    int m_directors = -1;
};

std::optional<Row> Columns::read(const QStringList& cells, QString& reason) const
{
    Row row;
    row.name = cell(cells, m_name);
    if (row.name.isEmpty()) {
        reason = Txt(TextId::ErrImportNoTitle);
        return std::nullopt;
    }
    if (const QString year = cell(cells, m_year); !year.isEmpty()) {
        const std::optional<int> value = parseYear(year);
        if (!value) {
            reason = formatText(Txt(TextId::ErrImportYear), {shown(year), QString::number(kTransferMinYear),
                                                             QString::number(transferMaxYear())});
            return std::nullopt;
        }
        row.year = *value;
    }
    for (const auto& [column, date] :
         {std::pair{m_date, &row.date}, std::pair{m_watchedDate, &row.watchedDate}}) {
        const QString text = cell(cells, column);
        if (text.isEmpty())
            continue;
        *date = QDate::fromString(text, Qt::ISODate);
        if (!date->isValid()) {
            reason = formatTxt(TextId::ErrImportLetterboxdBadDate, shown(text));
            return std::nullopt;
        }
    }
    if (const QString stars = cell(cells, m_rating); !stars.isEmpty()) {
        bool ok = false;
        const double value = stars.toDouble(&ok);
        const double doubled = value * 2;
        if (!ok || doubled < 1 || doubled > 10 || doubled != std::floor(doubled)) {
            reason = formatTxt(TextId::ErrImportLetterboxdBadRating, shown(stars));
            return std::nullopt;
        }
        row.rating = static_cast<int>(doubled);
    }
    if (const QString tenths = cell(cells, m_rating10); !tenths.isEmpty()) {
        bool ok = false;
        const int value = tenths.toInt(&ok);
        if (!ok || value < 1 || value > 10) {
            reason = formatTxt(TextId::ErrImportLetterboxdBadRating10, shown(tenths));
            return std::nullopt;
        }
        row.rating = value; // the finer of the two when a row has both
    }
    if (const QString imdb = cell(cells, m_imdb); !imdb.isEmpty()) {
        const std::optional<int32_t> number = parseImdbId(imdb);
        if (!number) {
            reason = formatTxt(TextId::ErrImportImdbId, shown(imdb));
            return std::nullopt;
        }
        row.imdbNumber = *number;
    }
    row.review = cell(cells, m_review);
    row.directors = parseList(cell(cells, m_directors));
    return row;
}

class Merger {
public:
    void read(const QByteArray& bytes, const QString& source, std::optional<Kind> kind);
    TransferBatch finish();

private:
    void take(Kind kind, const Row& row, const QString& source, int line);

    QList<Title> m_titles;
    QHash<QString, qsizetype> m_byKey; // folded name and year
    QList<SkippedRow> m_skipped;
};

// The kind of a lone CSV file, by its columns, and by its name where those do not tell.
Kind kindOf(const CsvReader& reader)
{
    if (reader.column(u"Name") < 0)
        return Kind::Import;
    if (reader.column(u"Review") >= 0)
        return Kind::Reviews;
    if (reader.column(u"Watched Date") >= 0)
        return Kind::Diary;
    if (reader.column(u"Rating") >= 0)
        return Kind::Ratings;
    return QFileInfo(reader.source()).fileName().contains(u"watchlist", Qt::CaseInsensitive) ? Kind::Watchlist
                                                                                             : Kind::Watched;
}

void Merger::read(const QByteArray& bytes, const QString& source, std::optional<Kind> kind)
{
    CsvReader reader(bytes, source);
    if (reader.column(u"Name") < 0 && reader.column(u"Title") < 0)
        refuse(TextId::ErrImportLetterboxdNotLetterboxd, {source});
    const Kind read = kind.value_or(kindOf(reader));
    const Columns columns(reader, read);
    CsvRow row;
    QString reason;
    while (reader.next(row)) {
        if (const std::optional<Row> fields = columns.read(row.cells, reason))
            take(read, *fields, source, row.line);
        else
            m_skipped.append({source, row.line, reason});
    }
    m_skipped.append(reader.skipped());
}

void Merger::take(Kind kind, const Row& row, const QString& source, int line)
{
    const QString key = row.name.toCaseFolded() + u'\n' + QString::number(row.year);
    auto found = m_byKey.constFind(key);
    if (found == m_byKey.constEnd()) {
        Title title;
        title.record.source = source;
        title.record.line = line;
        title.record.title = row.name;
        title.record.year = row.year;
        found = m_byKey.insert(key, m_titles.size());
        m_titles.append(std::move(title));
    }
    Title& title = m_titles[*found];
    TransferRecord& record = title.record;

    if (row.date.isValid() && (!title.firstLogged.isValid() || row.date < title.firstLogged))
        title.firstLogged = row.date;
    // A diary entry's day is when it was watched; its Date is when it was logged.
    const QDate when = row.watchedDate.isValid() ? row.watchedDate : row.date;

    switch (kind) {
    case Kind::Watched:
        title.watched = true;
        break;
    case Kind::Ratings:
        if (row.rating) {
            record.rating = row.rating;
            title.ratedInRatings = true;
        }
        break;
    case Kind::Diary:
    case Kind::Reviews:
    case Kind::Import:
        if (kind != Kind::Import || row.watchedDate.isValid())
            title.watched = true;
        if (row.watchedDate.isValid() &&
            (!title.lastWatched.isValid() || row.watchedDate > title.lastWatched))
            title.lastWatched = row.watchedDate;
        if (row.rating && !title.ratedInRatings &&
            (!title.ratingDate.isValid() || when >= title.ratingDate)) {
            record.rating = row.rating;
            title.ratingDate = when;
        }
        if (!row.review.isEmpty() && (!title.reviewDate.isValid() || when >= title.reviewDate)) {
            record.review = row.review;
            title.reviewDate = when;
        }
        if (row.imdbNumber)
            record.imdbNumber = row.imdbNumber;
        if (!row.directors.isEmpty())
            record.directors = row.directors;
        break;
    case Kind::Watchlist:
        title.onWatchlist = true;
        break;
    }
}

TransferBatch Merger::finish()
{
    TransferBatch batch;
    batch.records.reserve(m_titles.size());
    for (Title& title : m_titles) {
        TransferRecord& record = title.record;
        if (title.watched) {
            record.seen = true;
        } else if (title.onWatchlist) {
            // Only wanted: a title also watched is no longer on the list that matters.
            record.seen = false;
            record.folderPath = {kLetterboxdWatchlistFolder};
        }
        if (title.lastWatched.isValid())
            record.dateWatched = QDateTime(title.lastWatched, QTime(0, 0));
        if (title.firstLogged.isValid())
            record.dateAdded = QDateTime(title.firstLogged, QTime(0, 0));
        batch.records.append(std::move(record));
    }
    batch.skipped = std::move(m_skipped);
    return batch;
}

TransferBatch readExport(ZipArchive archive, const QString& source)
{
    Merger merger;
    bool any = false;
    for (const auto& file : kExportFiles) {
        const QString member = QLatin1String(file.member);
        if (!archive.contains(member))
            continue;
        any = true;
        merger.read(archive.read(member), source + u'/' + member, file.kind);
    }
    if (!any)
        refuse(TextId::ErrImportLetterboxdNoExport, {source});
    return merger.finish();
}

} // namespace

TransferBatch readLetterboxd(const QByteArray& bytes, const QString& source)
{
    if (ZipArchive::looksLikeZip(bytes))
        return readExport(ZipArchive::fromBytes(bytes, source), source);
    return readLetterboxdFiles({{source, bytes}});
}

TransferBatch readLetterboxdFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(TextId::ErrImportFileUnreadable, {path, file.errorString()});
    if (ZipArchive::looksLikeZip(file.peek(4))) {
        file.close();
        return readExport(ZipArchive::fromFile(path), path);
    }
    if (file.size() > kMaxFileBytes)
        refuse(TextId::ErrImportFileTooLarge, {path, QString::number(kMaxFileBytes / (1024 * 1024))});
    return readLetterboxdFiles({{path, file.readAll()}});
}

TransferBatch readLetterboxdFiles(const QList<QPair<QString, QByteArray>>& files)
{
    Merger merger;
    for (const auto& [source, bytes] : files)
        merger.read(bytes, source, std::nullopt);
    return merger.finish();
}
