#include "CatalogueExport.h"

#include "CatalogueDatabase.h"
#include "KeyLists.h"
#include "TitleDetails.h"
#include "TransactionGuard.h"
#include "core/CatalogueError.h"

#include <QHash>

namespace {

constexpr int32_t kImdbArchive = 1;
constexpr qsizetype kKeysPerRead = 200;

struct FolderRow {
    QString name;
    int32_t parent = 0;
};

QHash<int32_t, FolderRow> readFolders(CatalogueQuery& q)
{
    QHash<int32_t, FolderRow> folders;
    q.setSql(QStringLiteral("select FOLDER_ID, FOLDER_NAME_U, FOLDER_PARENT from FOLDERS_BASE"));
    q.open();
    while (!q.eof()) {
        folders.insert(q.field(0).toInt(), {q.field(1).toString(), q.field(2).toInt()});
        q.next();
    }
    q.close();
    return folders;
}

QStringList folderPath(const QHash<int32_t, FolderRow>& folders, int32_t id)
{
    QStringList path;
    // A damaged tree may loop: no path is deeper than the tree has folders.
    for (qsizetype depth = 0; id != 0 && depth <= folders.size(); ++depth) {
        const auto it = folders.constFind(id);
        if (it == folders.constEnd())
            break;
        path.prepend(it->name);
        id = it->parent;
    }
    return path;
}

std::optional<int16_t> shortField(const QVariant& value)
{
    return static_cast<int16_t>(value.toInt());
}

QStringList& namesOf(TransferRecord& r, NameRole role)
{
    switch (role) {
    case NameRole::Director:
        return r.directors;
    case NameRole::Cast:
        return r.cast;
    case NameRole::Writer:
        return r.writers;
    case NameRole::Genre:
        return r.genres;
    case NameRole::Country:
        break;
    }
    return r.countries;
}

} // namespace

QList<int32_t> ownCopyIds()
{
    QList<int32_t> ids;
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("select PROPERTIES_ID from FILM_PROPERTIES where coalesce(FRIEND_ID_LNK, 0) = 0 "
                            "and coalesce(STATUS, 0) = 0 order by PROPERTIES_ID"));
    q.open();
    while (!q.eof()) {
        ids << q.field(0).toInt();
        q.next();
    }
    q.close();
    commit.commit();
    return ids;
}

