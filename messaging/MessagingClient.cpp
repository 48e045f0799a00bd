/*
 * Sends one message to a server queue over a TCP connection, optionally under TLS, and returns the
 * reply. prepare() checks the destination and encodes the frame without touching the network;
 * send() then runs an Exchange through connect, startTls if wanted, write and readFrame, and
 * decodes what came back. One deadline, started when the Exchange is built, covers these steps.
 * The waits on sockets and on name lookup are cut into short slices, between which an interruption
 * of the calling thread is noticed. Failures leave as MessagingError with the peer named.
 */
#include "MessagingClient.h"

#include "CertificatePolicy.h"
#include "Destination.h"
#include "Frame.h"
#include "MessagingError.h"
#include "TlsClientStream.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QUrl>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// How long one wait lasts before the abort request is looked at again.
constexpr int kSliceMs = 20;

bool abortRequested()
{
    // The stop signal is QThread's interruption request on the thread that runs the exchange; it
    // is only polled, so it takes effect at the next slice.
    const QThread* thread = QThread::currentThread();
    return thread && thread->isInterruptionRequested();
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A copy of one resolved address, so that the getaddrinfo() list can be freed at once.
struct Endpoint {
    sockaddr_storage address{};
    socklen_t length = 0;
};

// One getaddrinfo() call. Its result outlives the caller when the caller gives up first.
struct Lookup {
    // Guards done, status and endpoints, which the lookup thread writes and the waiting exchange
    // reads.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int status = 0;
    std::vector<Endpoint> endpoints;

    void run(const QByteArray& host, const QByteArray& port, int flags)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = flags;
        addrinfo* list = nullptr;
        // Runs without the mutex, since it may block for long and the waiting side needs the mutex
        // to keep checking its deadline.
        const int result = ::getaddrinfo(host.constData(), port.constData(), &hints, &list);
        std::vector<Endpoint> found;
        // After a failure the loop starts at null and finds nothing. An address too large for
        // Endpoint is passed over.
        for (const addrinfo* a = result == 0 ? list : nullptr; a; a = a->ai_next) {
            if (a->ai_addrlen > sizeof(sockaddr_storage))
                continue;
            Endpoint e;
            std::memcpy(&e.address, a->ai_addr, a->ai_addrlen);
            e.length = a->ai_addrlen;
            found.push_back(e);
        }
        if (list)
            ::freeaddrinfo(list);
        // The whole result is published in one locked step, so whoever sees done also sees the
        // final status and endpoints.
        std::lock_guard lock(mutex);
        status = result;
        endpoints = std::move(found);
        done = true;
        finished.notify_all();
    }
};

// One connection for one request and its reply. The calls must come in the order connect, startTls
// (if used), write, readFrame. The destination is held by reference and must outlive the exchange.
class Exchange {
public:
    Exchange(const Destination& destination, int timeoutMs)
        : m_destination(destination)
        , m_peer(destination.address())
        , m_timeoutMs(timeoutMs)
        , m_deadline(timeoutMs)
    {
    }

    ~Exchange() { closeSocket(); }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    void connect()
    {
        const std::vector<Endpoint> endpoints = resolve();
        // Reported when there is no address to try at all.
        int lastError = ECONNREFUSED;
        for (const Endpoint& endpoint : endpoints) {
            // Addresses are tried in turn until one connects, and the error of the last one is
            // raised. They share the one deadline: if it passes during a wait, Timeout is raised
            // and the remaining addresses are not tried.
            lastError = tryConnect(endpoint);
            if (lastError == 0)
                return;
        }
        failWith(lastError);
    }

    // Encrypts the connection; the policy sees the certificate before anything is sent.
    void startTls(CertificatePolicy* policy)
    {
        // Hands the descriptor over to the TLS stream; with m_socket at -1, closeSocket() cannot
        // close it a second time. From here on a set m_tls steers write and readExactly to that
        // stream.
        const int descriptor = std::exchange(m_socket, -1);
        m_tls = std::make_unique<TlsClientStream>(descriptor, m_destination.host, m_peer);
        // The callback is how the stream learns how long to wait, and it raises when the deadline
        // has passed or a stop is requested.
        const QSslCertificate certificate = m_tls->handshake([this] { return slice(noConnection()); });
        // A refusal leaves as an exception, so send() does not get as far as write().
        if (policy)
            policy->check(m_peer, certificateSha256(certificate));
    }

