#pragma once

#include "LoginDelay.h"
#include "ServerStatus.h"
#include "messaging/Message.h"

#include <QString>

class ServerStore;

// The result codes the server answers with. The program acts on 1 (and, for a registration,
// on 2; for a status request, on 2 and 3); every other code leaves its work pending.
namespace WireResult {
inline constexpr qint32 kDone = 1;
inline constexpr qint32 kRegistrationRefused = 2;
// The request could not be read, or the server failed while answering it.
inline constexpr qint32 kFailed = 0;
// The rules forbid it: an unknown code, oneself, no friend, the daily limit.
inline constexpr qint32 kNotAllowed = 4;
// The request's content breaks the records' limits.
inline constexpr qint32 kInvalid = 5;
// The login block's code and password do not match an account.
inline constexpr qint32 kLoginRefused = 6;
} // namespace WireResult

// Answers the seven requests of the program: decodes the payload, checks the login block, asks
// the store and encodes the reply. Never raises: a malformed request, a refused login or a
// failing database are answered with a result other than 1 and logged in one line. A refused
// login's reply carries the delay the store asks for (bounded by `delay`), for the messaging
// server to hold it back without holding the thread.
// Safe to call from several threads at once, each with its own store.
class RequestHandlers {
public:
    RequestHandlers(ServerStatusConfig status, LoginDelay& delay);

    // `peer` is the client's address, as the login throttle counts it.
    Reply handle(ServerStore& store, const Message& message, const QString& peer) const;
    // Whether the request of this code writes to the database.
    static bool writes(qint32 code);

private:
    Reply answer(ServerStore& store, const Message& message, const QString& peer) const;
    Reply registration(ServerStore& store, const Message& message, const QString& peer) const;
    Reply friendChange(ServerStore& store, const Message& message, const QString& peer) const;
    Reply contactList(ServerStore& store, const Message& message, const QString& peer) const;
    Reply upload(ServerStore& store, const Message& message, const QString& peer) const;
    Reply friendFilms(ServerStore& store, const Message& message, const QString& peer) const;
    Reply status(const Message& message, const QString& peer) const;

    // The user's code when the login block matches an account; else 0, and the refusal's delay
    // is noted for handle().
    qint32 authenticated(ServerStore& store, qint32 code, const QString& password, const QString& peer) const;

    ServerStatusConfig m_status;
    LoginDelay& m_delay;
};
