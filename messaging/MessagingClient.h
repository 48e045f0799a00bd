#pragma once

#include "Message.h"

#include <QByteArray>
#include <QString>

#include <memory>

class CertificatePolicy;

// A request whose frame is made (and compressed) ahead of its send, off the sending thread.
struct PreparedRequest {
    QString destination;
    qint32 code = 0;
    bool replyData = false;
    QByteArray frame;
};

// Sends one message and waits for the reply over a connection of its own (look up the host,
// connect, send, read the reply, close). Blocks the calling thread and needs no event loop
// there, so workers can use it from their run(). Every failure raises MessagingError.
//
// A send on a QThread whose interruption has been requested (QThread::requestInterruption)
// ends within a few tens of milliseconds with MessagingErrorKind::Aborted, at whatever step it
// waits, the host name lookup included.
//
// With TLS on, the exchange is encrypted and nothing is sent before the certificate policy has
// accepted the server's certificate. TLS drives its socket with a local event loop: it needs a
// QCoreApplication, and belongs on a thread of its own (on the GUI thread that loop would run
// the windows' events too).
class MessagingClient {
public:
    static constexpr int kDefaultTimeoutMs = 20000;

    // The transport name that destinations must begin with.
    static QString transportName();

    // The whole exchange, host name lookup and connection included, must finish within this.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int timeout() const { return m_timeoutMs; }

    // Off by default, for plain test servers.
    void setTls(bool on) { m_tls = on; }
    bool tls() const { return m_tls; }
    // Without a policy any certificate is taken: the exchange is private but the server unproven.
    void setCertificatePolicy(std::shared_ptr<CertificatePolicy> policy) { m_policy = std::move(policy); }

    // destination: "MCSocketTransport:<host>:<port>|<queue>". The reply's data is filled only
    // when message.replyData is set.
    Reply send(const QString& destination, const Message& message) const;
    // The send's first half, which needs no connection: raises what send() would for a bad
    // destination or a message that cannot be framed.
    static PreparedRequest prepare(const QString& destination, const Message& message);
    Reply send(const PreparedRequest& request) const;

private:
    int m_timeoutMs = kDefaultTimeoutMs;
    bool m_tls = false;
    std::shared_ptr<CertificatePolicy> m_policy;
};