    // Stops early when the server answers before it has read everything (it refused the
    // message) or hangs up: the reply, or its absence, is then read as usual.
    void write(const QByteArray& frame)
    {
        if (m_tls) {
            m_tls->write(frame);
            return;
        }
        qsizetype sent = 0;
        while (sent < frame.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; otherwise SIGPIPE
            // would by default end the process.
            const ssize_t n =
                ::send(m_socket, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // Input is watched as well as room to send. If the server answers while it no
                // longer reads, waiting for room alone would last until the deadline. POLLOUT by
                // itself goes round the loop and sends on.
                if (waitFor(POLLOUT | POLLIN, noReply()) & (POLLIN | POLLHUP | POLLERR))
                    return;
            } else if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
                // Not raised here, because a refusal from the server may already lie in the
                // receive buffer; readFrame finds it or reports the closed connection.
                return;
            } else if (n < 0 && errno != EINTR) {
                failWith(errno);
            }
        }
    }

    // Runs a decoding step, naming the peer in what it raises.
    template <typename F> auto guarded(F&& step)
    {
        try {
            // Meant for decoding only: those errors do not name the peer, while the ones raised by
            // the exchange itself already do. The kind is kept.
            return step();
        } catch (const MessagingError& error) {
            throw MessagingError(error.kind(),
                                 QStringLiteral("Bad reply from %1: %2").arg(m_peer, error.message()));
        }
    }

    QByteArray readFrame()
    {
        // The header is judged before the rest is asked for, so a bad one ends the exchange
        // without waiting for its payload.
        QByteArray frame = readExactly(kFrameHeaderSize);
        const qsizetype size = guarded([&] { return frameSizeFromHeader(frame); });
        frame += readExactly(size - kFrameHeaderSize);
        return frame;
    }

    const QString& peer() const { return m_peer; }

