#include "UploadOperations.h"

#include "CatalogueDatabase.h"
#include "TransactionGuard.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

int columnOf(const CatalogueQuery& row, const char* name)
{
    return row.requiredFieldIndex(QLatin1String(name));
}

int16_t int16At(const CatalogueQuery& row, int column)
{
    return static_cast<int16_t>(row.field(column).toInt());
}

int32_t int32At(const CatalogueQuery& row, int column)
{
    return row.field(column).toInt();
}

PlatformDateTime dateAt(const CatalogueQuery& row, int column)
{
    const QVariant value = row.field(column);
    return value.isNull() ? 0.0 : toPlatformDateTime(value.toDateTime());
}

// The columns of a select of FILM_PROPERTIES' columns, looked up once for all its rows: a
// lookup by name compares the names of all columns.
struct CopyColumns {
    explicit CopyColumns(const CatalogueQuery& q)
        : propertiesId(columnOf(q, "PROPERTIES_ID"))
        , titleId(columnOf(q, "ALL_FILMS_ID"))
        , owner(columnOf(q, "FRIEND_ID_LNK"))
        , status(columnOf(q, "STATUS"))
        , filmType(columnOf(q, "FILM_TYPE"))
        , marker(columnOf(q, "MARKER"))
        , accessRights(columnOf(q, "ACCESS_RIGHTS"))
        , quality(columnOf(q, "QUALITY_RATING"))
        , folderId(columnOf(q, "FOLDER_BASE_ID"))
        , borrowerId(columnOf(q, "TAKE_FRIEND_ID"))
        , dateAdded(columnOf(q, "ADD_DATE"))
        , dateLent(columnOf(q, "TAKE_DATE"))
        , borrowerName(columnOf(q, "TAKE_FRIEND_NAME_U"))
        , mediaCount(columnOf(q, "DEVICE_COUNT"))
    {
    }
    int propertiesId, titleId, owner, status, filmType, marker, accessRights, quality, folderId, borrowerId,
        dateAdded, dateLent, borrowerName, mediaCount;
};

struct TitleColumns {
    explicit TitleColumns(const CatalogueQuery& q)
        : id(columnOf(q, "ID"))
        , name(columnOf(q, "NAME_U"))
        , status(columnOf(q, "STATUS"))
        , archiveId(columnOf(q, "ARCHIV_ID"))
        , numberInArchive(columnOf(q, "ID_IN_ARCHIV"))
        , seen(columnOf(q, "FILM_SEE"))
        , rating(columnOf(q, "FILM_RATING"))
        , review(columnOf(q, "FILM_REVIEW_U"))
    {
    }
    int id, name, status, archiveId, numberInArchive, seen, rating, review;
};

// The current row of a select of FILM_PROPERTIES' columns.
TFilmProperties copyFromRow(const CatalogueQuery& row, const CopyColumns& c)
{
    TFilmProperties p;
    p.propertiesId = int32At(row, c.propertiesId);
    p.titleId = int32At(row, c.titleId);
    p.owner = int32At(row, c.owner);
    p.status = int16At(row, c.status);
    p.filmType = int16At(row, c.filmType);
    p.marker = int16At(row, c.marker);
    p.accessRights = int16At(row, c.accessRights);
    p.quality = int16At(row, c.quality);
    p.folderId = int32At(row, c.folderId);
    p.borrowerId = int32At(row, c.borrowerId);
    p.dateAdded = dateAt(row, c.dateAdded);
    p.dateLent = dateAt(row, c.dateLent);
    p.borrowerName = row.field(c.borrowerName).toString();
    p.mediaCount = int16At(row, c.mediaCount);
    return p;
}

TFilm titleFromRow(const CatalogueQuery& row, const TitleColumns& c)
{
    TFilm f;
    f.id = int32At(row, c.id);
    f.name = row.field(c.name).toString();
    f.status = int16At(row, c.status);
    f.archiveId = int32At(row, c.archiveId);
    f.numberInArchive = int32At(row, c.numberInArchive);
    f.seen = int16At(row, c.seen);
    f.rating = int16At(row, c.rating);
    f.review = row.field(c.review).toString();
    return f;
}

// Runs `statement`, which ends in "between :val1 and :val2", once for each run of consecutive
// numbers among `ids`, so that it touches exactly those rows: a batch of rows added one after
// another takes one statement instead of one for each row. `row` gets each row a select yields.
template <typename OnRow>
void forEachRun(const QString& statement, QList<int32_t> ids, bool select, OnRow&& row)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    for (qsizetype first = 0; first < ids.size();) {
        qsizetype last = first;
        while (last + 1 < ids.size() && ids[last + 1] == ids[last] + 1)
            ++last;
        q.setSql(statement);
        q.bind(0, ids[first]);
        q.bind(1, ids[last]);
        if (select) {
            for (q.open(); !q.eof(); q.next())
                row(q);
        } else {
            q.execute();
        }
        q.close();
        first = last + 1;
    }
    commit.commit();
}

