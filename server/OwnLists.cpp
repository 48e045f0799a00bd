#include "OwnLists.h"

#include "Counters.h"
#include "ServerDatabase.h"
#include "ServerError.h"
#include "ServerTransaction.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <limits>

namespace {
// Rows per statement: a batch of the program (51 copies) takes one statement per table.
constexpr qsizetype kRowsPerStatement = 64;

QString checkBatch(const QList<TFilm>& titles, const QList<TFilmProperties>& copies)
{
    for (const TFilm& title : titles) {
        if (title.id <= 0)
            return QStringLiteral("a title without an ID");
        if (title.name.size() > OwnLists::kMaxName || title.review.size() > OwnLists::kMaxReview)
            return QStringLiteral("title %1 is longer than its columns").arg(title.id);
    }
    for (const TFilmProperties& copy : copies)
        if (copy.propertiesId <= 0 || copy.titleId <= 0)
            return QStringLiteral("a copy without an ID or a title");
    return {};
}

// Texts end at their first 0 unit, as the program reads them (and PostgreSQL stores no 0).
QString untilNul(const QString& text)
{
    const qsizetype end = text.indexOf(QChar(0));
    return end < 0 ? text : text.left(end);
}

// The catalogue ID a row is stored under.
qint32 catalogueId(const TFilm& title)
{
    return title.id;
}

qint32 catalogueId(const TFilmProperties& copy)
{
    return copy.propertiesId;
}

// A row listed twice in one batch is stored once, with its last values, in its first place.
template <typename Row> QList<Row> lastOfEach(const QList<Row>& rows)
{
    QHash<qint32, qsizetype> place;
    QList<Row> out;
    for (const Row& row : rows) {
        const auto it = place.constFind(catalogueId(row));
        if (it == place.constEnd()) {
            place.insert(catalogueId(row), out.size());
            out.append(row);
        } else {
            out[*it] = row;
        }
    }
    return out;
}

QString placeholders(qsizetype columns)
{
    QStringList marks(columns, QStringLiteral("?"));
    return QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Runs `select`, whose one place is the owner code and which ends in IN, for the user and the
// keys, a list of places at a time, and hands each row to `take`. The list always has the same
// number of places, so one prepared statement serves; -1 is no catalogue ID.
void selectForKeys(ServerDatabase& db, const QString& select, qint32 user, const QList<qint32>& keys,
                   const std::function<void(const QSqlQuery&)>& take)
{
    const QString sql = select + QLatin1Char(' ') + placeholders(kRowsPerStatement);
    for (qsizetype from = 0; from < keys.size(); from += kRowsPerStatement) {
        QVariantList values{user};
        for (qsizetype i = 0; i < kRowsPerStatement; ++i)
            values.append(from + i < keys.size() ? keys[from + i] : -1);
        QSqlQuery& rows = db.exec(sql, values);
        while (rows.next())
            take(rows);
        rows.finish();
    }
}

// The server identifiers of the user's rows already stored, by catalogue ID.
QHash<qint32, qint32> storedIds(ServerDatabase& db, const QString& table, qint32 user,
                                const QList<qint32>& keys)
{
    QHash<qint32, qint32> ids;
    selectForKeys(
        db,
        QStringLiteral("SELECT catalogue_id, server_id FROM %1 WHERE owner_code = ? AND catalogue_id IN")
            .arg(table),
        user, keys, [&](const QSqlQuery& row) { ids.insert(row.value(0).toInt(), row.value(1).toInt()); });
    return ids;
}

// New server identifiers, taken from the counter ahead in a transaction of their own: the
// counter's row is then locked only for that moment, not for the whole upload. Another upload
// of the same rows in between may leave some unused.
struct ReservedIds {
    qint64 next = 0;
    qint64 left = 0;

    qint64 take(ServerDatabase& db, qint64 count)
    {
        if (count <= left) {
            next += count;
            left -= count;
            return next - count;
        }
        return Counters::take(db, Counters::kRowId, count);
    }
};

ReservedIds reserveIds(ServerDatabase& db, qint32 user, const QList<qint32>& titleKeys,
                       const QList<qint32>& copyKeys)
{
    // SQLite writes one transaction at a time: there the upload takes them itself.
    if (!db.isPostgres())
        return {};
    qint64 fresh = 0;
    {
        ServerTransaction read(db, ServerTransaction::Mode::Read);
        fresh = titleKeys.size() - storedIds(db, QStringLiteral("titles"), user, titleKeys).size() +
                copyKeys.size() - storedIds(db, QStringLiteral("copies"), user, copyKeys).size();
        read.commit();
    }
    if (fresh == 0)
        return {};
    ServerTransaction write(db, ServerTransaction::Mode::Write);
    const qint64 next = Counters::take(db, Counters::kRowId, fresh);
    write.commit();
    return {next, fresh};
}

// Server identifiers for every key: the stored one, or a new one (its key then goes into
// `fresh` when given).
QList<qint32> serverIds(ServerDatabase& db, ReservedIds& reserved, const QString& table, qint32 user,
                        const QList<qint32>& keys, QList<qint32>* freshKeys = nullptr)
{
    const QHash<qint32, qint32> stored = storedIds(db, table, user, keys);
    const qsizetype fresh = keys.size() - stored.size();
    qint64 next = fresh > 0 ? reserved.take(db, fresh) : 0;
    if (fresh > 0 && next + fresh - 1 > std::numeric_limits<qint32>::max())
        throw ServerError(QStringLiteral("No server identifier is left"));
    QList<qint32> ids;
    for (qint32 key : keys) {
        if (stored.value(key, 0) != 0) {
            ids.append(stored.value(key));
        } else {
            ids.append(qint32(next++));
            if (freshKeys)
                freshKeys->append(key);
        }
    }
    return ids;
}

// One INSERT ... ON CONFLICT DO UPDATE per group of rows, which SQLite and PostgreSQL both take.
void upsert(ServerDatabase& db, const QString& table, const QStringList& columns, const QString& updates,
            const QList<QVariantList>& rows)
{
    for (qsizetype from = 0; from < rows.size(); from += kRowsPerStatement) {
        const qsizetype count = std::min(kRowsPerStatement, rows.size() - from);
        QStringList tuples(count, placeholders(columns.size()));
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES %3 ON CONFLICT (owner_code, catalogue_id)"
                           " DO UPDATE SET %4")
                .arg(table, columns.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", ")), updates);
        QVariantList values;
        for (qsizetype i = 0; i < count; ++i)
            values += rows[from + i];
        db.exec(sql, values);
    }
}
// Copies stored before their title (a batch whose titles were cut short) cannot be sent; when
// the title comes, they get new change numbers so that friends receive them with it. Their
// catalogue IDs.
QList<qint32> waitingCopies(ServerDatabase& db, qint32 user, const QList<qint32>& newTitles,
                            const QList<TFilmProperties>& batch)
{
    if (newTitles.isEmpty())
        return {};
    QSet<qint32> inBatch;
    for (const TFilmProperties& copy : batch)
        inBatch.insert(copy.propertiesId);
    QList<qint32> waiting;
    selectForKeys(
        db, QStringLiteral("SELECT catalogue_id FROM copies WHERE owner_code = ? AND title_catalogue_id IN"),
        user, newTitles, [&](const QSqlQuery& row) {
            if (!inBatch.contains(row.value(0).toInt()))
                waiting.append(row.value(0).toInt());
        });
    return waiting;
}

