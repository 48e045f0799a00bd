#include "RequestHandlers.h"

#include "ServerError.h"
#include "ServerLog.h"
#include "ServerRecords.h"
#include "ServerStore.h"
#include "messaging/ContactListRecords.h"
#include "messaging/FriendFilmsRecords.h"
#include "messaging/MessagingError.h"
#include "messaging/OwnListRecords.h"
#include "messaging/RegistrationRecords.h"
#include "messaging/ServerStatusRecord.h"

#include <utility>

namespace {

enum RequestCode : qint32 {
    kRegister = 1,
    kAddFriend = 2,
    kContactList = 3,
    kDeleteFriend = 4,
    kUpload = 5,
    kFriendFilms = 6,
    kStatus = 7,
};

// The flag of an addition's and a deletion's contact record.
constexpr qint32 kFriendChangeFlag = 1;

Reply result(qint32 code)
{
    return Reply{code, {}};
}

// Maps the store's outcomes to the codes sent to the peer. The switch has no default, which lets
// compilers warn about a new outcome left out; a value outside the enumerators ends at kFailed.
qint32 wireResult(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return WireResult::kDone;
    case Outcome::Refused:
        return WireResult::kRegistrationRefused;
    case Outcome::NotAllowed:
        return WireResult::kNotAllowed;
    case Outcome::Invalid:
        return WireResult::kInvalid;
    }
    return WireResult::kFailed;
}

// The login block's password ends at its first 0 unit; what follows is padding.
QString loginPassword(const LoginBlock& login)
{
    // For example, "abc", a 0 unit and leftovers give "abc"; a password without a 0 is used whole.
    QString password = login.password;
    const qsizetype end = password.indexOf(QChar(0));
    if (end >= 0)
        password.truncate(end);
    return password;
}

QString requestName(qint32 code)
{
    switch (code) {
    case kRegister:
        return QStringLiteral("registration");
    case kAddFriend:
        return QStringLiteral("friend addition");
    case kContactList:
        return QStringLiteral("contact list");
    case kDeleteFriend:
        return QStringLiteral("friend deletion");
    case kUpload:
        return QStringLiteral("own list upload");
    case kFriendFilms:
        return QStringLiteral("friend's films");
    case kStatus:
        return QStringLiteral("status");
    }
    return QStringLiteral("request %1").arg(code);
}

// The delay of the refusal this thread is answering, set where the login is refused and
// attached to the reply by handle().
thread_local int t_refusalDelayMs = 0;

void logLine(const QString& peer, qint32 code, const QString& what)
{
    // All three strings go into one arg() call, which fills the places in a single pass; with
    // chained calls, a %3 inside a peer's own text would be taken for a place.
    qCInfo(serverLog).noquote() << QStringLiteral("%1 from %2: %3").arg(requestName(code), peer, what);
}

} // namespace

// The delay object is held by reference, since its atomic member makes it uncopyable; it must
// outlive the handlers.
RequestHandlers::RequestHandlers(ServerStatusConfig status, LoginDelay& delay)
    : m_status(std::move(status))
    , m_delay(delay)
{
}

Reply RequestHandlers::handle(ServerStore& store, const Message& message, const QString& peer) const
{
    // A thread may serve many requests, so a delay left by an earlier one must not reach this
    // reply.
    t_refusalDelayMs = 0;
    Reply reply = answer(store, message, peer);
    // Only this result carries a delay; exchange() takes the value and leaves 0 behind.
    if (reply.result == WireResult::kLoginRefused)
        reply.delayMs = std::exchange(t_refusalDelayMs, 0);
    return reply;
}

bool RequestHandlers::writes(qint32 code)
{
    // A new request that changes stored data has to be added here as well as to the switch in
    // answer(), or it counts as a read.
    return code == kRegister || code == kAddFriend || code == kDeleteFriend || code == kUpload;
}

