#include "FilmList.h"

#include "CatalogueDatabase.h"
#include "KeyLists.h"
#include "NativeCursor.h"
#include "TransactionGuard.h"
#include "core/CatalogueError.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// Positions in the select list of readFilmList, counted from 0: a column added there needs an
// entry at the same place here and in kColumnKinds.
enum Column {
    cPropertiesId,
    cTitleId,
    cOwner,
    cName,
    cFilmType,
    cQuality,
    cMediaCount,
    cRating,
    cAccess,
    cMarker,
    cSeen,
    cAddDate,
    cBorrowerId,
    cBorrower,
    cTakeDate,
    cFolder,
};

using Kind = NativeCursor::Kind;
constexpr Kind kColumnKinds[] = {
    Kind::Integer, Kind::Integer, Kind::Integer,  Kind::Text,    Kind::Integer, Kind::Integer,
    Kind::Integer, Kind::Integer, Kind::Integer,  Kind::Integer, Kind::Integer, Kind::DateTime,
    Kind::Integer, Kind::Text,    Kind::DateTime, Kind::Integer,
};
// Checks the count alone, 16 kinds for a cFolder of 15; two kinds swapped would still compile.
static_assert(std::size(kColumnKinds) == cFolder + 1);

// Fills a row from any reader with the cursor's accessors.
template <typename Reader> void readRow(const Reader& in, FilmListRow& r)
{
    r.propertiesId = in.integer(cPropertiesId);
    r.titleId = in.integer(cTitleId);
    r.owner = in.integer(cOwner);
    r.name = in.text(cName);
    r.filmType = static_cast<int16_t>(in.integer(cFilmType));
    r.quality = static_cast<int16_t>(in.integer(cQuality));
    r.mediaCount = static_cast<int16_t>(in.integer(cMediaCount));
    r.rating = static_cast<int16_t>(in.integer(cRating));
    r.accessRights = static_cast<int16_t>(in.integer(cAccess));
    r.marker = static_cast<int16_t>(in.integer(cMarker));
    r.seen = static_cast<int16_t>(in.integer(cSeen));
    r.dateAdded = in.dateTime(cAddDate);
    r.borrowerId = in.integer(cBorrowerId);
    r.borrowerName = in.text(cBorrower);
    r.dateLent = in.dateTime(cTakeDate);
    r.folderId = in.integer(cFolder);
}

// The same accessors over the query's values; NULL reads as 0 or empty.
struct QueryRow {
    const CatalogueQuery& q;
    qint32 integer(int column) const { return q.field(column).toInt(); }
    QString text(int column) const { return q.field(column).toString(); }
    PlatformDateTime dateTime(int column) const { return toPlatformDateTime(q.field(column).toDateTime()); }
};

void readThroughQuery(CatalogueQuery& q, QList<FilmListRow>& rows)
{
    // openUnfetched() has not read the first row, so next() has to come before the first eof()
    // test.
    for (q.next(); !q.eof(); q.next())
        readRow(QueryRow{q}, rows.emplace_back());
}

// The statement of a film list read, its parameters bound; more conditions may follow.
void selectFilmList(CatalogueQuery& q, int32_t owner, int32_t folderId)
{
    q.setSql(QStringLiteral(
        "select p.PROPERTIES_ID, p.ALL_FILMS_ID, p.FRIEND_ID_LNK, f.NAME_U, p.FILM_TYPE, p.QUALITY_RATING, "
        "p.DEVICE_COUNT, f.FILM_RATING, p.ACCESS_RIGHTS, p.MARKER, f.FILM_SEE, p.ADD_DATE, "
        "p.TAKE_FRIEND_ID, p.TAKE_FRIEND_NAME_U, p.TAKE_DATE, p.FOLDER_BASE_ID"));
    q.addSql(QStringLiteral("from FILM_PROPERTIES p, All_Films f where p.STATUS=0 AND p.All_Films_Id=f.ID "
                            "AND p.FRIEND_ID_LNK=:val1"));
    q.bind(0, owner);
    if (folderId != 0) {
        q.addSql(QStringLiteral("AND p.FOLDER_BASE_ID=:val2"));
        q.bind(1, folderId);
    }
}

} // namespace

QList<FilmListRow> readFilmList(int32_t owner, int32_t folderId)
{
    return readFilmList(owner, folderId, FilmListReader::Fastest);
}

