#pragma once

#include "DatabaseUrl.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <unordered_map>

// One connection to the server's database, used by one thread only. Every worker thread opens its
// own under its own name (threadConnectionName); opening brings the schema up to date.
class ServerDatabase {
public:
    ServerDatabase(const DatabaseLocation& location, const QString& connectionName);
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    // "prefix-<thread id>": a name that no other thread uses.
    static QString threadConnectionName(const QString& prefix);

    bool isPostgres() const { return m_location.kind == DatabaseLocation::Kind::PostgreSQL; }
    const DatabaseLocation& location() const { return m_location; }
    QSqlDatabase connection() const;

    // Runs one statement with `?` placeholders bound in order; throws ServerError on failure.
    // The query is returned positioned before its first row. It is the connection's prepared
    // statement for that text: read it before the same text runs again.
    QSqlQuery& exec(const QString& sql, std::initializer_list<QVariant> values = {});
    QSqlQuery& exec(const QString& sql, const QVariantList& values);
    // Lets go of every statement's results; before a transaction ends.
    void finishAll();
    // False when the connection has no transaction open: SQLite ends one by itself when a
    // statement or COMMIT fails on a full disk, an I/O error or RAISE(ROLLBACK).
    bool inTransaction() const;
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant value(const QString& sql, std::initializer_list<QVariant> values = {});

private:
    void configure();

    DatabaseLocation m_location;
    QString m_name;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_statements;
};
