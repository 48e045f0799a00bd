#include "TGetFriendFilms.h"

#include "FriendDownloadTurns.h"
#include "TMessagesDispatcher.h"
#include "messaging/MessagingClient.h"
#include "messaging/MessagingError.h"
#include "store/CatalogueDatabase.h"

TGetFriendFilms::TGetFriendFilms(TMessagesDispatcher& dispatcher, LoginBlock login, QString serverAddress)
    : ExchangeWorker(dispatcher, "TGetFriendFilms", std::move(login), std::move(serverAddress))
{
}

void TGetFriendFilms::GetFriend()
{
    // Reset first, so that with nobody to choose the code stays -1 and work() stops before
    // sending.
    m_friend = FriendToDownload{-1, 0, 0};
    m_catalogueFile = catalogue().currentFile;
    const QList<FriendToDownload> friends = ReadFriendsToDownload();
    if (const FriendToDownload* chosen = FriendDownloadTurns::of(m_catalogueFile).choose(friends))
        m_friend = *chosen;
}

void TGetFriendFilms::RefreshList()
{
    ReceivedFriendPart part;
    part.lastId = m_part.lastId;
    part.updateDate = m_part.updateDate;
    part.copies = m_part.copies;
    part.titles = m_part.titles;
    ApplyFriendPart(m_friend.code, part);
    // A last id above 0 asks for another run; the dispatcher takes off only the one for this run
    // when it ends.
    if (m_part.lastId > 0)
        m_dispatcher.raise(TMessagesDispatcher::kFriendFilms);
}

void TGetFriendFilms::noteAsked(bool failed)
{
    // Copied so that the lambda does not depend on the worker's members.
    const int32_t code = m_friend.code;
    const QString file = m_catalogueFile;
    runOnMainThread([code, file, failed] {
        // Another catalogue opened meanwhile keeps its own turns.
        if (catalogue().currentFile == file)
            FriendDownloadTurns::of(file).asked(code, failed);
    });
}

void TGetFriendFilms::work()
{
    if (!runStep("GetFriend", [this] { GetFriend(); }))
        return;
    if (m_friend.code <= 0)
        return;
    TFriendFilmsHeader header;
    header.login = m_login;
    header.friendId = m_friend.code;
    header.lastId = m_friend.lastId;
    header.updateDate = m_friend.updateDate;
    Message message;
    message.code = kMessageCode;
    message.replyData = true;
    message.data = header.encode();
    // A send that fails is the same for every friend: the friend keeps its turn.
    const Reply reply = send(message);
    if (reply.result != 1) {
        noteAsked(true);
        return;
    }
    try {
        m_part = decodeFriendFilmsReply(reply.data);
    } catch (const MessagingError& error) {
        log(QStringLiteral("!! %1.RefreshList error - %2").arg(QLatin1String(className()), error.message()));
        noteAsked(true);
        return;
    }
    m_stored = runStep("RefreshList", [this] { RefreshList(); });
    noteAsked(!m_stored);
}
