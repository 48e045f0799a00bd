#include "SearchLookups.h"

#include "CatalogueDatabase.h"
#include "TransactionGuard.h"

#include <algorithm>

namespace {

QSet<int32_t> readIds(CatalogueQuery& q)
{
    QSet<int32_t> ids;
    q.open();
    while (!q.eof()) {
        ids.insert(q.field(0).toInt());
        q.next();
    }
    q.close();
    return ids;
}

} // namespace

CastLinks readCastLinks()
{
    CastLinks cast;
    if (!catalogueHasTitleDetails())
        return cast;
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("select NAME_ID, ALL_FILMS_ID from TITLE_NAMES where NAME_ROLE=:val1"));
    q.bind(0, int(NameRole::Cast));
    q.open();
    while (!q.eof()) {
        cast.links.emplace_back(q.field(0).toInt(), q.field(1).toInt());
        q.next();
    }
    q.close();
    std::sort(cast.links.begin(), cast.links.end());
    if (!cast.links.empty()) {
        q.setSql(QStringLiteral("select ID, NAME_KEY from DETAIL_NAMES where NAME_KIND=:val1"));
        q.bind(0, int(NameKind::Person));
        q.open();
        while (!q.eof()) {
            const int32_t id = q.field(0).toInt();
            const auto at =
                std::lower_bound(cast.links.begin(), cast.links.end(), std::pair<int32_t, int32_t>(id, 0));
            if (at != cast.links.end() && at->first == id)
                cast.names.insert(id, q.field(1).toString());
            q.next();
        }
        q.close();
    }
    commit.commit();
    return cast;
}

QSet<int32_t> copiesInFoldersNamed(const QString& text)
{
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("select p.PROPERTIES_ID from FILM_PROPERTIES p "
                            "join FOLDERS_BASE f on f.FOLDER_ID=p.FOLDER_BASE_ID "
                            "where p.STATUS=0 and p.FRIEND_ID_LNK=0 and f.FOLDER_NAME_U containing :val1"));
    q.bind(0, text.simplified());
    QSet<int32_t> ids = readIds(q);
    commit.commit();
    return ids;
}
