/*
 * Sends one message over a TCP connection of its own and waits for the single reply frame. send()
 * checks the destination, encodes the request, and then has an Exchange connect, write and read in
 * that order. Socket failures, unreadable replies and error frames from the server all surface as
 * MessagingError, with the destination or peer named in the text. Blocking calls draw on one time
 * budget, so the timeout limits the exchange as a whole and not each stage.
 */
#include "MessagingClient.h"

#include "Destination.h"
#include "Frame.h"
#include "MessagingError.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

namespace {
// Owns the socket for one exchange. The deadline starts at construction, so an object should be
// made just before connect(). The destination is held by reference and has to outlive it.
class Exchange {
public:
    Exchange(const Destination& destination, int timeoutMs)
        : m_destination(destination)
        , m_peer(destination.address())
        , m_timeoutMs(timeoutMs)
        , m_deadline(timeoutMs)
    {
    }

    // Drops the connection at once, also when an exception ends the exchange early, without
    // waiting for unsent data.
    ~Exchange() { m_socket.abort(); }

    void connect()
    {
        m_socket.connectToHost(m_destination.host, m_destination.port);
        if (!m_socket.waitForConnected(remaining()))
            fail(QStringLiteral("No connection to %1 within %2 ms").arg(m_peer).arg(m_timeoutMs));
    }

    void write(const QByteArray& frame)
    {
        if (m_socket.write(frame) != frame.size())
            fail({});
        // One wait may end after only part of the frame has gone out, so it repeats until the
        // socket's buffer is empty.
        while (m_socket.bytesToWrite() > 0)
            if (!m_socket.waitForBytesWritten(remaining()))
                fail({});
    }

    // Runs a decoding step, naming the peer in what it raises.
    template <typename F> auto guarded(F&& step)
    {
        try {
            return step();
        } catch (const MessagingError& error) {
            // The error kind is passed on unchanged, so callers can still tell the cases apart.
            // Only the text gains the peer.
            throw MessagingError(error.kind(),
                                 QStringLiteral("Bad reply from %1: %2").arg(m_peer, error.message()));
        }
    }

    QByteArray readFrame()
    {
        QByteArray frame = readExactly(kFrameHeaderSize);
        const qsizetype size = guarded([&] { return frameSizeFromHeader(frame); });
        // The size worked out from the header counts the header too, so only the rest is still to
        // be read.
        frame += readExactly(size - kFrameHeaderSize);
        return frame;
    }

    const QString& peer() const { return m_peer; }

private:
    // With a timeout of 5000 ms and 2000 ms spent connecting, 3000 ms remain for writing and
    // reading together. The floor of 0 matters because Qt's wait functions take -1 as no limit at
    // all.
    int remaining() const { return static_cast<int>(std::max<qint64>(0, m_deadline.remainingTime())); }

    QByteArray readExactly(qsizetype bytes)
    {
        QByteArray out;
        while (out.size() < bytes) {
            // Waits only when nothing is buffered. Bytes that came in along with the header raise
            // no new signal, and waiting for one could use up the deadline although the data is
            // already there.
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(remaining()))
                fail({});
            // Reads no more than is still missing. A short read just leads to another round.
            out += m_socket.read(bytes - out.size());
        }
        return out;
    }

    // Turns the socket's last error into a MessagingError of the matching kind. The argument
    // replaces the text for a timeout only, and an empty one selects the wording about a missing
    // reply.
    [[noreturn]] void fail(const QString& timeoutMessage)
    {
        using E = QAbstractSocket::SocketError;
        switch (m_socket.error()) {
        case E::ConnectionRefusedError:
            throw MessagingError(MessagingErrorKind::Refused,
                                 QStringLiteral("Connection refused by %1").arg(m_peer));
        case E::HostNotFoundError:
            throw MessagingError(MessagingErrorKind::HostNotFound,
                                 QStringLiteral("Host %1 not found").arg(m_destination.host));
        case E::RemoteHostClosedError:
            throw MessagingError(
                MessagingErrorKind::Reset,
                QStringLiteral("Connection to %1 closed before the reply arrived").arg(m_peer));
        case E::SocketTimeoutError:
            throw MessagingError(
                MessagingErrorKind::Timeout,
                timeoutMessage.isEmpty()
                    ? QStringLiteral("No reply from %1 within %2 ms").arg(m_peer).arg(m_timeoutMs)
                    : timeoutMessage);
        default:
            throw MessagingError(
                MessagingErrorKind::Network,
                QStringLiteral("Network error with %1: %2").arg(m_peer, m_socket.errorString()));
        }
    }

    const Destination& m_destination;
    QString m_peer;
    int m_timeoutMs;
    QDeadlineTimer m_deadline;
    QTcpSocket m_socket;
};

MessagingError serverError(const Frame& reply, qint32 code, const Destination& destination,
                           const QString& peer)
{
    // Limits how much of the server's text enters the message. The limit counts bytes, so a
    // character cut at the end decodes to a replacement mark.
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
    // A code outside the cases above is reported as ServerError, with its number kept in the text.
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
    const Destination destination = parseDestination(destinationText);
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
    QByteArray bytes;
    // Encoding comes before the connection, so a message that cannot be framed fails without
    // contacting the server.
    try {
        bytes = encodeFrame(request);
    } catch (const MessagingError& error) {
        throw MessagingError(error.kind(), QStringLiteral("Message %1 for %2 not sent: %3")
                                               .arg(message.code)
                                               .arg(destination.address(), error.message()));
    }

    Exchange exchange(destination, m_timeoutMs);
    exchange.connect();
    exchange.write(bytes);
    const QByteArray replyBytes = exchange.readFrame();
    const Frame reply = exchange.guarded([&] { return decodeFrame(replyBytes); });

    // Error frames are told apart first, since their code names a kind of failure, while in a
    // reply frame it is the result handed to the caller.
    if (reply.kind == FrameKind::Error)
        throw serverError(reply, message.code, destination, exchange.peer());
    if (reply.kind != FrameKind::Reply)
        throw MessagingError(MessagingErrorKind::BadFrame,
                             QStringLiteral("Bad reply from %1: not a reply frame").arg(exchange.peer()));
    Reply result;
    result.result = reply.code;
    // A payload is passed on only if the message asked for one; otherwise data stays empty even
    // when the server sent some.
    if (message.replyData)
        result.data = reply.payload;
    return result;
}