// Marks sent the rows of `table` (keyed by `key`) read at the versions given that still hold
// them: one statement for each run of consecutive identifiers, whatever their versions. A row
// written after it was read carries the number of a transaction that ended after the read, so
// it is none of the versions read, and "in" over the run's versions leaves it out.
void markUnchangedRuns(const char* table, const char* key, const RowVersions& versions)
{
    QList<int32_t> ids = versions.keys();
    std::sort(ids.begin(), ids.end());
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    for (qsizetype first = 0; first < ids.size();) {
        qsizetype last = first;
        while (last + 1 < ids.size() && ids[last + 1] == ids[last] + 1)
            ++last;
        QList<qint64> runVersions;
        for (qsizetype i = first; i <= last; ++i)
            runVersions.append(versions.value(ids[i]));
        std::sort(runVersions.begin(), runVersions.end());
        runVersions.erase(std::unique(runVersions.begin(), runVersions.end()), runVersions.end());
        QStringList placeholders;
        for (qsizetype i = 0; i < runVersions.size(); ++i)
            placeholders.append(QStringLiteral(":val%1").arg(i + 3));
        q.setSql(QStringLiteral("Update %1 SET SEND_STATUS=1 where %2 between :val1 and :val2")
                     .arg(QLatin1String(table), QLatin1String(key)));
        q.addSql(QStringLiteral("and RDB$RECORD_VERSION in (%1)").arg(placeholders.join(QLatin1Char(','))));
        q.bind(0, ids[first]);
        q.bind(1, ids[last]);
        for (qsizetype i = 0; i < runVersions.size(); ++i)
            q.bind(static_cast<int>(i + 2), runVersions[i]);
        q.execute();
        q.close();
        first = last + 1;
    }
    commit.commit();
}

// The titles of those identifiers that exist, in no particular order, with their versions.
QList<TFilm> readTitles(const QList<int32_t>& titleIds, RowVersions& versions)
{
    QList<TFilm> titles;
    std::optional<TitleColumns> columns;
    int version = -1;
    forEachRun(QStringLiteral(
                   "select All_Films.*, RDB$RECORD_VERSION from All_Films where Id between :val1 and :val2"),
               titleIds, true, [&](const CatalogueQuery& row) {
                   if (!columns) {
                       columns.emplace(row);
                       version = columnOf(row, "RDB$RECORD_VERSION");
                   }
                   titles.append(titleFromRow(row, *columns));
                   versions.insert(titles.constLast().id, row.field(version).toLongLong());
               });
    return titles;
}

// Up to `count` unsent own copies above `after`, lowest first.
QList<TFilmProperties> readUnsentAfter(int32_t after, qsizetype count, RowVersions& versions)
{
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    // Walks the primary key from `after`: a batch that follows another starts where that one
    // stopped instead of passing every row sent before. "+0" keeps the engine from first
    // reading the whole index on FRIEND_ID_LNK, which every own row matches.
    q.setSql(QStringLiteral("select FILM_PROPERTIES.*, RDB$RECORD_VERSION from FILM_PROPERTIES"));
    q.addSql(QStringLiteral("where SEND_STATUS=0 AND FRIEND_ID_LNK+0=0"));
    q.addSql(QStringLiteral("AND PROPERTIES_ID>:val1 order by PROPERTIES_ID"));
    q.bind(0, after);
    QList<TFilmProperties> copies;
    q.open();
    const CopyColumns columns(q);
    const int version = columnOf(q, "RDB$RECORD_VERSION");
    for (; !q.eof() && copies.size() < count; q.next()) {
        copies.append(copyFromRow(q, columns));
        versions.insert(copies.constLast().propertiesId, q.field(version).toLongLong());
    }
    q.close();
    commit.commit();
    return copies;
}

// The last read from the first row that found no copy to send: while nothing is written to
// that file, every read finds the same.
struct NothingUnsent {
    QString file;
    quint64 writeSerial = 0;
    bool known = false;
};

NothingUnsent& nothingUnsent()
{
    static NothingUnsent state;
    return state;
}

} // namespace

