#include "UploadOperations.h"

#include "CatalogueDatabase.h"
#include "TransactionGuard.h"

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

void markSent(const QString& statement, int32_t id)
{
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(statement);
    q.bind(0, id);
    q.execute();
    q.close();
    commit.commit();
}

} // namespace

UnsentOwnCopies ReadUnsentOwnCopies(int limit)
{
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    UnsentOwnCopies out;
    out.catalogueFile = c.currentFile;
    // The join tells the copies whose title is missing, which could never be sent.
    q.setSql(QStringLiteral("select p.*, f.ID as TITLE_ROW from FILM_PROPERTIES p"));
    q.addSql(QStringLiteral("left join ALL_FILMS f on f.ID=p.ALL_FILMS_ID "
                            "where p.SEND_STATUS=0 AND p.FRIEND_ID_LNK=0"));
    q.open();
    const int titleRow = q.fieldIndex(QStringLiteral("TITLE_ROW"));
    while (!q.eof() && out.copies.size() < limit) {
        if (q.field(titleRow).isNull())
            out.untitled.append(int32At(q, "PROPERTIES_ID"));
        else
            out.copies.append(copyFromRow(q));
        q.next();
    }
    q.close();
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
    markSent(QStringLiteral("Update FILM_PROPERTIES SET SEND_STATUS=1 where PROPERTIES_ID=:val1"),
             propertiesId);
}

void MarkTitleSent(int32_t titleId)
{
    markSent(QStringLiteral("Update All_Films SET SEND_STATUS=1 where ID=:val1"), titleId);
}
