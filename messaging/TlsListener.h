#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

// A listener whose connections are QSslSockets in server mode with the handshake not yet
// begun: the connection starts it, so that the handshake counts against its own limits.
class TlsListener : public QTcpServer {
public:
    TlsListener(QSslConfiguration configuration, QObject* parent);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslConfiguration m_configuration;
};

// The server's side of TLS: certificate chain and private key from PEM texts. Raises
// MessagingError (Tls) when either cannot be read or the key is of another kind than the
// certificate's.
QSslConfiguration serverTlsConfiguration(const QByteArray& certificatePem, const QByteArray& keyPem);