private:
    QString noReply() const
    {
        return QStringLiteral("No reply from %1 within %2 ms").arg(m_peer).arg(m_timeoutMs);
    }
    QString noConnection() const
    {
        return QStringLiteral("No connection to %1 within %2 ms").arg(m_peer).arg(m_timeoutMs);
    }

    [[noreturn]] void aborted() const
    {
        throw MessagingError(MessagingErrorKind::Aborted,
                             QStringLiteral("Exchange with %1 stopped before its end").arg(m_peer));
    }

    [[noreturn]] void hostNotFound() const
    {
        throw MessagingError(MessagingErrorKind::HostNotFound,
                             QStringLiteral("Host %1 not found").arg(m_destination.host));
    }

    // Milliseconds to wait now: at most one slice, and never past the deadline.
    int slice(const QString& timeoutMessage) const
    {
        // The stop request is looked at before the clock, so an exchange that is both stopped and
        // late reports Aborted.
        if (abortRequested())
            aborted();
        const qint64 left = m_deadline.remainingTime();
        if (left <= 0)
            throw MessagingError(MessagingErrorKind::Timeout, timeoutMessage);
        // With 500 ms left the wait is 20 ms, with 7 ms left it is 7. It is at least 1, since 0 or
        // less has raised above.
        return int(std::min<qint64>(left, kSliceMs));
    }

    std::vector<Endpoint> resolve() const
    {
        // getaddrinfo() takes a C string, which would end at the zero character and name another
        // host.
        if (m_destination.host.contains(QChar(0)))
            hostNotFound();
        const QByteArray port = QByteArray::number(m_destination.port);
        // An address in figures needs no lookup.
        Lookup numeric;
        // AI_NUMERICHOST forbids a name lookup, so this can run on the calling thread. A name
        // simply fails here and goes on to the real lookup.
        numeric.run(m_destination.host.toLatin1(), port, AI_NUMERICHOST | AI_NUMERICSERV);
        if (numeric.status == 0)
            return numeric.endpoints;

        // Brings an international name into its ASCII form; an empty result means that the name is
        // not valid.
        const QByteArray host = QUrl::toAce(m_destination.host);
        if (host.isEmpty())
            hostNotFound();
        // getaddrinfo() takes as long as the resolver likes: it runs on a thread of its own,
        // left behind when the deadline passes or the exchange is stopped.
        auto lookup = std::make_shared<Lookup>();
        try {
            // The thread holds its own share of the Lookup and copies of host and port, and uses
            // nothing of the Exchange, which may be gone before the lookup ends.
            std::thread([lookup, host, port] { lookup->run(host, port, AI_NUMERICSERV); }).detach();
        } catch (const std::system_error& error) {
            throw MessagingError(MessagingErrorKind::Network,
                                 QStringLiteral("Network error with %1: %2")
                                     .arg(m_peer, QString::fromLocal8Bit(error.what())));
        }
        std::unique_lock lock(lookup->mutex);
        // wait_for() gives up the mutex while it sleeps, so the lookup can publish its result.
        // Testing done again copes with wake-ups that have no cause. When slice() raises, the lock
        // is released on the way out.
        while (!lookup->done) {
            const int wait = slice(noConnection());
            lookup->finished.wait_for(lock, std::chrono::milliseconds(wait));
        }
        if (lookup->status != 0 || lookup->endpoints.empty())
            hostNotFound();
        return lookup->endpoints;
    }

    // 0 once connected, else the error of this address.
    int tryConnect(const Endpoint& endpoint)
    {
        // Drops the socket of the address tried before, if there was one.
        closeSocket();
        // Non-blocking, so that connecting, sending and receiving return at once and the waiting
        // is done in waitFor, where deadline and stop are observed.
        m_socket = ::socket(endpoint.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_socket < 0)
            return errno;
        if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.length) == 0)
            return 0;
        // An interrupted connect() goes on in the background just like one in progress, so both
        // wait below instead of calling it again.
        if (errno != EINPROGRESS && errno != EINTR)
            return errno;
        // Readiness for writing says only that the attempt is over; SO_ERROR then tells how it
        // ended, 0 meaning connected.
        waitFor(POLLOUT, noConnection());
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return errno;
        return error;
    }

    // The events that came; the next call on the socket tells what happened.
    short waitFor(short events, const QString& timeoutMessage)
    {
        for (;;) {
            pollfd p{m_socket, events, 0};
            // A return of 0 means that the slice ran out: the loop comes back here and slice()
            // decides whether there is time for another.
            const int ready = ::poll(&p, 1, slice(timeoutMessage));
            if (ready > 0)
                return p.revents;
            if (ready < 0 && errno != EINTR)
                failWith(errno);
        }
    }

    // Grows with what arrives, so that a header announcing much and a peer sending little
    // costs little.
    QByteArray readExactly(qsizetype bytes)
    {
        if (m_tls) {
            QByteArray out = m_tls->read(bytes, [this] { return slice(noReply()); });
            // Fewer bytes than asked for are taken as the peer having closed the connection.
            if (out.size() < bytes)
                failWith(ECONNRESET);
            return out;
        }
        QByteArray out;
        char chunk[64 * 1024];
        while (out.size() < bytes) {
            // Never asks for more than is missing, so nothing behind the wanted bytes is taken off
            // the socket.
            const size_t wanted = size_t(std::min<qsizetype>(bytes - out.size(), qsizetype(sizeof chunk)));
            const ssize_t n = ::recv(m_socket, chunk, wanted, 0);
            if (n > 0)
                out.append(chunk, n);
            else if (n == 0)
                failWith(ECONNRESET);
            else if (errno == EAGAIN || errno == EWOULDBLOCK)
                waitFor(POLLIN, noReply());
            else if (errno != EINTR)
                failWith(errno);
        }
        return out;
    }

    [[noreturn]] void failWith(int error) const
    {
        // Turns a system error into the kind callers can tell apart. The system's own ETIMEDOUT
        // becomes the same Timeout as a passed deadline, worded as a missing connection.
        switch (error) {
        case ECONNREFUSED:
            throw MessagingError(MessagingErrorKind::Refused,
                                 QStringLiteral("Connection refused by %1").arg(m_peer));
        case ECONNRESET:
        case EPIPE:
            throw MessagingError(
                MessagingErrorKind::Reset,
                QStringLiteral("Connection to %1 closed before the reply arrived").arg(m_peer));
        case ETIMEDOUT:
            throw MessagingError(MessagingErrorKind::Timeout, noConnection());
        default:
            throw MessagingError(MessagingErrorKind::Network,
                                 QStringLiteral("Network error with %1: %2").arg(m_peer, systemError(error)));
        }
    }

    void closeSocket()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        // Makes a second call harmless, which happens when the destructor follows tryConnect.
        m_socket = -1;
    }

    const Destination& m_destination;
    QString m_peer;
    int m_timeoutMs;
    // Starts with the constructor and is not restarted between the steps.
    QDeadlineTimer m_deadline;
    int m_socket = -1;
    std::unique_ptr<TlsClientStream> m_tls;
};