QList<TransferRecord> exportCopies(const QList<int32_t>& copyIds, bool covers)
{
    QList<TransferRecord> out;
    if (copyIds.isEmpty())
        return out;
    const bool details = catalogueHasTitleDetails();
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    const QHash<int32_t, FolderRow> folders = readFolders(q);
    QHash<int32_t, TransferRecord> byCopy;
    QHash<int32_t, QList<int32_t>> copiesOfTitle;
    const QString detailColumns =
        details ? QStringLiteral("d.PROD_YEAR, d.ORIGINAL_TITLE_U, d.RUNTIME_MIN, d.PLOT_U")
                : QStringLiteral("null, null, null, null");
    const QString detailJoin =
        details ? QStringLiteral(" left join TITLE_DETAILS d on d.ALL_FILMS_ID = f.ID") : QString();
    for (const QString& ids : keyLists({copyIds.constData(), size_t(copyIds.size())}, kKeysPerRead)) {
        q.setSql(QStringLiteral("select p.PROPERTIES_ID, f.ID, f.NAME_U, f.ARCHIV_ID, f.ID_IN_ARCHIV, "
                                "f.FILM_SEE, f.FILM_RATING, f.FILM_REVIEW_U, p.FILM_TYPE, p.QUALITY_RATING, "
                                "p.DEVICE_COUNT, p.ACCESS_RIGHTS, p.MARKER, p.FOLDER_BASE_ID, p.ADD_DATE, "
                                "p.TAKE_FRIEND_NAME_U, p.TAKE_DATE, %1 from FILM_PROPERTIES p "
                                "join ALL_FILMS f on f.ID = p.ALL_FILMS_ID%2 where p.PROPERTIES_ID in (%3)")
                     .arg(detailColumns, detailJoin, ids));
        q.open();
        while (!q.eof()) {
            TransferRecord r;
            const int32_t copy = q.field(0).toInt();
            const int32_t title = q.field(1).toInt();
            r.title = q.field(2).toString();
            if (q.field(3).toInt() == kImdbArchive)
                r.imdbNumber = q.field(4).toInt();
            r.seen = q.field(5).toInt() != 0;
            r.rating = q.field(6).toInt();
            r.review = q.field(7).toString();
            r.filmType = shortField(q.field(8));
            r.quality = shortField(q.field(9));
            r.mediaCount = shortField(q.field(10));
            r.accessRights = shortField(q.field(11));
            r.marker = shortField(q.field(12));
            r.folderPath = folderPath(folders, q.field(13).toInt());
            r.dateAdded = q.field(14).toDateTime();
            r.borrower = q.field(15).toString();
            if (!r.borrower.isEmpty())
                r.lentOn = q.field(16).toDate();
            r.year = q.field(17).toInt();
            r.originalTitle = q.field(18).toString();
            r.runtimeMinutes = q.field(19).toInt();
            r.plot = q.field(20).toString();
            byCopy.insert(copy, std::move(r));
            copiesOfTitle[title] << copy;
            q.next();
        }
        q.close();
    }
    if (details && !copiesOfTitle.isEmpty()) {
        const QList<int32_t> titles = copiesOfTitle.keys();
        for (const QString& ids : keyLists({titles.constData(), size_t(titles.size())}, kKeysPerRead)) {
            q.setSql(QStringLiteral("select t.ALL_FILMS_ID, t.NAME_ROLE, n.NAME_U from TITLE_NAMES t "
                                    "join DETAIL_NAMES n on n.ID = t.NAME_ID where t.ALL_FILMS_ID in (%1) "
                                    "order by t.ALL_FILMS_ID, t.NAME_ROLE, t.NAME_ORDER")
                         .arg(ids));
            q.open();
            while (!q.eof()) {
                const auto role = NameRole(q.field(1).toInt());
                const QString name = q.field(2).toString();
                for (const int32_t copy : copiesOfTitle.value(q.field(0).toInt()))
                    namesOf(byCopy[copy], role) << name;
                q.next();
            }
            q.close();
            if (!covers)
                continue;
            q.setSql(QStringLiteral("select ALL_FILMS_ID, COVER from TITLE_COVERS where ALL_FILMS_ID in (%1)")
                         .arg(ids));
            q.open();
            while (!q.eof()) {
                const QByteArray cover = q.field(1).toByteArray();
                for (const int32_t copy : copiesOfTitle.value(q.field(0).toInt()))
                    byCopy[copy].cover = cover;
                q.next();
            }
            q.close();
        }
    }
    commit.commit();
    out.reserve(copyIds.size());
    for (const int32_t copy : copyIds) {
        const auto it = byCopy.find(copy);
        if (it != byCopy.end())
            out << std::move(*it);
    }
    return out;
}

CatalogueExport::CatalogueExport(bool covers)
    : CatalogueExport(ownCopyIds(), covers)
{
}

CatalogueExport::CatalogueExport(QList<int32_t> copyIds, bool covers)
    : m_copies(std::move(copyIds))
    , m_covers(covers)
{
}

QList<TransferRecord> CatalogueExport::next(int maxRecords)
{
    const qsizetype count = std::min<qsizetype>(std::max(1, maxRecords), m_copies.size() - m_next);
    if (count <= 0)
        return {};
    QList<TransferRecord> records = exportCopies(m_copies.mid(m_next, count), m_covers);
    m_next += count;
    return records;
}

QList<TransferRecord> exportCatalogue(bool covers)
{
    return exportCopies(ownCopyIds(), covers);
}
