#include "CopyTitles.h"

#include "CatalogueDatabase.h"
#include "KeyLists.h"
#include "TransactionGuard.h"
#include "core/CatalogueError.h"

#include <QStringList>

#include <algorithm>

QHash<int32_t, CopyTitle> readCopyTitles(const QList<int32_t>& propertiesIds)
{
    QHash<int32_t, CopyTitle> titles;
    if (propertiesIds.isEmpty())
        return titles;
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    // In groups, each a look-up by key.
    for (const QString& ids : keyLists({propertiesIds.constData(), size_t(propertiesIds.size())}, 128)) {
        q.setSql(QStringLiteral("select p.PROPERTIES_ID, f.ID, p.FRIEND_ID_LNK, f.NAME_U, f.FILM_REVIEW_U, "
                                "f.ARCHIV_ID, f.ID_IN_ARCHIV from FILM_PROPERTIES p "
                                "join ALL_FILMS f on f.ID=p.ALL_FILMS_ID where p.PROPERTIES_ID in (%1)")
                     .arg(ids));
        q.open();
        while (!q.eof()) {
            CopyTitle title;
            title.propertiesId = q.field(0).toInt();
            title.titleId = q.field(1).toInt();
            title.owner = q.field(2).toInt();
            title.name = q.field(3).toString();
            title.review = q.field(4).toString();
            title.archiveId = q.field(5).toInt();
            title.numberInArchive = q.field(6).toInt();
            titles.insert(title.propertiesId, title);
            q.next();
        }
        q.close();
    }
    commit.commit();
    return titles;
}

void saveTitleReview(int32_t titleId, const QString& review)
{
    if (review.size() > kMaxReviewLength)
        throw CatalogueError(
            QStringLiteral("The review is longer than %1 characters.").arg(kMaxReviewLength));
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedRollback work(c.transaction);
    q.setSql(QStringLiteral("update ALL_FILMS set FILM_REVIEW_U=:val1, SEND_STATUS=0 where ID=:val2"));
    q.bind(0, review.isNull() ? QString(u""_qs) : review);
    q.bind(1, titleId);
    q.execute();
    q.close();
    work.commit();
}
