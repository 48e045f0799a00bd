#pragma once

#include <QString>

// Where the server keeps its data.
//   empty or "none"                          SQLite file reelbook-server.sqlite in the data folder
//   sqlite:PATH                              SQLite file at PATH
//   postgres://user:pass@host:port/db        PostgreSQL (also postgresql://)
struct DatabaseLocation {
    enum class Kind { SQLite, PostgreSQL };
    Kind kind = Kind::SQLite;
    QString path; // SQLite file
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;

    // A description for logs, without the password.
    QString describe() const;
};

inline constexpr auto kDefaultServerDatabaseFile = "reelbook-server.sqlite";

// Throws ServerError for a text that is none of the forms above.
DatabaseLocation parseDatabaseUrl(const QString& url, const QString& dataFolder);
