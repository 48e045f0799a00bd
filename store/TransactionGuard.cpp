#include "TransactionGuard.h"

#include "core/CatalogueError.h"

#include <QDebug>

namespace {

void warnAboutEnding(const char* what, const CatalogueError& error)
{
    qWarning().noquote() << "The catalogue transaction could not be" << what << "-" << error.message();
}

} // namespace

ScopedCommit::ScopedCommit(CatalogueTransaction& transaction)
    : m_transaction(transaction)
    , m_owner(!transaction.active())
{
    if (m_owner)
        m_transaction.start();
    m_serial = m_transaction.serial();
}

ScopedCommit::~ScopedCommit()
{
    if (!m_owner || !m_transaction.active() || m_transaction.serial() != m_serial)
        return;
    try {
        m_transaction.commit();
    } catch (const CatalogueError& error) {
        warnAboutEnding("committed", error);
    } catch (...) {
    }
}

void ScopedCommit::commit()
{
    if (m_owner && m_transaction.active() && m_transaction.serial() == m_serial)
        m_transaction.commit();
}

ScopedRollback::ScopedRollback(CatalogueTransaction& transaction)
    : m_transaction(transaction)
    , m_owner(!transaction.active())
{
    if (m_owner)
        m_transaction.start();
    else
        m_savepoint = m_transaction.setSavepoint();
    // Read after a possible start, so that it belongs to the transaction this guard works in.
    m_serial = m_transaction.serial();
}

bool ScopedRollback::stillOpen() const
{
    return m_transaction.active() && m_transaction.serial() == m_serial;
}

ScopedRollback::~ScopedRollback()
{
    if (m_done || !stillOpen())
        return;
    try {
        if (m_owner)
            m_transaction.rollback();
        else
            m_transaction.rollbackToSavepoint(m_savepoint);
    } catch (const CatalogueError& error) {
        warnAboutEnding("rolled back", error);
    } catch (...) {
    }
}

void ScopedRollback::commit()
{
    if (m_done || !stillOpen())
        return;
    if (m_owner)
        m_transaction.commit();
    else
        m_transaction.releaseSavepoint(m_savepoint);
    // Reached only when the commit or release succeeded; if either throws, the destructor still
    // rolls back. For a joined guard the outer transaction stays open, so this flag alone keeps
    // the destructor from returning to a released savepoint.
    m_done = true;
}