// Builds the exception for an error frame and leaves the raising to the caller. The frame's own
// code field holds the error kind, so the code of the message sent comes in separately.
MessagingError serverError(const Frame& reply, qint32 code, const Destination& destination,
                           const QString& peer)
{
    // Bounds the length of the text taken over from the server. The cut counts bytes and may split
    // a character at the end.
    const QString detail = QString::fromUtf8(reply.payload.left(500));
    switch (static_cast<MessagingErrorKind>(reply.code)) {
    case MessagingErrorKind::UnknownQueue:
        return MessagingError(MessagingErrorKind::UnknownQueue,
                              QStringLiteral("Unknown queue \"%1\" at %2").arg(destination.queue, peer));
    case MessagingErrorKind::BadFrame:
    case MessagingErrorKind::BadSeal:
    case MessagingErrorKind::Oversized:
        return MessagingError(static_cast<MessagingErrorKind>(reply.code),
                              QStringLiteral("%1 refused the message: %2").arg(peer, detail));
    case MessagingErrorKind::ServerError:
        return MessagingError(
            MessagingErrorKind::ServerError,
            QStringLiteral("%1 failed to handle message %2: %3").arg(peer).arg(code).arg(detail));
    // Other codes become ServerError with their number in the text. A server therefore cannot
    // cause a kind such as Aborted or Timeout, which describe this side of the exchange.
    default:
        return MessagingError(
            MessagingErrorKind::ServerError,
            QStringLiteral("%1 reported error %2: %3").arg(peer).arg(reply.code).arg(detail));
    }
}
} // namespace

QString MessagingClient::transportName()
{
    return QStringLiteral("MCSocketTransport");
}

Reply MessagingClient::send(const QString& destinationText, const Message& message) const
{
    return send(prepare(destinationText, message));
}

PreparedRequest MessagingClient::prepare(const QString& destinationText, const Message& message)
{
    const Destination destination = parseDestination(destinationText);
    // Only this one transport is spoken here, and the comparison is case-sensitive.
    if (destination.transport != transportName())
        throw MessagingError(MessagingErrorKind::BadDestination,
                             QStringLiteral("Bad destination \"%1\": transport \"%2\" is not \"%3\"")
                                 .arg(destinationText, destination.transport, transportName()));

    Frame request;
    request.kind = FrameKind::Request;
    request.replyData = message.replyData;
    request.code = message.code;
    request.param1 = message.param1;
    request.param2 = message.param2;
    request.queue = destination.queue;
    request.payload = message.data;
    PreparedRequest prepared;
    // The text is kept and parsed again by send(), which needs only the prepared request.
    prepared.destination = destinationText;
    prepared.code = message.code;
    prepared.replyData = message.replyData;
    // Encoding fails for an oversized payload or queue name. The error knows neither message nor
    // receiver, so both are added and the kind is kept.
    try {
        prepared.frame = encodeFrame(request);
    } catch (const MessagingError& error) {
        throw MessagingError(error.kind(), QStringLiteral("Message %1 for %2 not sent: %3")
                                               .arg(message.code)
                                               .arg(destination.address(), error.message()));
    }
    return prepared;
}

Reply MessagingClient::send(const PreparedRequest& request) const
{
    // Declared before the exchange, which refers to it, and so destroyed after it.
    const Destination destination = parseDestination(request.destination);
    Exchange exchange(destination, m_timeoutMs);
    exchange.connect();
    if (m_tls)
        exchange.startTls(m_policy.get());
    exchange.write(request.frame);
    const QByteArray replyBytes = exchange.readFrame();
    // Network errors in readFrame name the peer themselves; decoding errors get it from guarded().
    const Frame reply = exchange.guarded([&] { return decodeFrame(replyBytes); });

    // Tested first, because the code of an error frame must not be taken for a result code.
    if (reply.kind == FrameKind::Error)
        throw serverError(reply, request.code, destination, exchange.peer());
    if (reply.kind != FrameKind::Reply)
        throw MessagingError(MessagingErrorKind::BadFrame,
                             QStringLiteral("Bad reply from %1: not a reply frame").arg(exchange.peer()));
    Reply result;
    result.result = reply.code;
    // A payload that was not asked for is dropped, even if the server sent one.
    if (request.replyData)
        result.data = reply.payload;
    return result;
}
