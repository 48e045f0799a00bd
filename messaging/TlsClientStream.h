#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QString>

#include <functional>
#include <memory>

class QEventLoop;
class QSslSocket;

// The client's side of a TLS connection on a socket already connected. The socket is driven
// by a short local event loop on the calling thread (a QCoreApplication must exist), one wait
// at a time: each lasts what `slice` returns, and `slice` raises to end the exchange (its
// deadline passed, its thread was asked to stop).
class TlsClientStream {
public:
    using Slice = std::function<int()>;

    // Takes the descriptor over and closes it in the end. host: the name given in the
    // handshake (none for an address in figures); peer: "host:port", as messages name it.
    TlsClientStream(int descriptor, const QString& host, const QString& peer);
    ~TlsClientStream();
    TlsClientStream(const TlsClientStream&) = delete;
    TlsClientStream& operator=(const TlsClientStream&) = delete;

    // The server's certificate, once the handshake is done. Raises MessagingError (Tls) when
    // the handshake fails or the server shows no certificate.
    QSslCertificate handshake(const Slice& slice);
    // Queues the bytes; they leave while the reply is awaited, so that a server answering
    // before it has read everything is heard as with the plain transport.
    void write(const QByteArray& bytes);
    // Up to `bytes` bytes: fewer only when the server has closed the connection. Raises
    // MessagingError (Network) on a failure of the connection.
    QByteArray read(qsizetype bytes, const Slice& slice);

private:
    void wait(int milliseconds);
    bool closed() const;

    std::unique_ptr<QSslSocket> m_socket;
    QString m_peer;
    QEventLoop* m_loop = nullptr;
    bool m_failed = false;
    QString m_error;
};
