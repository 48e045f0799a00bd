#include "FolderOperations.h"

#include "CatalogueDatabase.h"
#include "FilmListChanges.h"
#include "TransactionGuard.h"

QList<TFolder> ReadFolderLevel(int32_t parent)
{
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("select * from  FOLDERS_BASE where FOLDER_PARENT=:val1"));
    q.bind(0, parent);
    q.open();
    // Looked up once here, so that the loop reads each row by position and not by name.
    const int id = q.fieldIndex(QStringLiteral("FOLDER_ID"));
    const int name = q.fieldIndex(QStringLiteral("FOLDER_NAME_U"));
    const int parentColumn = q.fieldIndex(QStringLiteral("FOLDER_PARENT"));
    const int image = q.fieldIndex(QStringLiteral("FOLDER_IMAGE_ID"));
    QList<TFolder> level;
    while (!q.eof()) {
        TFolder folder;
        folder.folderId = q.field(id).toInt();
        folder.name = q.field(name).toString();
        folder.parent = q.field(parentColumn).toInt();
        folder.imageId = static_cast<int16_t>(q.field(image).toInt());
        level << folder;
        q.next();
    }
    q.close();
    commit.commit();
    return level;
}

void DeleteFolderRow(int32_t folderId)
{
    noteFilmListChange();
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("DELETE FROM FOLDERS_BASE where FOLDER_ID=:val1"));
    q.bind(0, folderId);
    q.execute();
    q.close();
    commit.commit();
}

void FileCopyInFolder(int32_t propertiesId, int32_t folderId)
{
    noteCopyChange(propertiesId);
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("UPDATE FILM_PROPERTIES SET FOLDER_BASE_ID=:val1 WHERE PROPERTIES_ID=:val2"));
    q.bind(0, folderId != 0 ? QVariant(folderId) : QVariant(QMetaType::fromType<int>()));
    q.bind(1, propertiesId);
    q.execute();
    q.close();
    commit.commit();
}
