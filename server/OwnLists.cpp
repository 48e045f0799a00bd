#include "OwnLists.h"

#include "Counters.h"
#include "ServerDatabase.h"
#include "ServerError.h"
#include "ServerTransaction.h"

#include <limits>

namespace {
QString checkBatch(const QList<FilmTitle>& titles, const QList<FilmCopy>& copies)
{
    for (const FilmTitle& title : titles) {
        if (title.id <= 0)
            return QStringLiteral("a title without an ID");
        if (title.name.size() > OwnLists::kMaxName || title.review.size() > OwnLists::kMaxReview)
            return QStringLiteral("title %1 is longer than its columns").arg(title.id);
    }
    for (const FilmCopy& copy : copies)
        if (copy.id <= 0 || copy.titleId <= 0)
            return QStringLiteral("a copy without an ID or a title");
    return {};
}

// The server identifiers of rows already stored, 0 for new ones.
QList<qint32> storedIds(ServerDatabase& db, const QString& table, qint32 user,
                        const QList<qint32>& catalogueIds)
{
    QList<qint32> ids;
    ids.reserve(catalogueIds.size());
    const QString sql =
        QStringLiteral("SELECT server_id FROM %1 WHERE owner_code = ? AND catalogue_id = ?").arg(table);
    for (qint32 catalogueId : catalogueIds) {
        const QVariant id = db.value(sql, {user, catalogueId});
        ids.append(id.isValid() ? id.toInt() : 0);
    }
    return ids;
}

// Gives every new row (id 0) an identifier; a row listed twice in the batch keeps one.
void assignNewIds(ServerDatabase& db, const QList<qint32>& catalogueIds, QList<qint32>& ids)
{
    QHash<qint32, qint32> fresh;
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (ids[i] == 0)
            fresh.insert(catalogueIds[i], 0);
    if (fresh.isEmpty())
        return;
    qint64 next = Counters::take(db, Counters::kRowId, fresh.size());
    if (next + fresh.size() - 1 > std::numeric_limits<qint32>::max())
        throw ServerError(QStringLiteral("No server identifier is left"));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (ids[i] != 0)
            continue;
        qint32& id = fresh[catalogueIds[i]];
        if (id == 0)
            id = qint32(next++);
        ids[i] = id;
    }
}
} // namespace

bool OwnLists::shownToFriends(qint16 status, qint16 accessRights)
{
    // Any access value other than the two open ones hides the copy.
    return status == kCopyPresent && (accessRights == 0 || accessRights == 1);
}

UploadResult OwnLists::storeBatch(ServerDatabase& db, qint32 user, const QList<FilmTitle>& titles,
                                  const QList<FilmCopy>& copies)
{
    if (const QString fault = checkBatch(titles, copies); !fault.isEmpty())
        return {Outcome::Invalid, fault};
    if (titles.isEmpty() && copies.isEmpty())
        return {Outcome::Done, {}};

    ServerTransaction transaction(db, ServerTransaction::Mode::Write);
    // The change numbers first: they hold every upload behind this one until it commits, so
    // numbers become visible in the order they were given (see FriendFilms).
    qint64 change = copies.isEmpty() ? 0 : Counters::take(db, Counters::kChange, copies.size());

    QList<qint32> titleKeys;
    for (const FilmTitle& title : titles)
        titleKeys.append(title.id);
    QList<qint32> titleIds = storedIds(db, QStringLiteral("titles"), user, titleKeys);
    QList<qint32> copyKeys;
    for (const FilmCopy& copy : copies)
        copyKeys.append(copy.id);
    QList<qint32> copyIds = storedIds(db, QStringLiteral("copies"), user, copyKeys);
    QList<bool> copyStored;
    for (qint32 id : copyIds)
        copyStored.append(id != 0);
    QList<bool> titleStored;
    for (qint32 id : titleIds)
        titleStored.append(id != 0);
    assignNewIds(db, titleKeys, titleIds);
    assignNewIds(db, copyKeys, copyIds);

    for (qsizetype i = 0; i < titles.size(); ++i) {
        const FilmTitle& t = titles[i];
        const QVariantList values = {t.name,      int(t.status), t.archiveId, t.numberInArchive,
                                     int(t.seen), int(t.rating), t.review,    titleIds[i]};
        if (titleStored[i]) {
            db.exec(QStringLiteral(
                        "UPDATE titles SET name = ?, status = ?, archive_id = ?, number_in_archive = ?,"
                        " seen = ?, rating = ?, review = ? WHERE server_id = ?"),
                    values);
        } else {
            db.exec(QStringLiteral(
                        "INSERT INTO titles (name, status, archive_id, number_in_archive, seen, rating,"
                        " review, server_id, owner_code, catalogue_id)"
                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    values + QVariantList{user, t.id});
            titleStored[i] = true;
            // A title listed twice in one batch is inserted once, then updated.
            for (qsizetype j = i + 1; j < titles.size(); ++j)
                if (titles[j].id == t.id)
                    titleStored[j] = true;
        }
    }

    for (qsizetype i = 0; i < copies.size(); ++i) {
        const FilmCopy& c = copies[i];
        const int shown = shownToFriends(c.status, c.accessRights) ? 1 : 0;
        const QVariantList values = {c.titleId,           int(c.status),  int(c.filmType), int(c.marker),
                                     int(c.accessRights), int(c.quality), c.dateAdded,     c.dateLent,
                                     int(c.mediaCount),   change++};
        if (copyStored[i]) {
            db.exec(QStringLiteral(
                        "UPDATE copies SET title_catalogue_id = ?, status = ?, film_type = ?, marker = ?,"
                        " access_rights = ?, quality = ?, add_date = ?, take_date = ?, media_count = ?,"
                        " change_seq = ?, ever_shown = CASE WHEN ? = 1 THEN 1 ELSE ever_shown END"
                        " WHERE server_id = ?"),
                    values + QVariantList{shown, copyIds[i]});
        } else {
            db.exec(QStringLiteral(
                        "INSERT INTO copies (title_catalogue_id, status, film_type, marker, access_rights,"
                        " quality, add_date, take_date, media_count, change_seq, ever_shown, server_id,"
                        " owner_code, catalogue_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    values + QVariantList{shown, copyIds[i], user, c.id});
            copyStored[i] = true;
            for (qsizetype j = i + 1; j < copies.size(); ++j)
                if (copies[j].id == c.id)
                    copyStored[j] = true;
        }
    }
    transaction.commit();
    return {Outcome::Done, {}};
}
