#pragma once

#include "CatalogueDatabase.h"

// Starts the shared transaction and commits it when the scope ends, also when an error passes:
// a failing step keeps what the steps before it did.
class ScopedCommit {
public:
    explicit ScopedCommit(CatalogueTransaction& transaction)
        : m_transaction(transaction)
    {
        m_transaction.start();
    }
    ~ScopedCommit() noexcept(false)
    {
        if (std::uncaught_exceptions() > m_exceptions) {
            try {
                m_transaction.commit();
            } catch (...) {
            }
        } else {
            m_transaction.commit();
        }
    }
    ScopedCommit(const ScopedCommit&) = delete;
    ScopedCommit& operator=(const ScopedCommit&) = delete;

private:
    CatalogueTransaction& m_transaction;
    int m_exceptions = std::uncaught_exceptions();
};

// Starts the shared transaction and rolls it back unless commit() is reached.
class ScopedRollback {
public:
    explicit ScopedRollback(CatalogueTransaction& transaction)
        : m_transaction(transaction)
    {
        m_transaction.start();
    }
    ~ScopedRollback()
    {
        if (!m_done) {
            try {
                m_transaction.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_done = true;
        m_transaction.commit();
    }
    ScopedRollback(const ScopedRollback&) = delete;
    ScopedRollback& operator=(const ScopedRollback&) = delete;

private:
    CatalogueTransaction& m_transaction;
    bool m_done = false;
};
