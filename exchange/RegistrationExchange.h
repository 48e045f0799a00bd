#pragma once

#include "TrustOnFirstUse.h"
#include "messaging/Message.h"

#include <QString>
#include <QThread>

#include <memory>
#include <optional>

// One request of the registration wizard, sent on a thread of its own so that the wizard's
// window keeps painting while the server takes its time. finished() is emitted when the reply
// or the error is there; read them on the main thread after that.
class RegistrationExchange : public QThread {
    Q_OBJECT

public:
    // serverAddress: "host:port". Takes the TLS setting and the server's pinned certificate as
    // they stand now, as the workers do.
    RegistrationExchange(QString serverAddress, Message message, int timeoutMs, QObject* parent = nullptr);
    // A send still waiting is stopped and waited for.
    ~RegistrationExchange() override;

    const Reply& reply() const { return m_reply; }
    // Empty when the send succeeded.
    const QString& error() const { return m_error; }
    // On the main thread once finished: pins a certificate met for the first time, and tells
    // the certificate refused, if one was.
    std::optional<CertificateChange> finishCertificateCheck();

private:
    void run() override;

    const QString m_destination;
    const Message m_message;
    const int m_timeoutMs;
    const bool m_tls;
    std::shared_ptr<TrustOnFirstUse> m_certificates;
    Reply m_reply;
    QString m_error;
};
