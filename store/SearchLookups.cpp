#include "SearchLookups.h"

#include "CatalogueDatabase.h"
#include "TransactionGuard.h"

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

QSet<int32_t> titlesWithNameContaining(NameRole role, const QString& text)
{
    if (!catalogueHasTitleDetails())
        return {};
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    // The names are few beside the links: each is looked at once.
    q.setSql(QStringLiteral("select distinct t.ALL_FILMS_ID from DETAIL_NAMES n "
                            "join TITLE_NAMES t on t.NAME_ID=n.ID and t.NAME_ROLE=:val1 "
                            "where n.NAME_KIND=:val2 and n.NAME_KEY containing :val3"));
    q.bind(0, int(role));
    q.bind(1, int(nameKindOf(role)));
    q.bind(2, text.simplified().toCaseFolded());
    QSet<int32_t> ids = readIds(q);
    commit.commit();
    return ids;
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
