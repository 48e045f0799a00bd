#include "MessagingServer.h"

#include "MessagingError.h"
#include "ServerTls.h"
#include "TlsThreadEnd.h"
#include "WorkerPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// The kind travels as its enumerator's number, UnknownQueue as 9 for instance, so reordering
// MessagingErrorKind changes what goes over the wire.
Frame errorFrame(MessagingErrorKind kind, const QString& message)
{
    Frame frame;
    frame.kind = FrameKind::Error;
    frame.code = static_cast<qint32>(kind);
    frame.payload = message.toUtf8();
    return frame;
}

// An answer that cannot be framed is replaced by an error frame with the reason, so the client
// hears why instead of waiting.
QByteArray encodeAnswer(const Frame& frame)
{
    try {
        return encodeFrame(frame);
    } catch (const MessagingError& error) {
        return encodeFrame(errorFrame(error.kind(), error.message()));
    }
}

using Refusal = MessagingServer::Refusal;

// The first byte of every TLS handshake record.
constexpr quint8 kTlsHandshakeRecord = 0x16;

struct Limits {
    int readTimeoutMs = MessagingServer::kDefaultReadTimeoutMs;
    int firstBytesTimeoutMs = MessagingServer::kDefaultFirstBytesTimeoutMs;
    int handlerTimeoutMs = MessagingServer::kDefaultHandlerTimeoutMs;
    qsizetype maxMessageSize = MessagingServer::kDefaultMaxMessageSize;
};

// How many answers wait out their delay, across the I/O threads. While the server stops none
// is held.
class HeldAnswers {
public:
    // Claims a place for one delayed answer; each true must be matched by exactly one give().
    bool take()
    {
        int held = m_held.load();
        // A failed exchange reloads held, so both conditions are tested again. With a maximum of 2
        // and 1 held, two threads may both read 1: one stores 2, the other fails, reads 2 and
        // returns false.
        do {
            if (m_stopping.load() || held >= m_max.load())
                return false;
        } while (!m_held.compare_exchange_weak(held, held + 1));
        return true;
    }
    void give() { --m_held; }
    // Lowering the maximum releases nothing; new answers are turned away until enough places have
    // been given back.
    void setMax(int answers) { m_max = answers; }
    void setStopping(bool stopping) { m_stopping = stopping; }

private:
    std::atomic<int> m_held = 0;
    std::atomic<int> m_max = MessagingServer::kDefaultMaxHeldAnswers;
    std::atomic<bool> m_stopping = false;
};

// One address per client, whether it came over IPv4 or as an IPv4-mapped IPv6 address.
QHostAddress clientAddress(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

// The client at the other end of an accepted descriptor; nothing when it has gone already.
Peer peerOf(qintptr descriptor)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    auto* address = reinterpret_cast<sockaddr*>(&storage);
    if (::getpeername(int(descriptor), address, &length) != 0)
        return {};
    Peer peer;
    peer.address = clientAddress(QHostAddress(address));
    if (storage.ss_family == AF_INET)
        peer.port = ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
    else if (storage.ss_family == AF_INET6)
        peer.port = ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
    return peer;
}

Refusal refusalOf(MessagingErrorKind kind)
{
    return kind == MessagingErrorKind::Oversized ? Refusal::Oversized : Refusal::BadFrame;
}

// Hands each accepted descriptor on without making a socket of it: the socket is made on the
// I/O thread that serves the connection, and its TLS handshake runs there.
class ConnectionListener : public QTcpServer {
public:
    using Accept = std::function<void(qintptr descriptor)>;
    ConnectionListener(Accept accept, QObject* parent)
        : QTcpServer(parent)
        , m_accept(std::move(accept))
    {
    }

protected:
    // The base class is not called, so no pending socket is queued and the callback becomes
    // responsible for closing the descriptor.
    void incomingConnection(qintptr descriptor) override { m_accept(descriptor); }

private:
    Accept m_accept;
};

