#pragma once

#include "ExchangeWorker.h"
#include "messaging/ContactListRecords.h"

// Fetches the contact list with its confirmations and requests and applies it to the friends'
// states.
class TRequestContactList : public ExchangeWorker {
    Q_OBJECT

public:
    static constexpr int kMessageCode = 3;

    TRequestContactList(TMessagesDispatcher& dispatcher, LoginBlock login, QString serverAddress);

    // The main-thread step, public so that tests can run it alone. Entries for code 0 or the
    // user's own code are left out: they would overwrite the user's own row.
    void MackeChanges();
    void setEntries(QList<TContactEntry> entries) { m_entries = std::move(entries); }

protected:
    void work() override;

private:
    QList<TContactEntry> m_entries;
};