// The catch clauses log at two levels: a malformed payload is the peer's doing and goes to info,
// while other failures go to warning. The peer learns none of the detail, only kFailed.
Reply RequestHandlers::answer(ServerStore& store, const Message& message, const QString& peer) const
{
    try {
        switch (message.code) {
        case kRegister:
            return registration(store, message, peer);
        case kAddFriend:
        case kDeleteFriend:
            return friendChange(store, message, peer);
        case kContactList:
            return contactList(store, message, peer);
        case kUpload:
            return upload(store, message, peer);
        case kFriendFilms:
            return friendFilms(store, message, peer);
        case kStatus:
            return status(message, peer);
        default:
            logLine(peer, message.code, QStringLiteral("unknown request code"));
            return result(WireResult::kFailed);
        }
    } catch (const MessagingError& error) {
        logLine(peer, message.code, QStringLiteral("malformed: %1").arg(error.message()));
    } catch (const ServerError& error) {
        qCWarning(serverLog).noquote()
            << QStringLiteral("%1 from %2 failed: %3").arg(requestName(message.code), peer, error.message());
    } catch (const std::exception& error) {
        qCWarning(serverLog).noquote()
            << QStringLiteral("%1 from %2 failed: %3")
                   .arg(requestName(message.code), peer, QString::fromLocal8Bit(error.what()));
    }
    return result(WireResult::kFailed);
}

qint32 RequestHandlers::authenticated(ServerStore& store, qint32 code, const QString& password,
                                      const QString& peer) const
{
    const LoginCheck check = store.authenticate(code, password, peer);
    if (check.accepted())
        return code;
    // The store has logged the refusal, checked or not.
    t_refusalDelayMs = m_delay.delayFor(check.retryAfterMs);
    return 0;
}

Reply RequestHandlers::registration(ServerStore& store, const Message& message, const QString& peer) const
{
    const TRegistrationRequest request = TRegistrationRequest::decode(message.data);
    const RegistrationResult outcome =
        store.registerAccount(request.nickname, request.password, request.email, request.news, peer);
    RegistrationReply reply;
    switch (outcome.outcome) {
    case Outcome::Done:
        reply = RegistrationReply::created(outcome.code);
        break;
    case Outcome::Refused:
        logLine(peer, message.code, QStringLiteral("refused: %1").arg(outcome.reason));
        reply = RegistrationReply::refused(outcome.reason);
        break;
    default:
        logLine(peer, message.code, QStringLiteral("not stored"));
        return result(WireResult::kFailed);
    }
    return Reply{reply.result(), reply.encode()};
}

Reply RequestHandlers::friendChange(ServerStore& store, const Message& message, const QString& peer) const
{
    const TMM_GetContactList request = TMM_GetContactList::decode(message.data);
    if (request.flag != kFriendChangeFlag)
        refusePayload(QStringLiteral("flag %1 instead of %2").arg(request.flag).arg(kFriendChangeFlag));
    const qint32 user = authenticated(store, request.login.uniqueCode, loginPassword(request.login), peer);
    if (user == 0)
        return result(WireResult::kLoginRefused);
    const FriendChangeResult outcome = message.code == kAddFriend ? store.addFriend(user, request.code)
                                                                  : store.deleteFriend(user, request.code);
    QString line = QStringLiteral("user %1, other %2: ").arg(user).arg(request.code);
    line += outcome.outcome == Outcome::Done ? QStringLiteral("done") : QStringLiteral("refused");
    if (!outcome.reason.isEmpty())
        line += QStringLiteral(" (%1)").arg(outcome.reason);
    logLine(peer, message.code, line);
    return result(wireResult(outcome.outcome));
}

