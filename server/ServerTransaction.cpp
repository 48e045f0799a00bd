#include "ServerTransaction.h"

#include "ServerDatabase.h"
#include "ServerError.h"
#include "ServerLog.h"

ServerTransaction::ServerTransaction(ServerDatabase& db, Mode mode)
    : m_db(db)
{
    if (m_db.isPostgres())
        m_db.exec(mode == Mode::Write ? QStringLiteral("BEGIN")
                                      : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    else
        m_db.exec(mode == Mode::Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    m_open = true;
}

ServerTransaction::~ServerTransaction()
{
    // A failed statement or COMMIT may have ended the transaction already; its failure is
    // reported by whoever caught it.
    if (!m_open || !m_db.inTransaction())
        return;
    try {
        m_db.finishAll();
        m_db.exec(QStringLiteral("ROLLBACK"));
    } catch (const ServerError& error) {
        qCWarning(serverLog).noquote() << "rollback failed:" << error.message();
    }
}

void ServerTransaction::commit()
{
    m_db.finishAll();
    m_db.exec(QStringLiteral("COMMIT"));
    // Cleared only after COMMIT succeeded, so a failed one is still rolled back.
    m_open = false;
}