// The batch's copies were stored with their places in it as change numbers; they get the real
// ones, and the waiting copies the next. Taken last, just before the commit: the counter's row
// holds every other upload behind this one until then, so numbers become visible in the order
// they were given (see FriendFilms).
void giveChangeNumbers(ServerDatabase& db, qint32 user, const QList<qint32>& batch,
                       const QList<qint32>& waiting)
{
    if (batch.isEmpty() && waiting.isEmpty())
        return;
    qint64 change = Counters::take(db, Counters::kChange, batch.size() + waiting.size());
    const QString sql = QStringLiteral("UPDATE copies SET change_seq = change_seq + ?"
                                       " WHERE owner_code = ? AND catalogue_id IN ") +
                        placeholders(kRowsPerStatement);
    for (qsizetype from = 0; from < batch.size(); from += kRowsPerStatement) {
        QVariantList values{change, user};
        for (qsizetype i = 0; i < kRowsPerStatement; ++i)
            values.append(from + i < batch.size() ? batch[from + i] : -1);
        db.exec(sql, values);
    }
    change += batch.size();
    for (qint32 copy : waiting)
        db.exec(QStringLiteral("UPDATE copies SET change_seq = ? WHERE owner_code = ? AND catalogue_id = ?"),
                {change++, user, copy});
}
} // namespace

