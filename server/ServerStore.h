#pragma once

#include "CredentialCache.h"
#include "LogLimiter.h"
#include "LoginThrottle.h"
#include "PasswordHashing.h"
#include "RefusalTexts.h"
#include "RegistrationLimit.h"
#include "ServerRecords.h"
#include "core/Records.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>

#include <functional>

class ServerDatabase;

struct ServerStoreOptions {
    PasswordHashCost hashCost = PasswordHashCost::interactive();
    int dailyAdditionLimit = 100;
    int partSize = 250;
    // Argon2id runs at once at most this often: each takes 64 MiB at the interactive cost.
    int concurrentHashing = 4;
    RefusalTexts refusals = RefusalTexts::defaults();
    // Registrations one peer address may attempt within an hour.
    int registrationsPerHour = 10;
    // Milliseconds since the epoch, UTC; the system clock unless a test sets its own.
    std::function<qint64()> clock;
};

// What every thread's store shares within one server process: the options, the verified
// credentials, the login throttle and the limiter of repeated log lines. Thread-safe.
class ServerStoreShared {
public:
    explicit ServerStoreShared(ServerStoreOptions options = {});

    const ServerStoreOptions& options() const { return m_options; }
    qint64 now() const;
    CredentialCache& credentials() { return m_credentials; }
    LoginThrottle& throttle() { return m_throttle; }
    RegistrationLimit& registrations() { return m_registrations; }
    // A line per key and minute for events that come in floods.
    LogLimiter& logLimiter() { return m_logLimiter; }
    // A hash that unknown codes are checked against, so that they cost as much as known ones.
    QByteArray decoyHash();
    // Held while Argon2id runs.
    QSemaphoreReleaser acquireHashing();

private:
    ServerStoreOptions m_options;
    CredentialCache m_credentials;
    LoginThrottle m_throttle;
    RegistrationLimit m_registrations;
    LogLimiter m_logLimiter;
    QSemaphore m_hashing;
    QMutex m_decoyMutex;
    QByteArray m_decoyHash;
};

// The server's rules over one thread's database connection: one call per request. Rule
// outcomes come back in the result; a database failure throws ServerError, which the handler
// answers as a failure (nothing of the failed call is stored).
class ServerStore {
public:
    ServerStore(ServerDatabase& db, ServerStoreShared& shared);

    // Code 1. `peer` is the client's address, counted against the registrations per hour; empty
    // (the operator's own accounts) counts against nothing.
    RegistrationResult registerAccount(const QString& nickname, const QString& password, const QString& email,
                                       bool wantsNews, const QString& peer = QString());
    // The login block of every other request: its code and its password up to the first 0 unit.
    // `peer` is the client's address. A refused check tells how long to hold back the reply.
    LoginCheck authenticate(qint32 code, const QString& password, const QString& peer);
    // Not a request of the program; for the operator. Verified credentials of the account stop
    // matching in every server process.
    bool changePassword(qint32 code, const QString& newPassword);

    // Codes 2, 3 and 4, for an authenticated user.
    FriendChangeResult addFriend(qint32 user, qint32 friendCode);
    FriendChangeResult deleteFriend(qint32 user, qint32 friendCode);
    ContactListResult contactList(qint32 user);

    // Code 5.
    UploadResult storeOwnBatch(qint32 user, const QList<TFilm>& titles, const QList<TFilmProperties>& copies);
    // Code 6.
    FriendListPart friendFilms(qint32 user, qint32 friendCode, qint32 lastId, double updateDate);
    // Code 7 needs no database: serverStatus() of ServerStatus.h.

private:
    ServerDatabase& m_db;
    ServerStoreShared& m_shared;
};
