#include "ServerSchema.h"

#include "ServerDatabase.h"
#include "ServerError.h"
#include "ServerTransaction.h"

#include <QStringList>

namespace {
// Step N brings version N-1 to N. The SQL is what both SQLite and PostgreSQL take.
const QList<QStringList>& migrationSteps()
{
    static const QList<QStringList> steps = {
        {
            QStringLiteral(
                "CREATE TABLE counters (name VARCHAR(40) NOT NULL PRIMARY KEY, value BIGINT NOT NULL)"),
            QStringLiteral("INSERT INTO counters (name, value) VALUES ('account_code', 0)"),
            QStringLiteral("INSERT INTO counters (name, value) VALUES ('row_id', 0)"),
            QStringLiteral("INSERT INTO counters (name, value) VALUES ('change', 0)"),
            QStringLiteral("INSERT INTO counters (name, value) VALUES ('friend_event', 0)"),
            QStringLiteral("CREATE TABLE accounts ("
                           " code INTEGER NOT NULL PRIMARY KEY,"
                           " nickname VARCHAR(120) NOT NULL,"
                           " nickname_key VARCHAR(480) NOT NULL UNIQUE,"
                           " email VARCHAR(80) NOT NULL,"
                           " wants_news SMALLINT NOT NULL,"
                           " password_hash VARCHAR(255) NOT NULL,"
                           " revision INTEGER NOT NULL,"
                           " created_ms BIGINT NOT NULL)"),
            // One row per side of a friendship: what `user_code` last did about `other_code`.
            // The numbers come from the friend_event counter, so the later of two acts wins.
            QStringLiteral("CREATE TABLE friend_sides ("
                           " user_code INTEGER NOT NULL REFERENCES accounts (code),"
                           " other_code INTEGER NOT NULL REFERENCES accounts (code),"
                           " added_event BIGINT NOT NULL,"
                           " deleted_event BIGINT NOT NULL,"
                           " PRIMARY KEY (user_code, other_code))"),
            QStringLiteral("CREATE INDEX friend_sides_other ON friend_sides (other_code)"),
            QStringLiteral("CREATE TABLE friend_additions ("
                           " user_code INTEGER NOT NULL REFERENCES accounts (code),"
                           " utc_day INTEGER NOT NULL,"
                           " additions INTEGER NOT NULL,"
                           " PRIMARY KEY (user_code, utc_day))"),
            QStringLiteral("CREATE TABLE titles ("
                           " server_id INTEGER NOT NULL PRIMARY KEY,"
                           " owner_code INTEGER NOT NULL REFERENCES accounts (code),"
                           " catalogue_id INTEGER NOT NULL,"
                           " name VARCHAR(300) NOT NULL,"
                           " status SMALLINT NOT NULL,"
                           " archive_id INTEGER NOT NULL,"
                           " number_in_archive INTEGER NOT NULL,"
                           " seen SMALLINT NOT NULL,"
                           " rating SMALLINT NOT NULL,"
                           " review VARCHAR(4000) NOT NULL,"
                           " UNIQUE (owner_code, catalogue_id))"),
            QStringLiteral("CREATE TABLE copies ("
                           " server_id INTEGER NOT NULL PRIMARY KEY,"
                           " owner_code INTEGER NOT NULL REFERENCES accounts (code),"
                           " catalogue_id INTEGER NOT NULL,"
                           " title_catalogue_id INTEGER NOT NULL,"
                           " status SMALLINT NOT NULL,"
                           " film_type SMALLINT NOT NULL,"
                           " marker SMALLINT NOT NULL,"
                           " access_rights SMALLINT NOT NULL,"
                           " quality SMALLINT NOT NULL,"
                           " add_date DOUBLE PRECISION NOT NULL,"
                           " take_date DOUBLE PRECISION NOT NULL,"
                           " media_count SMALLINT NOT NULL,"
                           " change_seq BIGINT NOT NULL,"
                           " ever_shown SMALLINT NOT NULL,"
                           " UNIQUE (owner_code, catalogue_id))"),
            QStringLiteral("CREATE INDEX copies_changes ON copies (owner_code, change_seq)"),
        },
    };
    return steps;
}
} // namespace

int storedServerSchemaVersion(ServerDatabase& db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"));
    const QVariant version = db.value(QStringLiteral("SELECT MAX(version) FROM schema_version"));
    return version.isNull() ? 0 : version.toInt();
}

void migrateServerSchema(ServerDatabase& db)
{
    ServerTransaction transaction(db, ServerTransaction::Mode::Write);
    // Server processes sharing one PostgreSQL migrate one at a time.
    if (db.isPostgres())
        db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(40380001)"));
    const int stored = storedServerSchemaVersion(db);
    const QList<QStringList>& steps = migrationSteps();
    static_assert(kServerSchemaVersion == 1, "add the new step to migrationSteps()");
    if (stored > steps.size())
        throw ServerError(QStringLiteral("The database has schema version %1; this server knows up to %2")
                              .arg(stored)
                              .arg(steps.size()));
    if (stored == steps.size())
        return;
    for (qsizetype step = stored; step < steps.size(); ++step)
        for (const QString& statement : steps[step])
            db.exec(statement);
    if (stored == 0)
        db.exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {int(steps.size())});
    else
        db.exec(QStringLiteral("UPDATE schema_version SET version = ?"), {int(steps.size())});
    transaction.commit();
}