Reply RequestHandlers::contactList(ServerStore& store, const Message& message, const QString& peer) const
{
    const TMM_GetContactList request = TMM_GetContactList::decode(message.data);
    const qint32 user = authenticated(store, request.login.uniqueCode, loginPassword(request.login), peer);
    if (user == 0)
        return result(WireResult::kLoginRefused);
    const ContactListResult outcome = store.contactList(user);
    if (outcome.outcome != Outcome::Done)
        return result(wireResult(outcome.outcome));
    QList<TContactEntry> entries;
    entries.reserve(outcome.entries.size());
    for (const ContactEntry& entry : outcome.entries)
        entries.append(TContactEntry{entry.nickname, entry.code, entry.status});
    logLine(peer, message.code, QStringLiteral("user %1, %2 entries").arg(user).arg(entries.size()));
    return Reply{WireResult::kDone, TMM_GetContactList::encodeReply(entries)};
}

Reply RequestHandlers::upload(ServerStore& store, const Message& message, const QString& peer) const
{
    const OwnListBatch batch = decodeOwnListBatch(message.data);
    const qint32 user = authenticated(store, batch.login.uniqueCode, loginPassword(batch.login), peer);
    if (user == 0)
        return result(WireResult::kLoginRefused);
    QList<TFilm> titles;
    titles.reserve(batch.films.films.size());
    for (const TFilmSend& film : batch.films.films)
        titles.append(film.toTitle());
    QList<TFilmProperties> copies;
    copies.reserve(batch.films.properties.size());
    for (const TPropertiesSend& property : batch.films.properties)
        copies.append(property.toCopy());
    const UploadResult outcome = store.storeOwnBatch(user, titles, copies);
    if (outcome.outcome == Outcome::Done)
        logLine(peer, message.code,
                QStringLiteral("user %1, %2 copies and %3 titles stored")
                    .arg(user)
                    .arg(copies.size())
                    .arg(titles.size()));
    else
        logLine(peer, message.code, QStringLiteral("user %1, refused: %2").arg(user).arg(outcome.reason));
    return result(wireResult(outcome.outcome));
}

Reply RequestHandlers::friendFilms(ServerStore& store, const Message& message, const QString& peer) const
{
    const TFriendFilmsHeader request = TFriendFilmsHeader::decodeRequest(message.data);
    const qint32 user = authenticated(store, request.login.uniqueCode, loginPassword(request.login), peer);
    if (user == 0)
        return result(WireResult::kLoginRefused);
    const FriendListPart part = store.friendFilms(user, request.friendId, request.lastId, request.updateDate);
    if (part.outcome != Outcome::Done) {
        logLine(peer, message.code,
                QStringLiteral("user %1, friend %2: not a confirmed friend").arg(user).arg(request.friendId));
        return result(wireResult(part.outcome));
    }
    logLine(peer, message.code,
            QStringLiteral("user %1, friend %2: %3 copies, %4 titles, more: %5")
                .arg(user)
                .arg(request.friendId)
                .arg(part.films.copies.size())
                .arg(part.films.titles.size())
                .arg(part.films.lastId > 0 ? QStringLiteral("yes") : QStringLiteral("no")));
    return Reply{WireResult::kDone, encodeFriendFilmsReply(part.films)};
}

// The status is the same for everyone, accounts or not (the program asks before it has one),
// so the login block is read for its form only and costs no password check.
Reply RequestHandlers::status(const Message& message, const QString& peer) const
{
    // The decoded record is dropped; the call stays because an exception from it makes answer()
    // reply kFailed to a malformed payload.
    TServerStatus::decode(message.data);
    const ServerStatusReply answer = serverStatus(m_status);
    // With nothing to tell, the reply has no payload and no log line is written.
    if (answer.result == ServerStatusReply::Plain)
        return result(WireResult::kDone);
    TServerStatus reply;
    reply.notice = answer.text;
    reply.address = answer.address;
    reply.noticeNumber = answer.noticeNumber;
    logLine(peer, message.code,
            answer.result == ServerStatusReply::Moved ? QStringLiteral("moved to %1").arg(answer.address)
                                                      : QStringLiteral("notice %1").arg(answer.noticeNumber));
    // The status result serves as the wire code directly, without wireResult(), so the values of
    // ServerStatusReply are part of the protocol.
    return Reply{answer.result, reply.encode()};
}
