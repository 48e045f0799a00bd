#pragma once

#include "Message.h"

#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>

// Serves the messaging layer's clients on a thread and event loop of its own. Each message is
// handed to the handler of the queue it names; the handler's result code goes back, with its
// payload when the request asked for it. Handlers run one at a time on the server's thread.
// Malformed, oversized or unfinished frames cost their connection only.
class MessagingServer {
public:
    using Handler = std::function<Reply(const Message&)>;
    static constexpr int kDefaultReadTimeoutMs = 20000;

    MessagingServer();
    ~MessagingServer();
    MessagingServer(const MessagingServer&) = delete;
    MessagingServer& operator=(const MessagingServer&) = delete;

    // May be called at any time; a message to a queue without a handler is answered with an
    // unknown-queue error. An exception of the handler is answered with a server error.
    void setHandler(const QString& queue, Handler handler);
    // A connection must deliver its frame, and take its reply, within this.
    void setReadTimeout(int milliseconds);

    // Port 0 takes any free port. Returns the port listened on; raises MessagingError.
    quint16 listen(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    // Stops listening and drops every open connection.
    void close();
    quint16 port() const;

private:
    class Core;
    std::unique_ptr<Core> m_core;
};
