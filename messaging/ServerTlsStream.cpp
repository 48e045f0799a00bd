#include "ServerTlsStream.h"

#include <QSocketNotifier>

#include <openssl/err.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kChunk = 16 * 1024;
// Read from the descriptor per wake-up at most, so that one fast client cannot hold the thread;
// the notifier wakes the stream again for the rest.
constexpr qsizetype kMostPerWake = 1024 * 1024;
// Handed to OpenSSL per call at most.
constexpr qsizetype kMostPerWrite = 1024 * 1024;

} // namespace

ServerTlsStream::ServerTlsStream(qintptr descriptor, SSL_CTX* context, Callbacks callbacks, QObject* parent)
    : QObject(parent)
    , m_descriptor(int(descriptor))
    , m_ssl(SSL_new(context))
    , m_callbacks(std::move(callbacks))
{
}

ServerTlsStream::~ServerTlsStream()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool ServerTlsStream::start()
{
    if (!m_ssl)
        return false;
    BIO* fromClient = BIO_new(BIO_s_mem());
    BIO* toClient = BIO_new(BIO_s_mem());
    if (!fromClient || !toClient) {
        BIO_free(fromClient);
        BIO_free(toClient);
        return false;
    }
    // An empty buffer means "more to come", not the end: the end is the descriptor's.
    BIO_set_mem_eof_return(fromClient, -1);
    BIO_set_mem_eof_return(toClient, -1);
    SSL_set_bio(m_ssl.get(), fromClient, toClient);
    m_fromClient = fromClient;
    m_toClient = toClient;
    SSL_set_accept_state(m_ssl.get());

    const int flags = ::fcntl(m_descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(m_descriptor, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    m_readNotifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &ServerTlsStream::onReadable);
    m_writeNotifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &ServerTlsStream::onWritable);
    return true;
}

QByteArray ServerTlsStream::read(qsizetype most)
{
    if (most >= m_in.size())
        return readAll();
    QByteArray part = m_in.first(most);
    m_in.remove(0, most);
    return part;
}

void ServerTlsStream::write(const QByteArray& bytes)
{
    if (m_stage == Stage::Over)
        return;
    m_out += bytes;
    flush();
}

void ServerTlsStream::close()
{
    if (m_stage == Stage::Over)
        return;
    m_closeWanted = true;
    flush();
}

void ServerTlsStream::abort()
{
    m_stage = Stage::Over;
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

void ServerTlsStream::onReadable()
{
    if (m_stage == Stage::Over)
        return;
    char chunk[kChunk];
    qsizetype taken = 0;
    while (taken < kMostPerWake) {
        const ssize_t got = ::recv(m_descriptor, chunk, sizeof chunk, 0);
        if (got > 0) {
            BIO_write(m_fromClient, chunk, int(got));
            taken += got;
        } else if (got == 0) {
            m_clientEnded = true;
            m_readNotifier->setEnabled(false);
            break;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            end(m_callbacks.closed);
            return;
        }
    }

    ERR_clear_error();
    if (m_stage == Stage::Handshake) {
        const int done = SSL_do_handshake(m_ssl.get());
        if (done != 1) {
            const bool waiting = SSL_get_error(m_ssl.get(), done) == SSL_ERROR_WANT_READ;
            // The server's flight, or the alert that tells why not.
            sendEncrypted();
            if (!waiting)
                end(m_callbacks.handshakeFailed);
            else if (m_clientEnded || m_broken)
                end(m_callbacks.closed);
            return;
        }
        m_stage = Stage::Open;
    }

    const qsizetype before = m_in.size();
    bool sessionEnded = false;
    for (;;) {
        const int got = SSL_read(m_ssl.get(), chunk, sizeof chunk);
        if (got > 0) {
            m_in.append(chunk, got);
            continue;
        }
        const int error = SSL_get_error(m_ssl.get(), got);
        // Anything else than "wait for more" is the end: the client's close_notify, or bytes
        // that are no record of this session.
        sessionEnded = error != SSL_ERROR_WANT_READ;
        break;
    }
    // What was written before the handshake was done goes now, with anything OpenSSL answers.
    flush();
    if (m_in.size() > before && m_callbacks.readyRead) {
        m_callbacks.readyRead();
        if (m_stage == Stage::Over)
            return;
    }
    if (sessionEnded || m_clientEnded || m_broken)
        end(m_callbacks.closed);
}

void ServerTlsStream::onWritable()
{
    if (m_stage == Stage::Over)
        return;
    sendEncrypted();
    if (m_broken || (m_shutdownSent && m_wire.isEmpty()))
        end(m_callbacks.closed);
}

void ServerTlsStream::flush()
{
    if (m_stage != Stage::Open)
        return;
    ERR_clear_error();
    while (!m_out.isEmpty()) {
        const qsizetype size = std::min(m_out.size(), kMostPerWrite);
        // Into memory: it takes everything or fails.
        if (SSL_write(m_ssl.get(), m_out.constData(), int(size)) <= 0) {
            m_out.clear();
            m_broken = true;
            break;
        }
        m_out.remove(0, size);
    }
    if (m_closeWanted && !m_shutdownSent && !m_broken) {
        SSL_shutdown(m_ssl.get());
        m_shutdownSent = true;
    }
    sendEncrypted();
    // The end is told from the notifier, never from inside the caller's write or close.
    if (m_broken || m_shutdownSent)
        m_writeNotifier->setEnabled(true);
}

void ServerTlsStream::sendEncrypted()
{
    char chunk[kChunk];
    int got = 0;
    while ((got = BIO_read(m_toClient, chunk, sizeof chunk)) > 0)
        m_wire.append(chunk, got);
    while (!m_broken && m_wireSent < m_wire.size()) {
        const ssize_t sent = ::send(m_descriptor, m_wire.constData() + m_wireSent,
                                    size_t(m_wire.size() - m_wireSent), MSG_NOSIGNAL);
        if (sent > 0)
            m_wireSent += sent;
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        else if (errno != EINTR)
            m_broken = true;
    }
    if (m_wireSent == m_wire.size() || m_broken) {
        m_wire.clear();
        m_wireSent = 0;
    } else if (m_wireSent >= kMostPerWrite) {
        m_wire.remove(0, m_wireSent);
        m_wireSent = 0;
    }
    m_writeNotifier->setEnabled(!m_wire.isEmpty() || m_broken || m_shutdownSent);
}

void ServerTlsStream::end(const std::function<void()>& callback)
{
    abort();
    if (callback)
        callback();
}
