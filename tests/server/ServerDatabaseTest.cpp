#include "ServerFixture.h"

#include "server/Counters.h"
#include "server/DatabaseUrl.h"
#include "server/ServerError.h"
#include "server/ServerSchema.h"

#include <QSqlQuery>

#include <sys/stat.h>

TEST(DatabaseUrl, ReadsEveryForm)
{
    const DatabaseLocation none = parseDatabaseUrl(QString(), QStringLiteral("/srv/data"));
    EXPECT_EQ(none.kind, DatabaseLocation::Kind::SQLite);
    EXPECT_EQ(none.path, QStringLiteral("/srv/data/reelbook-server.sqlite"));
    EXPECT_EQ(parseDatabaseUrl(QStringLiteral("none"), QStringLiteral("/d")).path,
              QStringLiteral("/d/reelbook-server.sqlite"));
    EXPECT_EQ(parseDatabaseUrl(QStringLiteral("sqlite:/var/lib/x.db"), QStringLiteral("/d")).path,
              QStringLiteral("/var/lib/x.db"));

    const DatabaseLocation pg =
        parseDatabaseUrl(QStringLiteral("postgres://reel:p%40ss%3Aw@db.example:5433/reelbook"), QString());
    EXPECT_EQ(pg.kind, DatabaseLocation::Kind::PostgreSQL);
    EXPECT_EQ(pg.user, QStringLiteral("reel"));
    EXPECT_EQ(pg.password, QStringLiteral("p@ss:w"));
    EXPECT_EQ(pg.host, QStringLiteral("db.example"));
    EXPECT_EQ(pg.port, 5433);
    EXPECT_EQ(pg.database, QStringLiteral("reelbook"));
    EXPECT_FALSE(pg.describe().contains(QStringLiteral("p@ss")));
    EXPECT_EQ(parseDatabaseUrl(QStringLiteral("postgresql://u@h/db"), QString()).port, 5432);

    for (const char* bad :
         {"mysql://u@h/db", "postgres://u@h", "postgres://u@h/", "postgres:///db", "sqlite:"})
        EXPECT_THROW(parseDatabaseUrl(QString::fromLatin1(bad), QStringLiteral("/d")), ServerError) << bad;
}

TEST(ServerDatabase, OpensSQLiteInWalModeWithTheCurrentSchema)
{
    QTemporaryDir folder;
    const DatabaseLocation location = parseDatabaseUrl(QString(), folder.filePath(QStringLiteral("data")));
    {
        ServerDatabase db(location, QStringLiteral("first"));
        EXPECT_EQ(db.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        EXPECT_EQ(storedServerSchemaVersion(db), kServerSchemaVersion);
        db.exec(QStringLiteral("UPDATE counters SET value = 41 WHERE name = 'account_code'"));
    }
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("data/reelbook-server.sqlite"))));
    // Opening again keeps what is there.
    ServerDatabase again(location, QStringLiteral("second"));
    EXPECT_EQ(Counters::current(again, Counters::kAccountCode), 41);
    EXPECT_EQ(again.value(QStringLiteral("SELECT COUNT(*) FROM schema_version")).toInt(), 1);
}

TEST(ServerDatabase, RefusesANewerSchemaAndKeepsAFailedMigrationOut)
{
    QTemporaryDir folder;
    const DatabaseLocation location = parseDatabaseUrl(QString(), folder.path());
    {
        ServerDatabase db(location, QStringLiteral("setup"));
        db.exec(QStringLiteral("UPDATE schema_version SET version = 99"));
    }
    EXPECT_THROW(ServerDatabase(location, QStringLiteral("newer")), ServerError);
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("newer")));

    // A file in which one step cannot run: none of the steps stays.
    QTemporaryDir other;
    const DatabaseLocation broken = parseDatabaseUrl(QString(), other.path());
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(broken.path);
        ASSERT_TRUE(raw.open());
        ASSERT_TRUE(QSqlQuery(raw).exec(QStringLiteral("CREATE TABLE titles (x INTEGER)")));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    EXPECT_THROW(ServerDatabase(broken, QStringLiteral("broken")), ServerError);
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(broken.path);
        ASSERT_TRUE(raw.open());
        const QStringList tables = raw.tables();
        EXPECT_FALSE(tables.contains(QStringLiteral("counters")))
            << tables.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(tables.contains(QStringLiteral("accounts")));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

// The database holds every account's password hash: its files are the server user's alone,
// whatever umask the server was started with.
TEST(ServerDatabase, MakesANewSQLiteFileAndItsSideFilesForItsOwnerAlone)
{
    QTemporaryDir folder;
    const DatabaseLocation location = parseDatabaseUrl(QString(), folder.filePath(QStringLiteral("data")));
    const mode_t previous = ::umask(022);
    {
        ServerDatabase db(location, QStringLiteral("modes"));
        db.exec(QStringLiteral("UPDATE counters SET value = 7 WHERE name = 'account_code'"));
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const QString file = location.path + QString::fromLatin1(suffix);
            struct stat info {};
            if (::stat(QFile::encodeName(file).constData(), &info) != 0) {
                EXPECT_STRNE(suffix, "") << "no database file";
                continue;
            }
            EXPECT_EQ(info.st_mode & 0777, 0600u)
                << file.toStdString() << " " << std::oct << (info.st_mode & 0777);
        }
    }
    ::umask(previous);
    ServerDatabase again(location, QStringLiteral("again"));
    EXPECT_EQ(Counters::current(again, Counters::kAccountCode), 7);
}
