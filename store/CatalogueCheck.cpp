#include "CatalogueCheck.h"

#include "CatalogueDatabase.h"
#include "EngineStatus.h"
#include "ReadThroughSlices.h"
#include "TransactionGuard.h"
#include "core/ReplaceableTexts.h"

#include <QSet>
#include <QSqlDriver>

#include <ibase.h>

namespace {

// Every object a finished catalogue holds, as the engine names them.
const QStringList& schemaObjects()
{
    static const QStringList names{
        QStringLiteral("ARCHIV_BASE"),
        QStringLiteral("FRIEND_TABLE"),
        QStringLiteral("FOLDERS_BASE"),
        QStringLiteral("FOLDER_ID_GEN"),
        QStringLiteral("INSERT_IN_FOLDERS_BASE"),
        QStringLiteral("DIF_VARS"),
        QStringLiteral("ALL_FILMS"),
        QStringLiteral("ID_GEN"),
        QStringLiteral("INSERT_IN_ALL_FILMS"),
        QStringLiteral("FILM_PROPERTIES"),
        QStringLiteral("PROPERTIES_ID_GEN"),
        QStringLiteral("SET_PROPERTIES_ID"),
    };
    return names;
}

// A count reads every pointer and data page of its table by a natural scan. (Counting
// through each index as well would read the index pages too, but costs a 100,000-film start
// several times what these counts do.) The tables that grow with the films are read after the
// window shows, by ReadThroughSlices.
const QStringList& smallTables()
{
    static const QStringList names{
        QStringLiteral("ARCHIV_BASE"),
        QStringLiteral("FRIEND_TABLE"),
        QStringLiteral("FOLDERS_BASE"),
        QStringLiteral("DIF_VARS"),
    };
    return names;
}

void countRows(CatalogueQuery& q, const QStringList& tables)
{
    for (const QString& table : tables) {
        q.setSql(QStringLiteral("select count(*) from ") + table);
        q.open();
        q.close();
    }
}

} // namespace

QStringList missingSchemaObjects()
{
    Catalogue& c = catalogue();
    QSet<QString> present;
    {
        ScopedCommit commit(c.transaction);
        CatalogueQuery& q = c.query;
        q.setSql(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
        q.addSql(QStringLiteral("union all select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS "
                                "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
        q.addSql(QStringLiteral("union all select trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES "
                                "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
        q.addSql(QStringLiteral("union all select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS "
                                "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
        q.open();
        while (!q.eof()) {
            present.insert(q.field(0).toString().toUpper());
            q.next();
        }
        q.close();
    }
    QStringList missing;
    for (const QString& name : schemaObjects()) {
        if (!present.contains(name))
            missing << name;
    }
    return missing;
}

void ReadPageInventory()
{
    QVariant native = catalogue().database.handle().driver()->handle();
    isc_db_handle* db = native.isValid() ? static_cast<isc_db_handle*>(native.data()) : nullptr;
    if (!db || !*db)
        throw CatalogueError(QStringLiteral("The catalogue is not attached."));
    // The count of pages in use is taken from the inventory's pages, each read for it.
    const char items[] = {fb_info_pages_used, isc_info_end};
    char answer[32]{};
    ISC_STATUS_ARRAY status{};
    if (isc_database_info(status, db, sizeof(items), items, sizeof(answer), answer))
        throw engineError(engineStatusText(status));
    if (answer[0] != fb_info_pages_used)
        throw CatalogueError(QStringLiteral("The engine did not count the pages in use."));
}

void CheckCatalogueAtOpening()
{
    const QStringList missing = missingSchemaObjects();
    if (!missing.isEmpty())
        throw EIncompleteCatalogue(formatTxt(TextId::TxtIncompleteBase, missing.join(QStringLiteral(", "))));
    ReadPageInventory();

    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    countRows(q, smallTables());
    // Own films need the owner row; without it the file was left before its seeds.
    q.setSql(QStringLiteral("select count(*) from FRIEND_TABLE where FRIEND_ID = 0"));
    q.open();
    const bool seeded = q.field(0).toInt() > 0;
    q.close();
    if (!seeded)
        throw EIncompleteCatalogue(formatTxt(TextId::TxtIncompleteBase, QStringLiteral("FRIEND_TABLE 0")));
}

void ReadCatalogueThrough()
{
    CheckCatalogueAtOpening();
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    countRows(c.query, ReadThroughSlices::tables());
}

bool isCatalogueInUseMessage(const QString& message)
{
    return engineFailureOf(message) == EngineFailure::InUse;
}