namespace {

// Opens the list's select on `q` without reading from it.
void openFilmList(CatalogueQuery& q, int32_t owner, int32_t folderId)
{
    // Only the columns a grid shows: the review would double the read.
    selectFilmList(q, owner, folderId);
    q.openUnfetched();
}

// The engine's cursor over the opened select, or null for reading through the query.
std::unique_ptr<NativeCursor> openCursor(CatalogueQuery& q, FilmListReader reader)
{
    if (reader == FilmListReader::Query)
        return nullptr;
    QString refusal;
    std::unique_ptr<NativeCursor> cursor = NativeCursor::open(q, kColumnKinds, &refusal);
    if (!cursor && reader == FilmListReader::Engine)
        throw CatalogueError(
            QStringLiteral("The film list cannot be read from the engine: %1.").arg(refusal));
    if (!cursor) {
        // Slower, never wrong: say so once, for whoever wonders why.
        static bool told = false;
        if (!told)
            qWarning("The film list is read through the SQL driver: %s", qUtf8Printable(refusal));
        told = true;
    }
    return cursor;
}

} // namespace

QList<FilmListRow> readFilmList(int32_t owner, int32_t folderId, FilmListReader reader)
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    openFilmList(q, owner, folderId);
    QList<FilmListRow> rows;
    std::unique_ptr<NativeCursor> cursor = openCursor(q, reader);
    if (cursor) {
        while (cursor->next())
            readRow(*cursor, rows.emplace_back());
        cursor.reset();
    } else {
        readThroughQuery(q, rows);
    }
    q.close();
    return rows;
}

QList<FilmListRow> readFilmListCopies(int32_t owner, int32_t folderId,
                                      const std::vector<int32_t>& propertiesIds)
{
    // Keys by the few hundred: a statement's text stays short.
    constexpr qsizetype kKeysPerRead = 200;
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    QList<FilmListRow> rows;
    for (const QString& keys : keyLists(propertiesIds, kKeysPerRead)) {
        selectFilmList(q, owner, folderId);
        q.addSql(QStringLiteral("AND p.PROPERTIES_ID in (%1)").arg(keys));
        q.openUnfetched();
        readThroughQuery(q, rows);
        q.close();
    }
    return rows;
}
qsizetype fetchFilmListOnly(int32_t owner)
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    openFilmList(c.query, owner, 0);
    std::unique_ptr<NativeCursor> cursor = openCursor(c.query, FilmListReader::Engine);
    qsizetype rows = 0;
    while (cursor->next())
        ++rows;
    cursor.reset();
    c.query.close();
    return rows;
}

struct FilmListSlices::Private {
    explicit Private(CatalogueDatabase& database)
        : query(database)
    {
    }
    CatalogueDatabase* database = nullptr;
    CatalogueQuery query;
    std::unique_ptr<NativeCursor> cursor;
    QList<FilmListRow> early; // read at once when opened inside the main transaction
    qsizetype earlyTaken = 0;
    bool open = false;
    bool atEnd = false;
    bool closed = false;

    void close()
    {
        cursor.reset();
        query.close();
        if (open)
            database->dropOpenReader(this);
        open = false;
        atEnd = true;
    }
};

FilmListSlices::FilmListSlices(int32_t owner, int32_t folderId)
    : d(std::make_unique<Private>(catalogue().database))
{
    Catalogue& c = catalogue();
    d->database = &c.database;
    if (c.transaction.active()) {
        d->early = readFilmList(owner, folderId);
        return;
    }
    // Outside the main transaction the driver gives the select a transaction of its own,
    // which lives as long as the select.
    openFilmList(d->query, owner, folderId);
    d->cursor = openCursor(d->query, FilmListReader::Fastest);
    d->open = true;
    Private* p = d.get();
    c.database.keepOpenReader(p, [p] {
        p->open = false;
        p->close();
        p->closed = true;
    });
    if (!d->cursor)
        d->query.next(); // the query's reading positions on the first row
}

FilmListSlices::~FilmListSlices()
{
    d->close();
}

bool FilmListSlices::read(QList<FilmListRow>& rows, qsizetype maxRows)
{
    if (d->atEnd)
        return false;
    if (!d->open) {
        const qsizetype n = std::min(maxRows, d->early.size() - d->earlyTaken);
        rows.append(d->early.mid(d->earlyTaken, n));
        d->earlyTaken += n;
        if (d->earlyTaken == d->early.size()) {
            d->early.clear();
            d->atEnd = true;
        }
        return !d->atEnd;
    }
    try {
        for (qsizetype i = 0; i < maxRows; ++i) {
            if (d->cursor) {
                if (!d->cursor->next()) {
                    d->close();
                    return false;
                }
                readRow(*d->cursor, rows.emplace_back());
            } else {
                if (d->query.eof()) {
                    d->close();
                    return false;
                }
                readRow(QueryRow{d->query}, rows.emplace_back());
                d->query.next();
            }
        }
    } catch (...) {
        d->close();
        throw;
    }
    return true;
}

bool FilmListSlices::atEnd() const
{
    return d->atEnd;
}

bool FilmListSlices::closed() const
{
    return d->closed;
}