// One client connection, on one of the server's I/O threads: reads one frame, hands it to a
// worker, writes the answer (after its delay) and closes. The timer bounds each stage, so that a slow or
// silent client or handler cannot hold the connection. Only QTcpSocket's stream interface is used, so that an
// encrypting socket can take its place. Over TLS the first byte is looked at before the socket is
// made, so that plain bytes on the TLS port are told from a failed handshake.
class Connection : public QObject {
public:
    using Submit = std::function<void(Connection*, QByteArray frame)>;
    using Closed = std::function<void(Connection*)>;
    using Report = std::function<void(Refusal, const QHostAddress&)>;

    Connection(qintptr descriptor, std::optional<QSslConfiguration> tls, const Peer& peer, quint64 id,
               Limits limits, HeldAnswers& held, Submit submit, Closed closed, Report report, QObject* parent)
        : QObject(parent)
        , m_descriptor(descriptor)
        , m_tls(std::move(tls))
        , m_id(id)
        , m_peer(peer)
        , m_limits(limits)
        , m_held(held)
        , m_submit(std::move(submit))
        , m_closed(std::move(closed))
        , m_report(std::move(report))
    {
        m_timer.setSingleShot(true);
    }

    ~Connection() override
    {
        if (m_ownsDescriptor)
            ::close(int(m_descriptor));
    }

    void start()
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, &Connection::onTimeout);
        m_timer.start(std::min(m_limits.firstBytesTimeoutMs, m_limits.readTimeoutMs));
        if (m_tls) {
            m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, &Connection::onFirstByte);
            return;
        }
        openSocket();
    }

    quint64 id() const { return m_id; }
    const Peer& peer() const { return m_peer; }
    // Set once the answer no longer matters: a worker that has not begun skips the handler.
    std::shared_ptr<std::atomic<bool>> cancelled() const { return m_cancelled; }

    // A worker's answer; too late once the connection has answered otherwise. A delayed one
    // waits here, within the handler's time, unless too many wait already.
    void deliver(const QByteArray& answer, int delayMs)
    {
        if (m_state != State::Handling)
            return;
        // take() stands last so that a place is claimed only when the answer will really wait.
        // With 5000 ms of handler time left, a delay of 8000 ms is cut to 5000; if no place is
        // free the answer leaves at once.
        if (delayMs > 0 && m_timer.remainingTime() > 0 && m_held.take()) {
            m_state = State::Holding;
            m_answer = answer;
            m_timer.start(std::min(delayMs, m_timer.remainingTime()));
            return;
        }
        reply(answer);
    }

    // A held answer leaves now.
    void release()
    {
        if (m_state != State::Holding)
            return;
        // The place is given back here and reply() then leaves the Holding state, so a later
        // drop() does not give it back twice.
        m_held.give();
        reply(std::exchange(m_answer, {}));
    }

    void drop()
    {
        if (m_dropped)
            return;
        m_dropped = true;
        if (m_state == State::Holding)
            m_held.give();
        m_state = State::Dropped;
        *m_cancelled = true;
        m_timer.stop();
        if (m_notifier)
            m_notifier->setEnabled(false);
        if (m_socket)
            m_socket->abort();
        if (m_ownsDescriptor) {
            ::close(int(m_descriptor));
            m_ownsDescriptor = false;
        }
        m_closed(this);
        deleteLater();
    }