bool OwnLists::shownToFriends(qint16 status, qint16 accessRights)
{
    // Any access value other than the two open ones hides the copy.
    return status == kCopyPresent && (accessRights == 0 || accessRights == 1);
}

UploadResult OwnLists::storeBatch(ServerDatabase& db, qint32 user, const QList<TFilm>& batchTitles,
                                  const QList<TFilmProperties>& batchCopies)
{
    if (const QString fault = checkBatch(batchTitles, batchCopies); !fault.isEmpty())
        return {Outcome::Invalid, fault};
    const QList<TFilm> titles = lastOfEach(batchTitles);
    const QList<TFilmProperties> copies = lastOfEach(batchCopies);
    if (titles.isEmpty() && copies.isEmpty())
        return {Outcome::Done, {}};

    QList<qint32> titleKeys;
    for (const TFilm& t : titles)
        titleKeys.append(t.id);
    QList<qint32> copyKeys;
    for (const TFilmProperties& c : copies)
        copyKeys.append(c.propertiesId);
    ReservedIds reserved = reserveIds(db, user, titleKeys, copyKeys);

    ServerTransaction transaction(db, ServerTransaction::Mode::Write);
    // One owner's uploads one after the other: two at once with rows in different orders would
    // deadlock. (SQLite writes one transaction at a time anyway.)
    if (db.isPostgres())
        db.exec(QStringLiteral("SELECT code FROM accounts WHERE code = ? FOR UPDATE"), {user});
    QList<qint32> newTitles;
    const QList<qint32> titleIds =
        serverIds(db, reserved, QStringLiteral("titles"), user, titleKeys, &newTitles);
    QList<QVariantList> titleRows;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const TFilm& t = titles[i];
        titleRows.append({titleIds[i], user, t.id, untilNul(t.name), int(t.status), t.archiveId,
                          t.numberInArchive, int(t.seen), int(t.rating), untilNul(t.review)});
    }
    upsert(db, QStringLiteral("titles"),
           {QStringLiteral("server_id"), QStringLiteral("owner_code"), QStringLiteral("catalogue_id"),
            QStringLiteral("name"), QStringLiteral("status"), QStringLiteral("archive_id"),
            QStringLiteral("number_in_archive"), QStringLiteral("seen"), QStringLiteral("rating"),
            QStringLiteral("review")},
           QStringLiteral("name = excluded.name, status = excluded.status, archive_id = excluded.archive_id,"
                          " number_in_archive = excluded.number_in_archive, seen = excluded.seen,"
                          " rating = excluded.rating, review = excluded.review"),
           titleRows);

    const QList<qint32> copyIds = serverIds(db, reserved, QStringLiteral("copies"), user, copyKeys);
    qint64 place = 0;
    QList<QVariantList> copyRows;
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const TFilmProperties& c = copies[i];
        copyRows.append({copyIds[i], user, c.propertiesId, c.titleId, int(c.status), int(c.filmType),
                         int(c.marker), int(c.accessRights), int(c.quality), c.dateAdded, c.dateLent,
                         int(c.mediaCount), place++, shownToFriends(c.status, c.accessRights) ? 1 : 0});
    }
    upsert(
        db, QStringLiteral("copies"),
        {QStringLiteral("server_id"), QStringLiteral("owner_code"), QStringLiteral("catalogue_id"),
         QStringLiteral("title_catalogue_id"), QStringLiteral("status"), QStringLiteral("film_type"),
         QStringLiteral("marker"), QStringLiteral("access_rights"), QStringLiteral("quality"),
         QStringLiteral("add_date"), QStringLiteral("take_date"), QStringLiteral("media_count"),
         QStringLiteral("change_seq"), QStringLiteral("ever_shown")},
        QStringLiteral("title_catalogue_id = excluded.title_catalogue_id, status = excluded.status,"
                       " film_type = excluded.film_type, marker = excluded.marker,"
                       " access_rights = excluded.access_rights, quality = excluded.quality,"
                       " add_date = excluded.add_date, take_date = excluded.take_date,"
                       " media_count = excluded.media_count, change_seq = excluded.change_seq,"
                       " ever_shown = CASE WHEN excluded.ever_shown = 1 THEN 1 ELSE copies.ever_shown END"),
        copyRows);
    giveChangeNumbers(db, user, copyKeys, waitingCopies(db, user, newTitles, copies));
    transaction.commit();
    return {Outcome::Done, {}};
}
