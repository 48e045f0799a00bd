#include "FriendFilms.h"

#include "ChangeMark.h"
#include "Counters.h"
#include "Friendships.h"
#include "OwnLists.h"
#include "ServerDatabase.h"
#include "ServerTransaction.h"

#include <QSet>

#include <algorithm>
#include <limits>

// How LAST_ID and UPDATE_DATE page through a list and bring every change since the last
// complete download.
//
// Every stored copy carries the change number it was given by its last upload, from one counter
// for all users (Counters::kChange). An upload takes its numbers as its last step, and the
// counter's row stays locked until it commits, so a number is visible only once every smaller
// number is: a reader never sees n+1 while n is still to come.
//
// UPDATE_DATE carries a change number W (ChangeMark): every change up to W has reached the
// friend. 0, or any value that is no mark, asks for the whole list.
//   - W = 0: the copies friends may see, in change order.
//   - W > 0: the copies changed after W, in change order. One that friends may no longer see
//     (hidden or deleted) goes as a deleted record without its title, and only if friends could
//     ever see it; the program updates such a record only where it already has the row.
// A part holds at most partSize copies. When more remain, the reply's UPDATE_DATE is the number
// of the part's last copy and LAST_ID the copies sent so far in this run (above 0); the next
// request brings that mark back and goes on after it. A copy changed meanwhile has a larger
// number, so it comes later in the same run. The last part's UPDATE_DATE is the counter as the
// part was read, and LAST_ID is 0. The parts of one run therefore need nothing kept on the server
// and compose with "changed since": a run broken off goes on from the last part stored.
// A copy hidden from the first upload on is never sent at all.

namespace {
// A copy as read, with what the reply does not carry: its change number and whether its title
// has arrived.
struct Candidate {
    TFilmProperties copy;
    qint64 change = 0;
    bool hasTitle = false;
    TFilm title;
};
} // namespace

FriendListPart FriendFilms::part(ServerDatabase& db, qint32 user, qint32 friendCode, qint32 lastId,
                                 double updateDate, int partSize)
{
    FriendListPart result;
    partSize = std::max(partSize, 1);
    ServerTransaction transaction(db, ServerTransaction::Mode::Read);
    if (!Friendships::confirmed(db, user, friendCode)) {
        result.outcome = Outcome::NotAllowed;
        return result;
    }
    // Read before the copies: every change up to it is already visible to the next statement.
    const qint64 latest = Counters::current(db, Counters::kChange);
    const qint64 since = ChangeMark::decode(updateDate, latest);

    const QString columns = QStringLiteral(
        "SELECT c.server_id, c.change_seq, c.status, c.film_type, c.marker, c.access_rights, c.quality,"
        " c.add_date, c.take_date, c.media_count, t.server_id, t.name, t.status, t.archive_id,"
        " t.number_in_archive, t.seen, t.rating, t.review"
        " FROM copies c LEFT JOIN titles t ON t.owner_code = c.owner_code AND t.catalogue_id = "
        "c.title_catalogue_id"
        " WHERE c.owner_code = ? AND c.change_seq > ? AND c.change_seq <= ?");
    const QString filter = since == 0 ? QStringLiteral(" AND c.status = 0 AND c.access_rights IN (0, 1)")
                                      : QStringLiteral(" AND c.ever_shown = 1");
    QSqlQuery& rows = db.exec(columns + filter + QStringLiteral(" ORDER BY c.change_seq LIMIT ?"),
                              {friendCode, since, latest, partSize + 1});
    QList<Candidate> candidates;
    while (rows.next()) {
        Candidate c;
        c.copy.propertiesId = rows.value(0).toInt();
        c.change = rows.value(1).toLongLong();
        c.copy.status = qint16(rows.value(2).toInt());
        c.copy.filmType = qint16(rows.value(3).toInt());
        c.copy.marker = qint16(rows.value(4).toInt());
        c.copy.accessRights = qint16(rows.value(5).toInt());
        c.copy.quality = qint16(rows.value(6).toInt());
        c.copy.dateAdded = rows.value(7).toDouble();
        c.copy.dateLent = rows.value(8).toDouble();
        c.copy.mediaCount = qint16(rows.value(9).toInt());
        c.hasTitle = !rows.value(10).isNull();
        if (c.hasTitle) {
            c.title.id = rows.value(10).toInt();
            c.title.name = rows.value(11).toString();
            c.title.status = qint16(rows.value(12).toInt());
            c.title.archiveId = rows.value(13).toInt();
            c.title.numberInArchive = rows.value(14).toInt();
            c.title.seen = qint16(rows.value(15).toInt());
            c.title.rating = qint16(rows.value(16).toInt());
            c.title.review = rows.value(17).toString();
            c.copy.titleId = c.title.id;
        }
        candidates.append(c);
    }
    rows.finish();
    transaction.commit();

    const bool more = candidates.size() > partSize;
    if (more)
        candidates.resize(partSize);
    FriendFilmsPart& films = result.films;
    QSet<qint32> titlesSent;
    for (const Candidate& c : candidates) {
        if (OwnLists::shownToFriends(c.copy.status, c.copy.accessRights)) {
            // A copy whose title never arrived cannot be stored by the program.
            if (!c.hasTitle)
                continue;
            films.copies.append(c.copy);
            if (!titlesSent.contains(c.title.id)) {
                titlesSent.insert(c.title.id);
                films.titles.append(c.title);
            }
        } else {
            TFilmProperties gone;
            gone.propertiesId = c.copy.propertiesId;
            gone.status = kCopyDeleted;
            films.copies.append(gone);
        }
    }
    if (more) {
        const qint64 sent = qint64(std::max(lastId, 0)) + candidates.size();
        films.lastId = qint32(std::min<qint64>(sent, std::numeric_limits<qint32>::max()));
        films.updateDate = ChangeMark::encode(candidates.last().change);
    } else {
        films.lastId = 0;
        films.updateDate = ChangeMark::encode(latest);
    }
    return result;
}
