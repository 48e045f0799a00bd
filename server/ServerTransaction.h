#pragma once

class ServerDatabase;

// One transaction on a server connection; rolled back unless commit() was called.
// A write transaction takes SQLite's write lock at once (BEGIN IMMEDIATE), so that a
// transaction which reads before it writes never meets a busy upgrade; a read transaction
// sees one snapshot throughout (PostgreSQL: REPEATABLE READ).
class ServerTransaction {
public:
    enum class Mode { Read, Write };
    ServerTransaction(ServerDatabase& db, Mode mode);
    ~ServerTransaction();
    ServerTransaction(const ServerTransaction&) = delete;
    ServerTransaction& operator=(const ServerTransaction&) = delete;

    void commit();

private:
    ServerDatabase& m_db;
    bool m_open = false;
};
