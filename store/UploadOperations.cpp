#include "UploadOperations.h"

#include "CatalogueDatabase.h"
#include "TransactionGuard.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

int16_t int16At(const CatalogueQuery& row, const char* column)
{
    return static_cast<int16_t>(row.field(QLatin1String(column)).toInt());
}

int32_t int32At(const CatalogueQuery& row, const char* column)
{
    return row.field(QLatin1String(column)).toInt();
}

PlatformDateTime dateAt(const CatalogueQuery& row, const char* column)
{
    const QVariant value = row.field(QLatin1String(column));
    return value.isNull() ? 0.0 : toPlatformDateTime(value.toDateTime());
}

// The current row of a select of FILM_PROPERTIES' columns.
TFilmProperties copyFromRow(const CatalogueQuery& row)
{
    TFilmProperties p;
    p.propertiesId = int32At(row, "PROPERTIES_ID");
    p.titleId = int32At(row, "ALL_FILMS_ID");
    p.owner = int32At(row, "FRIEND_ID_LNK");
    p.status = int16At(row, "STATUS");
    p.filmType = int16At(row, "FILM_TYPE");
    p.marker = int16At(row, "MARKER");
    p.accessRights = int16At(row, "ACCESS_RIGHTS");
    p.quality = int16At(row, "QUALITY_RATING");
    p.folderId = int32At(row, "FOLDER_BASE_ID");
    p.borrowerId = int32At(row, "TAKE_FRIEND_ID");
    p.dateAdded = dateAt(row, "ADD_DATE");
    p.dateLent = dateAt(row, "TAKE_DATE");
    p.borrowerName = row.field(QStringLiteral("TAKE_FRIEND_NAME_U")).toString();
    p.mediaCount = int16At(row, "DEVICE_COUNT");
    return p;
}

TFilm titleFromRow(const CatalogueQuery& row)
{
    TFilm f;
    f.id = int32At(row, "ID");
    f.name = row.field(QStringLiteral("NAME_U")).toString();
    f.status = int16At(row, "STATUS");
    f.archiveId = int32At(row, "ARCHIV_ID");
    f.numberInArchive = int32At(row, "ID_IN_ARCHIV");
    f.seen = int16At(row, "FILM_SEE");
    f.rating = int16At(row, "FILM_RATING");
    f.review = row.field(QStringLiteral("FILM_REVIEW_U")).toString();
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

// Runs `statement`, which ends in "between :val1 and :val2 and RDB$RECORD_VERSION=:val3", once
// for each run of consecutive identifiers that share their version: rows written together, as
// an import or a first upload leaves them, take one statement.
void forEachVersionRun(const QString& statement, const RowVersions& versions)
{
    QList<int32_t> ids = versions.keys();
    std::sort(ids.begin(), ids.end());
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    for (qsizetype first = 0; first < ids.size();) {
        const qint64 version = versions.value(ids[first]);
        qsizetype last = first;
        while (last + 1 < ids.size() && ids[last + 1] == ids[last] + 1 &&
               versions.value(ids[last + 1]) == version)
            ++last;
        q.setSql(statement);
        q.bind(0, ids[first]);
        q.bind(1, ids[last]);
        q.bind(2, version);
        q.execute();
        q.close();
        first = last + 1;
    }
    commit.commit();
}

qint64 versionAt(const CatalogueQuery& row)
{
    return row.field(QStringLiteral("RDB$RECORD_VERSION")).toLongLong();
}

// The titles of those identifiers that exist, in no particular order, with their versions.
QList<TFilm> readTitles(const QList<int32_t>& titleIds, RowVersions& versions)
{
    QList<TFilm> titles;
    forEachRun(QStringLiteral(
                   "select All_Films.*, RDB$RECORD_VERSION from All_Films where Id between :val1 and :val2"),
               titleIds, true, [&](const CatalogueQuery& row) {
                   titles.append(titleFromRow(row));
                   versions.insert(titles.constLast().id, versionAt(row));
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
    for (q.open(); !q.eof() && copies.size() < count; q.next()) {
        copies.append(copyFromRow(q));
        versions.insert(copies.constLast().propertiesId, versionAt(q));
    }
    q.close();
    commit.commit();
    return copies;
}

} // namespace

UnsentOwnCopies ReadUnsentOwnCopies(int limit, int32_t after)
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    UnsentOwnCopies out;
    out.catalogueFile = c.currentFile;
    out.lastId = after;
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
    return out;
}

std::optional<TFilmProperties> ReadFilmCopy(int32_t propertiesId)
{
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("select * from FILM_PROPERTIES where PROPERTIES_ID=:val1"));
    q.bind(0, propertiesId);
    q.open();
    std::optional<TFilmProperties> copy;
    if (!q.eof())
        copy = copyFromRow(q);
    q.close();
    commit.commit();
    return copy;
}

std::optional<TFilm> ReadFilmTitle(int32_t titleId)
{
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("select * from All_Films where Id =:val1"));
    q.bind(0, titleId);
    q.open();
    std::optional<TFilm> title;
    if (!q.eof())
        title = titleFromRow(q);
    q.close();
    commit.commit();
    return title;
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
    forEachVersionRun(
        QStringLiteral("Update FILM_PROPERTIES SET SEND_STATUS=1 where PROPERTIES_ID between :val1 "
                       "and :val2 and RDB$RECORD_VERSION=:val3"),
        copies);
}

void MarkTitlesSentUnchanged(const RowVersions& titles)
{
    forEachVersionRun(QStringLiteral("Update All_Films SET SEND_STATUS=1 where ID between :val1 and :val2 "
                                     "and RDB$RECORD_VERSION=:val3"),
                      titles);
}