private:
    // The usual path is Reading, Handling, perhaps Holding, then Replying. Refusing replaces the
    // rest when a request fails early, and Dropped ends every path. The one timer means something
    // different in each state, which onTimeout() sorts out.
    enum class State { Reading, Handling, Holding, Replying, Refusing, Dropped };

    void report(Refusal refusal) { m_report(refusal, m_peer.address); }

    // Over TLS, before the socket exists: a handshake begins with a handshake record.
    void onFirstByte()
    {
        char first = 0;
        const auto got = ::recv(int(m_descriptor), &first, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        // The socket made next watches the descriptor in its place.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
        if (got <= 0) {
            drop();
            return;
        }
        if (quint8(first) != kTlsHandshakeRecord) {
            report(Refusal::PlainOnTls);
            drop();
            return;
        }
        openSocket();
    }

    void openSocket()
    {
        m_socket = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
        if (!m_socket->setSocketDescriptor(m_descriptor)) {
            drop();
            return;
        }
        m_ownsDescriptor = false;
        connect(m_socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        connect(m_socket, &QTcpSocket::disconnected, this, &Connection::drop);
        connect(m_socket, &QTcpSocket::errorOccurred, this, &Connection::onError);
        // An encrypting socket tells of decrypted bytes only: readyRead comes after the handshake.
        if (auto* tls = qobject_cast<QSslSocket*>(m_socket)) {
            tls->setSslConfiguration(*m_tls);
            tls->startServerEncryption();
            return;
        }
        onReadyRead();
    }

    void onError(QAbstractSocket::SocketError error)
    {
        if (error == QAbstractSocket::SslHandshakeFailedError && m_state == State::Reading)
            report(Refusal::BadTlsHello);
        drop();
    }

    void onReadyRead()
    {
        if (m_state != State::Reading) {
            m_socket->readAll();
            return;
        }
        try {
            while (m_socket->bytesAvailable() > 0) {
                const qsizetype target = m_size > 0 ? m_size : kFrameHeaderSize;
                m_buffer += m_socket->read(target - m_buffer.size());
                if (m_size == 0 && m_buffer.size() == kFrameHeaderSize) {
                    m_size = frameSizeFromHeader(m_buffer, m_limits.maxMessageSize);
                    // The header is in: the rest has what is left of the whole frame's time.
                    m_timer.start(int(std::max<qint64>(m_limits.readTimeoutMs - m_clock.elapsed(), 0)));
                }
                if (m_size > 0 && m_buffer.size() == m_size) {
                    m_state = State::Handling;
                    m_timer.start(m_limits.handlerTimeoutMs);
                    m_submit(this, std::exchange(m_buffer, {}));
                    return;
                }
            }
        } catch (const MessagingError& error) {
            report(refusalOf(error.kind()));
            refuse(errorFrame(error.kind(), error.message()));
        } catch (const std::exception& error) {
            refuse(errorFrame(MessagingErrorKind::ServerError, QString::fromLocal8Bit(error.what())));
        }
    }

    void onTimeout()
    {
        if (m_state == State::Holding) {
            release();
            return;
        }
        if (m_state == State::Reading)
            report(m_size == 0 ? Refusal::SlowStart : Refusal::SlowRequest);
        if (m_state != State::Handling) {
            drop();
            return;
        }
        *m_cancelled = true;
        reply(encodeAnswer(
            errorFrame(MessagingErrorKind::ServerError,
                       QStringLiteral("no answer within %1 ms").arg(m_limits.handlerTimeoutMs))));
    }

    // disconnectFromHost() closes only after the written bytes have gone out. The timer bounds
    // that wait for a client that does not read.
    void reply(const QByteArray& answer)
    {
        m_state = State::Replying;
        m_timer.start(m_limits.readTimeoutMs);
        m_socket->write(answer);
        m_socket->disconnectFromHost();
    }

    // Answered before the whole frame arrived. The client may still be sending: closing now
    // would reset the connection and could lose the answer, so what still comes is read and
    // dropped until the client closes or the time is up.
    void refuse(const Frame& error)
    {
        m_state = State::Refusing;
        m_buffer = QByteArray();
        // Not restarted by the bytes being discarded, so a client that keeps sending is cut off
        // after one read timeout.
        m_timer.start(m_limits.readTimeoutMs);
        m_socket->write(encodeAnswer(error));
        m_socket->readAll();
    }

    qintptr m_descriptor;
    // Until a socket has taken the descriptor.
    bool m_ownsDescriptor = true;
    std::optional<QSslConfiguration> m_tls;
    QSocketNotifier* m_notifier = nullptr;
    QTcpSocket* m_socket = nullptr;
    quint64 m_id;
    Peer m_peer;
    Limits m_limits;
    HeldAnswers& m_held;
    Submit m_submit;
    Closed m_closed;
    Report m_report;
    QElapsedTimer m_clock;
    // Shared with the worker's task, which can outlive this connection.
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    QTimer m_timer;
    QByteArray m_buffer;
    QByteArray m_answer;
    qsizetype m_size = 0;
    State m_state = State::Reading;
    bool m_dropped = false;
};

// An I/O thread's loop. Connections dropped last are deleted before the thread's TLS state
// is freed, both on the thread itself.
class IoLoop : public QThread {
protected:
    void run() override
    {
        const TlsThreadEnd tlsEnd;
        exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

class MessagingServer::Core {
public:
    // One event loop serving a share of the connections.
    struct IoThread {
        IoLoop thread;
        // Lives on the thread and is the target of every step posted to it; it is also the parent
        // of the connections and, on the first thread, of the listener.
        QObject* context = nullptr;
        // Touched on this thread only.
        QHash<quint64, Connection*> connections;
    };

    Core()
    {
        const int count = std::max(QThread::idealThreadCount(), 1);
        for (int i = 0; i < count; ++i) {
            auto io = std::make_unique<IoThread>();
            io->thread.setObjectName(QStringLiteral("MessagingIo%1").arg(i + 1));
            io->thread.start();
            io->context = new QObject;
            // An object can only be pushed away from the thread it lives on, so the constructing
            // thread does this. Steps posted early wait until the event loop runs.
            io->context->moveToThread(&io->thread);
            m_io.push_back(std::move(io));
        }
    }

    ~Core()
    {
        // The workers stop while the I/O threads still run, because their tasks post answers to
        // the contexts. A context is deleted only after its thread has ended, when nothing else
        // can touch its children.
        onListener([this] { stopListening(); });
        dropAll();
        stopThreads();
        for (const auto& io : m_io) {
            io->thread.quit();
            io->thread.wait();
            delete io->context;
        }
    }

    // Waits for the step to finish, so the step may refer to the caller's locals. Calling it from
    // the same I/O thread would deadlock.
    template <typename F> static void onThread(IoThread& io, F step)
    {
        QMetaObject::invokeMethod(io.context, std::move(step), Qt::BlockingQueuedConnection);
    }
    // The listener lives on the first I/O thread.
    template <typename F> void onListener(F step) { onThread(*m_io.front(), std::move(step)); }

    // On the listener's thread.

    QString listen(const QHostAddress& address, quint16 port)
    {
        stopListening();
        {
            QMutexLocker lock(&m_mutex);
            // A copy for the listener's thread, which accept() can read without the lock. A later
            // setTls() therefore takes effect at the next listen().
            m_listenTls = m_tls;
        }
        m_server =
            new ConnectionListener([this](qintptr descriptor) { accept(descriptor); }, m_io.front()->context);
        // Has to be set before listen() to have an effect.
        m_server->setListenBacklogSize(1024);
        if (!m_server->listen(address, port)) {
            const QString error = m_server->errorString();
            stopListening();
            return error;
        }
        // Read back because port 0 lets the system choose one.
        m_port = m_server->serverPort();
        return {};
    }

    // Harmless when nothing listens, since deleting null does nothing; several paths rely on
    // calling it again.
    void stopListening()
    {
        delete m_server;
        m_server = nullptr;
    }

    // Any thread but the I/O threads.

    void dropAll()
    {
        // Once the listener is closed, descriptors it accepted were queued to these threads before
        // this step, so their connections are already in the table when it runs.
        for (const auto& io : m_io)
            onThread(*io, [&io = *io] {
                // A copy is walked because drop() removes the connection from the table. The
                // pointers stay valid through the loop, as deletion is deferred.
                const QList<Connection*> open = io.connections.values();
                for (Connection* connection : open)
                    connection->drop();
            });
    }

    void releaseHeld()
    {
        for (const auto& io : m_io)
            onThread(*io, [&io = *io] {
                // Copied for the same reason as in dropAll(): sending an answer can end in the
                // connection being dropped.
                const QList<Connection*> open = io.connections.values();
                for (Connection* connection : open)
                    connection->release();
            });
    }

    // An empty handler removes the queue. Requests look their handler up when they are dispatched,
    // so a change also affects frames already waiting for a worker.
    void setHandler(const QString& queue, PeerHandler handler)
    {
        QMutexLocker lock(&m_mutex);
        if (handler)
            m_handlers.insert(queue, std::move(handler));
        else
            m_handlers.remove(queue);
    }

    void startThreads()
    {
        ThreadHook start;
        ThreadHook finish;
        {
            QMutexLocker lock(&m_mutex);
            start = m_startHook;
            finish = m_finishHook;
        }
        m_pool.start(m_threadCount.load(), start, finish);
        QMutexLocker lock(&m_mutex);
        // Fixed for this run, so setLane() can be called while the server works without sending
        // requests to a lane that was not started.
        m_laneTakesNow = m_laneTakes;
        if (m_laneTakesNow) {
            lock.unlock();
            try {
                m_lane.start(m_laneThreads.load(), start, finish);
            } catch (...) {
                // If the lane cannot start, the main pool is stopped too, so the caller is not
                // left with half of the threads.
                m_pool.stop();
                throw;
            }
        }
    }

    void stopThreads()
    {
        m_pool.stop();
        m_lane.stop();
    }

    void setLane(int threads, LaneChoice takes)
    {
        QMutexLocker lock(&m_mutex);
        m_laneThreads = std::max(threads, 1);
        m_laneTakes = std::move(takes);
    }

    // Waits until no connection is open, at most the time given; true when none is.
    bool waitUntilIdle(int milliseconds)
    {
        // Connections count from acceptance, even before their socket exists. A negative time is
        // taken as 0 and only checks the present state.
        std::unique_lock lock(m_openMutex);
        return m_openChanged.wait_for(lock, std::chrono::milliseconds(std::max(milliseconds, 0)),
                                      [this] { return m_open == 0; });
    }

    void setThreadHooks(ThreadHook start, ThreadHook finish)
    {
        QMutexLocker lock(&m_mutex);
        m_startHook = std::move(start);
        m_finishHook = std::move(finish);
    }

    std::atomic<int> m_readTimeoutMs = kDefaultReadTimeoutMs;
    std::atomic<int> m_handlerTimeoutMs = kDefaultHandlerTimeoutMs;
    std::atomic<int> m_maxConnections = kDefaultMaxConnections;
    std::atomic<int> m_maxPerAddress = kDefaultMaxConnectionsPerAddress;
    std::atomic<int> m_firstBytesTimeoutMs = kDefaultFirstBytesTimeoutMs;
    std::atomic<qsizetype> m_maxMessageSize = kDefaultMaxMessageSize;
    std::atomic<int> m_threadCount = std::max(QThread::idealThreadCount(), 1);
    std::atomic<quint16> m_port = 0;
    WorkerPool m_pool;
    // A second pool for the requests the lane choice takes, so they do not queue behind those in
    // m_pool.
    WorkerPool m_lane;
    std::atomic<int> m_laneThreads = 1;
    HeldAnswers m_held;

    void setTls(std::optional<QSslConfiguration> configuration)
    {
        QMutexLocker lock(&m_mutex);
        m_tls = std::move(configuration);
    }
    bool tls()
    {
        QMutexLocker lock(&m_mutex);
        return m_tls.has_value();
    }
    int ioThreadCount() const { return static_cast<int>(m_io.size()); }

    void setRefusalHook(RefusalHook hook)
    {
        QMutexLocker lock(&m_mutex);
        m_refusalHook = std::move(hook);
    }

private:
    // Any thread.
    void report(Refusal refusal, const QHostAddress& address)
    {
        RefusalHook hook;
        {
            QMutexLocker lock(&m_mutex);
            hook = m_refusalHook;
        }
        if (hook)
            hook(refusal, address);
    }

    // On the listener's thread: the connection counts against the limits from here on, and
    // its socket is made on the next I/O thread in turn.
    void accept(qintptr descriptor)
    {
        const Peer peer = peerOf(descriptor);
        if (const std::optional<Refusal> refusal = openOne(peer.address)) {
            ::close(int(descriptor));
            report(*refusal, peer.address);
            return;
        }
        IoThread& io = *m_io[m_nextIo++ % m_io.size()];
        const Limits limits{m_readTimeoutMs.load(), m_firstBytesTimeoutMs.load(), m_handlerTimeoutMs.load(),
                            m_maxMessageSize.load()};
        QMetaObject::invokeMethod(
            io.context,
            [this, &io, descriptor, peer, limits, id = ++m_lastId, tls = m_listenTls] {
                serve(io, descriptor, peer, id, limits, tls);
            },
            Qt::QueuedConnection);
    }

    // On the connection's I/O thread.
    void serve(IoThread& io, qintptr descriptor, const Peer& peer, quint64 id, const Limits& limits,
               const std::optional<QSslConfiguration>& tls)
    {
        auto* connection = new Connection(
            descriptor, tls, peer, id, limits, m_held,
            [this, &io](Connection* c, QByteArray frame) { submit(io, c, std::move(frame)); },
            [this, &io](Connection* c) {
                io.connections.remove(c->id());
                closeOne(c->peer().address);
            },
            [this](Refusal refusal, const QHostAddress& address) { report(refusal, address); }, io.context);
        io.connections.insert(id, connection);
        connection->start();
    }

    std::optional<Refusal> openOne(const QHostAddress& address)
    {
        std::lock_guard lock(m_openMutex);
        if (m_open >= m_maxConnections.load())
            return Refusal::ServerFull;
        int& fromAddress = m_openPerAddress[address];
        if (fromAddress >= m_maxPerAddress.load())
            return Refusal::AddressFull;
        ++fromAddress;
        ++m_open;
        return std::nullopt;
    }

    void closeOne(const QHostAddress& address)
    {
        {
            std::lock_guard lock(m_openMutex);
            --m_open;
            const auto it = m_openPerAddress.find(address);
            if (it != m_openPerAddress.end() && --*it <= 0)
                m_openPerAddress.erase(it);
        }
        m_openChanged.notify_all();
    }

    // The frame's header has been checked: its queue name and code are there.
    WorkerPool& poolFor(const QByteArray& frame)
    {
        LaneChoice takes;
        {
            QMutexLocker lock(&m_mutex);
            takes = m_laneTakesNow;
        }
        // Without a lane, or once it has stopped, everything goes to the main pool.
        if (!takes || !m_lane.running())
            return m_pool;
        // Reads four bytes, lowest first: 2C 01 00 00 gives 1 * 256 + 44 = 300.
        auto word = [&frame](qsizetype at) {
            quint32 value = 0;
            for (qsizetype i = at + 3; i >= at; --i)
                value = (value << 8) | quint8(frame.at(i));
            return value;
        };
        // Picks out the code at byte 8 and the queue name's length at byte 20 without decoding the
        // frame on the I/O thread. These offsets must follow the frame layout. A length beyond the
        // frame's end yields just the bytes present, and decoding is left to the worker.
        const qint32 code = qint32(word(8));
        const QString queue = QString::fromUtf8(frame.mid(kFrameHeaderSize, qsizetype(word(20))));
        return takes(queue, code) ? m_lane : m_pool;
    }

    void submit(IoThread& io, Connection* connection, QByteArray frame)
    {
        WorkerPool& pool = poolFor(frame);
        // The task carries the id, not the connection's pointer, because the connection may be
        // deleted before the worker is done.
        pool.post([this, &io, id = connection->id(), peer = connection->peer(),
                   cancelled = connection->cancelled(), frame = std::move(frame)] {
            if (*cancelled)
                return;
            // Stays 0 unless the handler succeeds, so error answers are not delayed.
            int delayMs = 0;
            const QByteArray answer = encodeAnswer(handle(frame, peer, delayMs));
            QMetaObject::invokeMethod(
                io.context,
                [&io, id, answer, delayMs] {
                    // Looked up on the I/O thread that owns the table; an answer for a connection
                    // that has gone is discarded.
                    if (Connection* c = io.connections.value(id))
                        c->deliver(answer, delayMs);
                },
                Qt::QueuedConnection);
        });
    }

    // On a worker thread.
    Frame handle(const QByteArray& bytes, const Peer& peer, int& delayMs)
    {
        try {
            return dispatch(decodeFrame(bytes), peer, delayMs);
        } catch (const MessagingError& error) {
            // The header passed on the I/O thread: what fails now is the seal or the payload.
            report(error.kind() == MessagingErrorKind::BadSeal     ? Refusal::BadSeal
                   : error.kind() == MessagingErrorKind::Oversized ? Refusal::Oversized
                                                                   : Refusal::BadCompression,
                   peer.address);
            return errorFrame(error.kind(), error.message());
        } catch (const std::exception& error) {
            return errorFrame(MessagingErrorKind::ServerError, QString::fromLocal8Bit(error.what()));
        }
    }

    Frame dispatch(const Frame& request, const Peer& peer, int& delayMs)
    {
        if (request.kind != FrameKind::Request) {
            report(Refusal::BadFrame, peer.address);
            return errorFrame(MessagingErrorKind::BadFrame, QStringLiteral("expected a request"));
        }
        PeerHandler handler;
        {
            QMutexLocker lock(&m_mutex);
            handler = m_handlers.value(request.queue);
        }
        if (!handler)
            return errorFrame(MessagingErrorKind::UnknownQueue,
                              QStringLiteral("unknown queue \"%1\"").arg(request.queue));
        Message message;
        message.code = request.code;
        message.param1 = request.param1;
        message.param2 = request.param2;
        message.replyData = request.replyData;
        message.data = request.payload;
        try {
            const Reply result = handler(message, peer);
            Frame reply;
            reply.kind = FrameKind::Reply;
            reply.code = result.result;
            if (request.replyData)
                reply.payload = result.data;
            delayMs = result.delayMs;
            return reply;
        } catch (const MessagingError& error) {
            return errorFrame(MessagingErrorKind::ServerError, error.message());
        } catch (const std::exception& error) {
            return errorFrame(MessagingErrorKind::ServerError, QString::fromLocal8Bit(error.what()));
        } catch (...) {
            return errorFrame(MessagingErrorKind::ServerError, QStringLiteral("handler failed"));
        }
    }

    // Filled in the constructor and not changed afterwards, so references to its entries stay good
    // for Core's whole life.
    std::vector<std::unique_ptr<IoThread>> m_io;
    // Touched on the listener's thread only.
    QTcpServer* m_server = nullptr;
    std::optional<QSslConfiguration> m_listenTls;
    quint64 m_lastId = 0;
    std::size_t m_nextIo = 0;

    std::mutex m_openMutex;
    std::condition_variable m_openChanged;
    int m_open = 0;
    QHash<QHostAddress, int> m_openPerAddress;

    QMutex m_mutex;
    QHash<QString, PeerHandler> m_handlers;
    ThreadHook m_startHook;
    ThreadHook m_finishHook;
    LaneChoice m_laneTakes;
    // The choice the running threads were started with.
    LaneChoice m_laneTakesNow;
    std::optional<QSslConfiguration> m_tls;
    RefusalHook m_refusalHook;
};

MessagingServer::MessagingServer()
    : m_core(std::make_unique<Core>())
{
}

MessagingServer::~MessagingServer() = default;

void MessagingServer::setHandler(const QString& queue, Handler handler)
{
    // Left empty for an empty handler. A lambda around it would count as a handler, and the queue
    // would be kept instead of removed.
    PeerHandler wrapped;
    if (handler)
        wrapped = [handler = std::move(handler)](const Message& message, const Peer&) {
            return handler(message);
        };
    m_core->setHandler(queue, std::move(wrapped));
}

void MessagingServer::setHandler(const QString& queue, PeerHandler handler)
{
    m_core->setHandler(queue, std::move(handler));
}

void MessagingServer::setReadTimeout(int milliseconds)
{
    m_core->m_readTimeoutMs = milliseconds;
}

void MessagingServer::setHandlerTimeout(int milliseconds)
{
    m_core->m_handlerTimeoutMs = milliseconds;
}

void MessagingServer::setMaxConnections(int connections)
{
    m_core->m_maxConnections = std::max(connections, 1);
}

void MessagingServer::setMaxConnectionsPerAddress(int connections)
{
    m_core->m_maxPerAddress = std::max(connections, 1);
}

void MessagingServer::setFirstBytesTimeout(int milliseconds)
{
    m_core->m_firstBytesTimeoutMs = milliseconds;
}

void MessagingServer::setRefusalHook(RefusalHook hook)
{
    m_core->setRefusalHook(std::move(hook));
}

void MessagingServer::setMaxMessageSize(qsizetype bytes)
{
    m_core->m_maxMessageSize = std::clamp<qsizetype>(bytes, 0, kMaxFramePayload);
}

void MessagingServer::setMaxHeldAnswers(int answers)
{
    // With 0 no answer is held, and delayed ones leave at once.
    m_core->m_held.setMax(std::max(answers, 0));
}

void MessagingServer::setThreadCount(int threads)
{
    // Read when the threads start, so it takes effect at the next listen().
    m_core->m_threadCount = std::max(threads, 1);
}

void MessagingServer::setThreadHooks(ThreadHook start, ThreadHook finish)
{
    m_core->setThreadHooks(std::move(start), std::move(finish));
}

void MessagingServer::setLane(int threads, LaneChoice takes)
{
    m_core->setLane(threads, std::move(takes));
}

void MessagingServer::setTls(const QByteArray& certificatePem, const QByteArray& keyPem)
{
    m_core->setTls(serverTlsConfiguration(certificatePem, keyPem));
}

void MessagingServer::setTlsFiles(const QString& certificateFile, const QString& keyFile)
{
    auto read = [](const QString& name) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            throw MessagingError(
                MessagingErrorKind::Tls,
                QStringLiteral("TLS cannot be set up: \"%1\": %2").arg(name, file.errorString()));
        return file.readAll();
    };
    // Both files are read before the configuration changes, so an unreadable one leaves the
    // present TLS settings in place.
    setTls(read(certificateFile), read(keyFile));
}

void MessagingServer::clearTls()
{
    m_core->setTls(std::nullopt);
}

bool MessagingServer::tls() const
{
    return m_core->tls();
}

quint16 MessagingServer::listen(const QHostAddress& address, quint16 port)
{
    // The workers run before the first connection can be accepted, so a request finds a pool to go
    // to.
    m_core->startThreads();
    QString error;
    m_core->onListener([&] { error = m_core->listen(address, port); });
    if (!error.isEmpty())
        throw MessagingError(
            MessagingErrorKind::Network,
            QStringLiteral("Cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(error));
    return m_core->m_port;
}

// Open connections are cut without waiting, but the workers keep running. Tasks not yet begun find
// their connection cancelled and skip the handler.
void MessagingServer::close()
{
    m_core->onListener([this] { m_core->stopListening(); });
    m_core->dropAll();
    m_core->m_port = 0;
}

// Lets open exchanges finish for up to waitMs and cuts off the rest; false means some were still
// open. It waits on the I/O threads, so it must not be called from one of them.
bool MessagingServer::stop(int waitMs)
{
    m_core->onListener([this] { m_core->stopListening(); });
    // Answers that arrive from here on are not held either.
    m_core->m_held.setStopping(true);
    // Comes after the flag is set: the other way round, an answer arriving in between could be
    // held and use up the waiting time.
    m_core->releaseHeld();
    const bool finished = m_core->waitUntilIdle(waitMs);
    close();
    m_core->stopThreads();
    // Cleared last, so that delays work again if the server listens once more.
    m_core->m_held.setStopping(false);
    return finished;
}

quint16 MessagingServer::port() const
{
    return m_core->m_port;
}

int MessagingServer::threadCount() const
{
    return m_core->m_pool.threadCount() + m_core->m_lane.threadCount();
}

int MessagingServer::ioThreadCount() const
{
    return m_core->ioThreadCount();
}
