#include "FriendChangeWorker.h"

#include "FriendChangeTurns.h"
#include "TMessagesDispatcher.h"
#include "messaging/ContactListRecords.h"
#include "messaging/MessagingClient.h"
#include "store/CatalogueDatabase.h"
#include "store/ContactListOperations.h"

FriendChangeWorker::FriendChangeWorker(TMessagesDispatcher& dispatcher, const Steps& steps, LoginBlock login,
                                       QString serverAddress)
    : ExchangeWorker(dispatcher, steps.className, std::move(login), std::move(serverAddress))
    , m_steps(steps)
{
}

void FriendChangeWorker::collect()
{
    m_code = -1;
    const QList<int32_t> codes = ReadFriendCodesInState(m_steps.pendingState);
    m_code = takeFriendChangeTurn(catalogue().currentFile, m_steps.kind, codes);
}

void FriendChangeWorker::apply()
{
    // A row the user changed while the request was on its way keeps the user's change.
    MoveFriendState(m_code, m_steps.pendingState, m_steps.sentState);
}

void FriendChangeWorker::work()
{
    if (!runStep(m_steps.collectName, [this] { collect(); }))
        return;
    // Covers -1, which means that nothing was pending.
    if (m_code <= 0)
        return;
    TMM_GetContactList request;
    request.login = m_login;
    request.flag = 1;
    request.code = m_code;
    Message message;
    message.code = m_steps.messageCode;
    message.data = request.encode();
    const Reply reply = send(message);
    // Any other result leaves the row in its pending state, so a later worker can collect it
    // again.
    if (reply.result == 1)
        runStep(m_steps.applyName, [this] { apply(); });
}
