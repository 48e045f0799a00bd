#include "FilmOperations.h"

#include "CatalogueDatabase.h"
#include "FilmListChanges.h"
#include "TitleRows.h"
#include "TransactionGuard.h"
#include "core/CatalogueError.h"
#include "core/ReplaceableTexts.h"

namespace {

QVariant dateParam(PlatformDateTime value)
{
    return fromPlatformDateTime(value);
}

// A text column written from a record holds the empty text, never NULL.
QString textParam(const QString& text)
{
    return text.isNull() ? QString(u""_qs) : text;
}

// The operation's step code, then the catalogue's own message.
CatalogueError operationError(TextId text, const char* step, const CatalogueError& error)
{
    return CatalogueError(formatTxt(text, QLatin1String(step)) + QLatin1Char(' ') + error.message(),
                          error.detail());
}

} // namespace

void InsertFilm(TFilm film, TFilmProperties props)
{
    noteFilmListChange();
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    try {
        ScopedRollback transaction(c.transaction);
        int32_t titleId = 0;
        if (film.numberInArchive != 0) {
            q.setSql(QStringLiteral("select * from ALL_FILMS where ARCHIV_ID=:val1 and ID_IN_ARCHIV=:val2"));
            q.bind(0, film.archiveId);
            q.bind(1, film.numberInArchive);
            q.open();
            const bool found = !q.eof();
            if (found)
                titleId = q.field(QStringLiteral("ID")).toInt();
            q.close();
            if (!found) {
                titleId = createTitle(q, film.name);
                q.setSql(QStringLiteral(
                    "update ALL_FILMS set ARCHIV_ID=:Val1, ID_IN_ARCHIV=:Val2 where id=:val3"));
                q.bind(0, film.archiveId);
                q.bind(1, film.numberInArchive);
                q.bind(2, titleId);
                q.execute();
                q.close();
            }
        } else {
            titleId = createTitle(q, film.name);
        }

        q.setSql(QStringLiteral("update ALL_FILMS set NAME_U=:Val1, STATUS=:Val2, "));
        q.addSql(QStringLiteral("  FILM_SEE=:Val3, FILM_RATING=:Val4, FILM_REVIEW_U=:Val5  where id=:val6"));
        q.bind(0, textParam(film.name));
        q.bind(1, film.status);
        q.bind(2, film.seen);
        q.bind(3, film.rating);
        q.bind(4, textParam(film.review));
        q.bind(5, titleId);
        q.execute();
        q.close();

        if (props.folderId != 0) {
            q.setSql(QStringLiteral("Insert into FILM_PROPERTIES(ALL_FILMS_ID, STATUS, FILM_TYPE, MARKER, "
                                    "ACCESS_RIGHTS, QUALITY_RATING, DEVICE_COUNT, FOLDER_BASE_ID, ADD_DATE, "
                                    "FRIEND_ID_LNK)"));
            q.addSql(QStringLiteral(
                " VALUES(:Val1, :Val2, :Val3, :Val4, :Val5, :Val6, :val7, :val8, :val9, :val10)"));
        } else {
            q.setSql(QStringLiteral("Insert into FILM_PROPERTIES(ALL_FILMS_ID, STATUS, FILM_TYPE, MARKER, "
                                    "ACCESS_RIGHTS, QUALITY_RATING, DEVICE_COUNT, ADD_DATE, FRIEND_ID_LNK)"));
            q.addSql(
                QStringLiteral(" VALUES(:Val1, :Val2, :Val3, :Val4, :Val5, :Val6, :val7, :val8, :val9)"));
        }
        int p = 0;
        q.bind(p++, titleId);
        q.bind(p++, props.status);
        q.bind(p++, props.filmType);
        q.bind(p++, props.marker);
        q.bind(p++, props.accessRights);
        q.bind(p++, props.quality);
        q.bind(p++, props.mediaCount);
        if (props.folderId != 0)
            q.bind(p++, props.folderId);
        q.bind(p++, dateParam(props.dateAdded));
        q.bind(p++, props.owner);
        q.execute();
        q.close();
        transaction.commit();
    } catch (const CatalogueError& error) {
        q.close();
        throw operationError(TextId::ErrAddFilm, "2", error);
    }
}

