#pragma once

#include "CatalogueDatabase.h"

#include <QString>

// Guards of the shared transaction. A guard that finds no transaction open starts one and
// ends it; a guard that finds one open joins it, so an operation called inside a step of
// another keeps that step whole. Destructors never throw.

// Commits when the scope ends, also when an error passes: a failing step keeps what the
// steps before it did. Joined, it commits nothing; the guard that started the transaction does.
class ScopedCommit {
public:
    explicit ScopedCommit(CatalogueTransaction& transaction);
    // A failure of the commit here is written to the warning log; call commit() first where
    // the caller must learn of it.
    ~ScopedCommit();
    // Commits now and raises CatalogueError on failure; joined, does nothing.
    void commit();
    bool joined() const { return !m_owner; }

    ScopedCommit(const ScopedCommit&) = delete;
    ScopedCommit& operator=(const ScopedCommit&) = delete;

private:
    CatalogueTransaction& m_transaction;
    bool m_owner = false;
    quint64 m_serial = 0;
};

// Rolls back unless commit() is reached. Joined, it works on a savepoint of its own: a
// failure undoes this guard's work only, and commit() keeps it for the outer guard to end.
class ScopedRollback {
public:
    explicit ScopedRollback(CatalogueTransaction& transaction);
    ~ScopedRollback();
    // Raises CatalogueError on failure; the destructor then undoes the work.
    void commit();
    bool joined() const { return !m_owner; }

    ScopedRollback(const ScopedRollback&) = delete;
    ScopedRollback& operator=(const ScopedRollback&) = delete;

private:
    // Whether the transaction this guard began or joined is still open.
    bool stillOpen() const;

    CatalogueTransaction& m_transaction;
    bool m_owner = false;
    bool m_done = false;
    quint64 m_serial = 0;
    QString m_savepoint;
};
