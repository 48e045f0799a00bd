#include "ServerStore.h"

#include "Accounts.h"
#include "FriendFilms.h"
#include "Friendships.h"
#include "OwnLists.h"

#include <QDateTime>
#include <QMutexLocker>

#include <algorithm>

ServerStoreShared::ServerStoreShared(ServerStoreOptions options)
    : m_options(std::move(options))
    , m_registrations(m_options.registrationsPerHour)
    , m_hashing(std::max(m_options.concurrentHashing, 1))
{
    initialiseSodium();
}

qint64 ServerStoreShared::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentMSecsSinceEpoch();
}

// Hashed on the first call and kept; threads arriving meanwhile wait on the mutex. Call it without
// holding a hashing slot: it takes one itself, and with a limit of 1 it would wait for the
// caller's.
QByteArray ServerStoreShared::decoyHash()
{
    QMutexLocker lock(&m_decoyMutex);
    if (m_decoyHash.isEmpty()) {
        QSemaphoreReleaser slot = acquireHashing();
        m_decoyHash = hashPassword(QStringLiteral("no account has this password"), m_options.hashCost);
    }
    return m_decoyHash;
}

// Blocks until a slot is free. The returned object gives it back when destroyed, also when an
// exception unwinds the caller.
QSemaphoreReleaser ServerStoreShared::acquireHashing()
{
    m_hashing.acquire();
    return QSemaphoreReleaser(m_hashing);
}

ServerStore::ServerStore(ServerDatabase& db, ServerStoreShared& shared)
    : m_db(db)
    , m_shared(shared)
{
}

RegistrationResult ServerStore::registerAccount(const QString& nickname, const QString& password,
                                                const QString& email, bool wantsNews, const QString& peer)
{
    return Accounts::registerAccount(m_db, m_shared, nickname, password, email, wantsNews, peer);
}

LoginCheck ServerStore::authenticate(qint32 code, const QString& password, const QString& peer)
{
    return Accounts::authenticate(m_db, m_shared, code, password, peer);
}

bool ServerStore::changePassword(qint32 code, const QString& newPassword)
{
    return Accounts::changePassword(m_db, m_shared, code, newPassword);
}

FriendChangeResult ServerStore::addFriend(qint32 user, qint32 friendCode)
{
    return Friendships::add(m_db, m_shared, user, friendCode);
}

FriendChangeResult ServerStore::deleteFriend(qint32 user, qint32 friendCode)
{
    return Friendships::remove(m_db, user, friendCode);
}

ContactListResult ServerStore::contactList(qint32 user)
{
    return Friendships::contactList(m_db, user);
}

UploadResult ServerStore::storeOwnBatch(qint32 user, const QList<TFilm>& titles,
                                        const QList<TFilmProperties>& copies)
{
    return OwnLists::storeBatch(m_db, user, titles, copies);
}

FriendListPart ServerStore::friendFilms(qint32 user, qint32 friendCode, qint32 lastId, double updateDate)
{
    return FriendFilms::part(m_db, user, friendCode, lastId, updateDate, m_shared.options().partSize);
}