UnsentOwnCopies ReadUnsentOwnCopies(int limit, int32_t after)
{
    Catalogue& c = catalogue();
    UnsentOwnCopies out;
    out.catalogueFile = c.currentFile;
    out.lastId = after;
    NothingUnsent& nothing = nothingUnsent();
    if (nothing.known && nothing.file == c.currentFile && nothing.writeSerial == c.writeSerial())
        return out;
    const quint64 serialBefore = c.writeSerial();
    ScopedCommit commit(c.transaction);
    QHash<int32_t, TFilm> titles;
    RowVersions readCopyVersions;
    RowVersions readTitleVersions;
    QSet<int32_t> taken;
    while (out.copies.size() < limit) {
        const qsizetype wanted = limit - out.copies.size();
        const QList<TFilmProperties> read = readUnsentAfter(out.lastId, wanted, readCopyVersions);
        if (read.isEmpty())
            break;
        out.lastId = read.last().propertiesId;
        QList<int32_t> unknown;
        for (const TFilmProperties& copy : read)
            if (copy.titleId != 0 && !titles.contains(copy.titleId) && !unknown.contains(copy.titleId))
                unknown.append(copy.titleId);
        for (TFilm& title : readTitles(unknown, readTitleVersions))
            titles.insert(title.id, std::move(title));
        // A copy whose title is missing could never be sent.
        for (const TFilmProperties& copy : read) {
            const auto title = titles.constFind(copy.titleId);
            if (title == titles.constEnd()) {
                out.untitled.append(copy.propertiesId);
                continue;
            }
            out.copies.append(copy);
            out.copyVersions.insert(copy.propertiesId, readCopyVersions.value(copy.propertiesId));
            if (!taken.contains(copy.titleId)) {
                taken.insert(copy.titleId);
                out.titles.append(*title);
                out.titleVersions.insert(copy.titleId, readTitleVersions.value(copy.titleId));
            }
        }
        if (read.size() < wanted)
            break;
    }
    commit.commit();
    if (after == 0 && out.copies.isEmpty())
        nothing = {c.currentFile, serialBefore, true};
    return out;
}

QList<UnsentOwnCopies> SplitUnsentOwnCopies(const UnsentOwnCopies& read, int size, int32_t after)
{
    QHash<int32_t, const TFilm*> titles;
    for (const TFilm& title : read.titles)
        titles.insert(title.id, &title);
    QList<UnsentOwnCopies> parts;
    int32_t from = after;
    const auto addPart = [&](QList<TFilmProperties> copies, int32_t lastId) {
        UnsentOwnCopies part;
        part.catalogueFile = read.catalogueFile;
        part.copies = std::move(copies);
        part.lastId = lastId;
        for (const TFilmProperties& copy : std::as_const(part.copies)) {
            part.copyVersions.insert(copy.propertiesId, read.copyVersions.value(copy.propertiesId));
            const TFilm* title = titles.value(copy.titleId);
            if (!title || part.titleVersions.contains(copy.titleId))
                continue;
            part.titles.append(*title);
            part.titleVersions.insert(copy.titleId, read.titleVersions.value(copy.titleId));
        }
        for (int32_t id : read.untitled)
            if (id > from && id <= lastId)
                part.untitled.append(id);
        from = lastId;
        parts.append(std::move(part));
    };
    for (qsizetype first = 0; first < read.copies.size(); first += size) {
        QList<TFilmProperties> copies = read.copies.mid(first, size);
        // A full part's read stops at its last copy; a short one's reads on to the end.
        const int32_t lastId = copies.size() < size ? read.lastId : copies.constLast().propertiesId;
        addPart(std::move(copies), lastId);
    }
    // Untitled copies read after the last full part are what the read after it finds.
    if (parts.isEmpty() ||
        (parts.constLast().copies.size() == size && read.lastId != parts.constLast().lastId))
        addPart({}, read.lastId);
    return parts;
}

void MarkCopySent(int32_t propertiesId)
{
    MarkCopiesSent({propertiesId});
}

void MarkTitleSent(int32_t titleId)
{
    MarkTitlesSent({titleId});
}

void MarkCopiesSent(const QList<int32_t>& propertiesIds)
{
    forEachRun(QStringLiteral(
                   "Update FILM_PROPERTIES SET SEND_STATUS=1 where PROPERTIES_ID between :val1 and :val2"),
               propertiesIds, false, [](const CatalogueQuery&) {});
}

void MarkTitlesSent(const QList<int32_t>& titleIds)
{
    forEachRun(QStringLiteral("Update All_Films SET SEND_STATUS=1 where ID between :val1 and :val2"),
               titleIds, false, [](const CatalogueQuery&) {});
}

void MarkCopiesSentUnchanged(const RowVersions& copies)
{
    markUnchangedRuns("FILM_PROPERTIES", "PROPERTIES_ID", copies);
}

void MarkTitlesSentUnchanged(const RowVersions& titles)
{
    markUnchangedRuns("All_Films", "ID", titles);
}
