#pragma once

#include "Frame.h"
#include "Message.h"

#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>

// Who sent a message.
struct Peer {
    QHostAddress address;
    quint16 port = 0;
};

// Serves the messaging layer's clients. The connections are read and written (and their TLS
// handshakes made) on several I/O threads of the server's own, each with its event loop, so
// that the handshakes' work is spread over the cores; each message is handed to the handler of
// the queue it names on one of a pool of worker threads, so that a handler that waits (on its
// database) holds up no other connection. Handlers therefore run at the same time and must be
// safe for that. The handler's result code goes back, with its payload when the request asked
// for it, after the reply's delay if it has one. Malformed, oversized or unfinished frames
// cost their connection only.
class MessagingServer {
public:
    using Handler = std::function<Reply(const Message&)>;
    using PeerHandler = std::function<Reply(const Message&, const Peer&)>;
    using ThreadHook = std::function<void()>;
    static constexpr int kDefaultReadTimeoutMs = 20000;
    static constexpr int kDefaultHandlerTimeoutMs = 20000;
    static constexpr int kDefaultMaxConnections = 1024;
    static constexpr qsizetype kDefaultMaxMessageSize = kMaxFramePayload;
    static constexpr int kDefaultStopWaitMs = 10000;
    static constexpr int kDefaultMaxHeldAnswers = kDefaultMaxConnections / 4;
    static constexpr int kDefaultMaxConnectionsPerAddress = 32;
    static constexpr int kDefaultFirstBytesTimeoutMs = 5000;

    // Why a connection, or its request, was turned away before any handler saw it.
    enum class Refusal {
        ServerFull,     // as many connections as the server takes are open
        AddressFull,    // as many connections as one address may hold are open
        SlowStart,      // the frame's header (after the TLS handshake) did not arrive in time
        SlowRequest,    // the rest of the frame did not arrive in time
        Oversized,      // the frame announces more than the largest message taken
        BadFrame,       // the bytes are no request frame
        BadSeal,        // the frame's checksum does not match
        BadCompression, // the payload does not inflate to the size it announces
        PlainOnTls,     // plain bytes where the TLS handshake belongs
        BadTlsHello,    // the TLS handshake failed
    };
    // Told of every refusal, with the client's address (an IPv4-mapped one as IPv4), on the
    // server's I/O and worker threads: it must be quick and safe for that.
    using RefusalHook = std::function<void(Refusal, const QHostAddress&)>;

    MessagingServer();
    // Closes, then waits for the handlers still running.
    ~MessagingServer();
    MessagingServer(const MessagingServer&) = delete;
    MessagingServer& operator=(const MessagingServer&) = delete;

    // May be called at any time; a message to a queue without a handler is answered with an
    // unknown-queue error. An exception of the handler is answered with a server error. An
    // empty handler removes the queue's.
    void setHandler(const QString& queue, Handler handler);
    void setHandler(const QString& queue, PeerHandler handler);

    // A connection must deliver its frame, and take its reply, within this.
    void setReadTimeout(int milliseconds);
    // A handler must answer within this from the moment its frame has arrived, time waiting
    // for a free thread included; else the client is answered with a server error (the
    // handler's late answer is dropped).
    void setHandlerTimeout(int milliseconds);
    // Connections past this many open ones are closed as soon as they are accepted.
    void setMaxConnections(int connections);
    // The same for the connections of one client address, so that one address cannot take
    // every connection.
    void setMaxConnectionsPerAddress(int connections);
    // A connection must deliver its frame's header (its TLS handshake included) within this,
    // and the whole frame within the read timeout; the shorter of the two applies to the header.
    void setFirstBytesTimeout(int milliseconds);
    void setRefusalHook(RefusalHook hook);
    // A message whose payload, or its compressed form, is larger is refused with an Oversized
    // error as soon as its header has arrived. At most kMaxFramePayload.
    void setMaxMessageSize(qsizetype bytes);
    // At most this many answers wait out their reply's delay at once; past it they leave at
    // once. The delay ends, at the latest, when the handler's time is up.
    void setMaxHeldAnswers(int answers);
    // The number of worker threads (default: the number of cores) and the hooks each runs
    // first and last on its own thread. They apply when listen() starts the threads: the
    // first listen(), or the first after stop().
    void setThreadCount(int threads);
    void setThreadHooks(ThreadHook start, ThreadHook finish);
    // Requests that `takes` picks (by queue and code, as the frame's header gives them) run on
    // `threads` threads of their own, with the same hooks, so that however many of them wait
    // (for a database's write lock) the others still find a free thread. Applies as
    // setThreadCount does; an empty `takes` ends the lane.
    using LaneChoice = std::function<bool(const QString& queue, qint32 code)>;
    void setLane(int threads, LaneChoice takes);
    // Serves over TLS with this certificate (chain) and private key, PEM texts, from the next
    // listen() on; the handshake counts against the read timeout. Raises MessagingError (Tls)
    // when they cannot be used. setTlsFiles reads them from files first.
    void setTls(const QByteArray& certificatePem, const QByteArray& keyPem);
    void setTlsFiles(const QString& certificateFile, const QString& keyFile);
    // Plain again from the next listen() on.
    void clearTls();
    bool tls() const;

    // Port 0 takes any free port. Returns the port listened on; raises MessagingError (also
    // when a thread's start hook raised).
    quint16 listen(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    // Stops listening and drops every open connection at once; the threads stay.
    void close();
    // Stops listening, sends the answers held back at once, lets the open connections finish
    // their exchange for at most waitMs, drops those that have not, then ends the worker
    // threads (each runs its finish hook) once their handlers have returned. True when every
    // connection finished in time.
    bool stop(int waitMs = kDefaultStopWaitMs);
    quint16 port() const;
    // Worker threads running, the lane's included.
    int threadCount() const;
    int ioThreadCount() const;

private:
    class Core;
    std::unique_ptr<Core> m_core;
};