void UpdateFilm(TFilm film, TFilmProperties props)
{
    noteCopyChange(props.propertiesId);
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    try {
        ScopedRollback transaction(c.transaction);
        int p = 0;
        if (props.folderId != 0) {
            q.setSql(QStringLiteral(
                "update FILM_PROPERTIES set FILM_TYPE=:Val1, MARKER=:val2, ACCESS_RIGHTS=:val3, "
                "QUALITY_RATING=:val4, DEVICE_COUNT=:val5, FOLDER_BASE_ID=:val6, "
                "ADD_DATE=:val7, SEND_STATUS=:val8"));
        } else {
            q.setSql(QStringLiteral(
                "update FILM_PROPERTIES set FILM_TYPE=:Val1, MARKER=:val2, ACCESS_RIGHTS=:val3, "
                "QUALITY_RATING=:val4, DEVICE_COUNT=:val5, ADD_DATE=:val6, SEND_STATUS=:val7"));
        }
        q.addSql(QStringLiteral("where PROPERTIES_ID=:val "));
        q.bind(p++, props.filmType);
        q.bind(p++, props.marker);
        q.bind(p++, props.accessRights);
        q.bind(p++, props.quality);
        q.bind(p++, props.mediaCount);
        if (props.folderId != 0)
            q.bind(p++, props.folderId);
        q.bind(p++, dateParam(props.dateAdded));
        q.bind(p++, 0);
        q.bind(p++, props.propertiesId);
        q.execute();
        q.close();

        q.setSql(QStringLiteral("select * from FILM_PROPERTIES where PROPERTIES_ID=:val1"));
        q.bind(0, props.propertiesId);
        q.open();
        if (q.eof())
            throw EEmptyResult(formatTxt(TextId::ErrUpdateFilm, QStringLiteral("2")));
        const int32_t titleId = q.field(QStringLiteral("All_Films_Id")).toInt();
        q.close();

        q.setSql(QStringLiteral("update All_Films set NAME_U=:val1,  FILM_SEE=:val2, "
                                "FILM_RATING=:val3, SEND_STATUS=:val4"));
        q.addSql(QStringLiteral("where Id=:val5 "));
        q.bind(0, textParam(film.name));
        q.bind(1, film.seen);
        q.bind(2, film.rating);
        q.bind(3, 0);
        q.bind(4, titleId);
        q.execute();
        q.close();
        transaction.commit();
    } catch (const CatalogueError& error) {
        q.close();
        throw operationError(TextId::ErrUpdateFilm, "1", error);
    }
}

void LendFilm(int32_t propertiesId, const QString& borrowerName)
{
    noteCopyChange(propertiesId);
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    int32_t borrowerId = 0;
    QVariant when = dateParam(0);
    if (!borrowerName.isEmpty()) {
        q.setSql(
            QStringLiteral("select * from Friend_Table where FRIEND_ID<>0 AND Added=2 AND NICNAME_U=:val1"));
        q.bind(0, borrowerName);
        q.open();
        if (!q.eof())
            borrowerId = q.field(QStringLiteral("FRIEND_ID")).toInt();
        q.close();
        when = QDateTime::currentDateTime();
    }
    q.setSql(QStringLiteral("UPDATE FILM_PROPERTIES SET TAKE_FRIEND_NAME_U=:val1, TAKE_FRIEND_ID=:val2, "
                            "TAKE_DATE=:val3 where PROPERTIES_ID=:val4"));
    q.bind(0, textParam(borrowerName));
    q.bind(1, borrowerId);
    q.bind(2, when);
    q.bind(3, propertiesId);
    q.execute();
    q.close();
    commit.commit();
}

void MarkFilmDeleted(int32_t propertiesId)
{
    noteCopyChange(propertiesId);
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("UPDATE FILM_PROPERTIES SET STATUS=1, SEND_STATUS=0 where PROPERTIES_ID=:val1"));
    q.bind(0, propertiesId);
    q.execute();
    q.close();
    commit.commit();
}

// Adds the folder through a stored procedure that returns the new ID as a row, hence open() and
// not execute().
int32_t InsertFolder(const QString& name, int32_t parent, int16_t imageId)
{
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    bool replaced = false;
    q.setSql(QStringLiteral("select * from INSERT_IN_FOLDERS_BASE(:VFOLDER_NAME_U, "
                            ":VFOLDER_PARENT, :VFOLDER_IMAGE_ID)"));
    // When procedureSafe had to hand the procedure something other than the real name, it sets
    // replaced, and the update below writes the real name by ID in the same transaction.
    q.bind(0, procedureSafe(name, &replaced));
    q.bind(1, parent);
    q.bind(2, imageId);
    q.open();
    if (q.eof()) {
        q.close();
        throw EEmptyResult(formatTxt(TextId::ErrAddFolder, QStringLiteral("1")));
    }
    const int32_t id = q.field(QStringLiteral("INSERT_CODE")).toInt();
    q.close();
    if (replaced) {
        q.setSql(QStringLiteral("update FOLDERS_BASE set FOLDER_NAME_U=:val1 where FOLDER_ID=:val2"));
        q.bind(0, name);
        q.bind(1, id);
        q.execute();
        q.close();
    }
    commit.commit();
    return id;
}
