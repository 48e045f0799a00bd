#pragma once

#include "Message.h"

#include <QString>

// Sends one message and waits for the reply over a connection of its own (connect, send, read
// the reply, close). Blocks the calling thread and needs no event loop there, so workers can
// use it from their run(). Every failure raises MessagingError.
class MessagingClient {
public:
    static constexpr int kDefaultTimeoutMs = 20000;

    // The transport name that destinations must begin with.
    static QString transportName();

    // The whole exchange, connection included, must finish within this.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int timeout() const { return m_timeoutMs; }

    // destination: "MCSocketTransport:<host>:<port>|<queue>". The reply's data is filled only
    // when message.replyData is set.
    Reply send(const QString& destination, const Message& message) const;

private:
    int m_timeoutMs = kDefaultTimeoutMs;
};
