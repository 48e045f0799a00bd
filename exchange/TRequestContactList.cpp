#include "TRequestContactList.h"

#include "TMessagesDispatcher.h"
#include "messaging/MessagingClient.h"
#include "store/ContactListOperations.h"

TRequestContactList::TRequestContactList(TMessagesDispatcher& dispatcher, LoginBlock login,
                                         QString serverAddress)
    : ExchangeWorker(dispatcher, "TRequestContactList", std::move(login), std::move(serverAddress))
{
}

void TRequestContactList::MackeChanges()
{
    for (const TContactEntry& entry : m_entries) {
        if (entry.code <= 0 || entry.code == m_login.uniqueCode)
            continue;
        ApplyContactEntry(entry.code, entry.nickName, friendStateForServerStatus(entry.status));
    }
}

void TRequestContactList::work()
{
    const Reply reply = send(loginOnlyRequest<TMM_GetContactList>(kMessageCode));
    m_entries.clear();
    if (reply.result == 1)
        m_entries = TMM_GetContactList::decodeReply(reply.data);
    runStep("MackeChanges", [this] { MackeChanges(); });
}
