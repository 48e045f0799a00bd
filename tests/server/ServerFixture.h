#pragma once

#include "server/ServerDatabase.h"
#include "server/ServerStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A server database of its own for each test: SQLite in a temporary folder, or the PostgreSQL
// database that REELBOOK_SERVER_TEST_DB names (emptied first). Passwords are hashed at
// libsodium's smallest costs, and the clock is the test's.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        const QString url = qEnvironmentVariable("REELBOOK_SERVER_TEST_DB");
        location = parseDatabaseUrl(url, folder.path());
        if (location.kind == DatabaseLocation::Kind::PostgreSQL)
            emptyPostgres();
        db = std::make_unique<ServerDatabase>(location, QStringLiteral("test"));
        shared = makeShared();
        store = std::make_unique<ServerStore>(*db, *shared);
    }

    std::unique_ptr<ServerStoreShared> makeShared()
    {
        ServerStoreOptions options;
        options.hashCost = PasswordHashCost::minimum();
        // Reads nowMs at each call, so a test moves time by assigning to that field.
        options.clock = [this] { return nowMs; };
        return std::make_unique<ServerStoreShared>(options);
    }

    qint32 registered(const QString& nickname, const QString& password = QStringLiteral("secret"))
    {
        const RegistrationResult result = store->registerAccount(nickname, password, QString(), false);
        // EXPECT, because ASSERT cannot be used in a function that returns a value; after a
        // failure the code is still returned.
        EXPECT_EQ(result.outcome, Outcome::Done) << result.reason.toStdString();
        return result.code;
    }

    // Both add each other.
    void befriend(qint32 a, qint32 b)
    {
        ASSERT_EQ(store->addFriend(a, b).outcome, Outcome::Done);
        ASSERT_EQ(store->addFriend(b, a).outcome, Outcome::Done);
    }

    qint64 count(const QString& table)
    {
        // The table name is pasted into the SQL, since an identifier cannot be a bound value.
        return db->value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
    }

    QTemporaryDir folder;
    DatabaseLocation location;
    qint64 nowMs = 1'800'000'000'000;
    std::unique_ptr<ServerDatabase> db;
    std::unique_ptr<ServerStoreShared> shared;
    std::unique_ptr<ServerStore> store;

private:
    void emptyPostgres()
    {
        QSqlDatabase pg = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("test-empty"));
        pg.setHostName(location.host);
        pg.setPort(location.port);
        pg.setDatabaseName(location.database);
        pg.setUserName(location.user);
        pg.setPassword(location.password);
        ASSERT_TRUE(pg.open());
        QSqlQuery(pg).exec(QStringLiteral("SET client_min_messages TO WARNING"));
        // CASCADE takes the tables and everything else in the schema along; the next statement
        // puts an empty schema back.
        QSqlQuery(pg).exec(QStringLiteral("DROP SCHEMA public CASCADE"));
        QSqlQuery(pg).exec(QStringLiteral("CREATE SCHEMA public"));
        pg.close();
        // Qt wants no handle left on a connection when it is removed, so this one is let go first.
        pg = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("test-empty"));
    }
};
