#pragma once

#include "server/CatalogueServer.h"
#include "server/ServerDatabase.h"
#include "server/ServerStore.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <memory>

// A server on 127.0.0.1 with SQLite in a temporary folder and one account.
struct LocalServer {
    static inline const QString kPassword = QStringLiteral("bench-password");

    LocalServer()
    {
        // One line per request would time the terminal.
        QLoggingCategory::setFilterRules(QStringLiteral("reelbook.server.info=false"));
        ServerConfig config;
        config.listenAddress = QHostAddress(QHostAddress::LocalHost);
        config.listenPort = 0;
        config.threads = 4;
        location = parseDatabaseUrl(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("server.sqlite")),
                                    dir.path());
        server = std::make_unique<CatalogueServer>(config, location);
        port = server->start();
        db = std::make_unique<ServerDatabase>(location, QStringLiteral("bench-setup"));
        store = std::make_unique<ServerStore>(*db, server->shared());
        account = store->registerAccount(QStringLiteral("Bench"), kPassword, QString(), false).code;
    }
    ~LocalServer()
    {
        store.reset();
        db.reset();
        server->stop(5000);
    }
    qint64 copies()
    {
        return db->value(QStringLiteral("SELECT COUNT(*) FROM copies WHERE owner_code = ?"), {account})
            .toLongLong();
    }

    QTemporaryDir dir;
    DatabaseLocation location;
    std::unique_ptr<CatalogueServer> server;
    std::unique_ptr<ServerDatabase> db;
    std::unique_ptr<ServerStore> store;
    quint16 port = 0;
    qint32 account = 0;
};
