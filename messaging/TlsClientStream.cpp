/*
 * Gives blocking calls over an event-driven TLS socket. handshake() and read() look at the
 * socket's state and, when nothing can be done yet, sleep in wait() until a signal or the slice's
 * time ends. The signal handlers only note an error and end the sleep; what it means is decided by
 * the method that wakes. handshake() has to succeed before bytes are exchanged.
 */
#include "TlsClientStream.h"

#include "MessagingError.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <unistd.h>

TlsClientStream::TlsClientStream(int descriptor, const QString& host, const QString& peer)
    : m_socket(std::make_unique<QSslSocket>())
    , m_peer(peer)
{
    // Until the socket has accepted the descriptor nothing else owns it, and a constructor that
    // throws runs no destructor, so both failure paths close it by hand.
    if (!QSslSocket::supportsSsl()) {
        ::close(descriptor);
        throw MessagingError(MessagingErrorKind::Tls,
                             QStringLiteral("TLS with %1 is not available: %2")
                                 .arg(m_peer, QSslSocket::sslLibraryVersionString()));
    }
    if (!m_socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        throw MessagingError(
            MessagingErrorKind::Network,
            QStringLiteral("Network error with %1: %2").arg(m_peer, m_socket->errorString()));
    }
    // Any certificate is taken here: whether it is trusted is the caller's policy. With no
    // authorities to check it against, the system's are not loaded for every handshake.
    QSslConfiguration configuration = m_socket->sslConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setCaCertificates({});
    m_socket->setSslConfiguration(configuration);
    if (QHostAddress(host).isNull())
        m_socket->setPeerVerifyName(host);

    // Signals can also fire outside wait(), when m_loop is null; there is then no loop to end.
    auto wake = [this] {
        if (m_loop)
            m_loop->quit();
    };
    QObject::connect(m_socket.get(), &QSslSocket::encrypted, m_socket.get(), wake);
    QObject::connect(m_socket.get(), &QSslSocket::readyRead, m_socket.get(), wake);
    QObject::connect(m_socket.get(), &QSslSocket::disconnected, m_socket.get(), wake);
    QObject::connect(m_socket.get(), &QSslSocket::errorOccurred, m_socket.get(),
                     [this, wake](QAbstractSocket::SocketError error) {
                         // A closing server is told by read(); what it sent stays readable.
                         if (error != QAbstractSocket::RemoteHostClosedError) {
                             // Kept in members because the error may come while nobody waits. The
                             // flag is not cleared again, so a later handshake() or read() still
                             // finds it.
                             m_failed = true;
                             m_error = m_socket->errorString();
                         }
                         wake();
                     });
}

TlsClientStream::~TlsClientStream()
{
    // Aborting may emit signals whose handlers use m_error and m_loop, so it is done while all
    // members still exist.
    m_socket->abort();
}

void TlsClientStream::wait(int milliseconds)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    // The loop lives on this stack frame, so the handlers may reach it only while exec() runs. A
    // timeout and a signal look alike to the caller, which must test its condition again.
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
}

bool TlsClientStream::closed() const
{
    return m_socket->state() == QAbstractSocket::UnconnectedState;
}

QSslCertificate TlsClientStream::handshake(const Slice& slice)
{
    m_socket->startClientEncryption();
    // Each pass tests for failure before sleeping, since an error may already have been noted by
    // startClientEncryption(). An exception from slice() leaves from here with no loop running.
    while (!m_socket->isEncrypted()) {
        if (m_failed || closed())
            throw MessagingError(
                MessagingErrorKind::Tls,
                QStringLiteral("TLS handshake with %1 failed: %2")
                    .arg(m_peer, m_failed ? m_error : QStringLiteral("the server closed the connection")));
        wait(slice());
    }
    const QSslCertificate certificate = m_socket->peerCertificate();
    if (certificate.isNull())
        throw MessagingError(
            MessagingErrorKind::Tls,
            QStringLiteral("TLS handshake with %1 failed: the server showed no certificate").arg(m_peer));
    return certificate;
}

void TlsClientStream::write(const QByteArray& bytes)
{
    m_socket->write(bytes);
}

QByteArray TlsClientStream::read(qsizetype bytes, const Slice& slice)
{
    QByteArray out;
    while (out.size() < bytes) {
        // Buffered bytes are taken before failure or closing is looked at, so what arrived earlier
        // is not lost. With 10 bytes asked for and 4 received before the server closes, the next
        // pass finds nothing buffered and the 4 are returned.
        if (m_socket->bytesAvailable() > 0) {
            out += m_socket->read(bytes - out.size());
            continue;
        }
        if (m_failed)
            throw MessagingError(MessagingErrorKind::Network,
                                 QStringLiteral("Network error with %1: %2").arg(m_peer, m_error));
        if (closed())
            break;
        wait(slice());
    }
    return out;
}
