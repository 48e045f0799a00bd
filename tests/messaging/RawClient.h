#pragma once

#include "messaging/Frame.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <zlib.h>

#include <memory>
#include <optional>

// A client of raw bytes, from a local address of its choice (any of 127.0.0.0/8 reaches a
// server on 127.0.0.1), with the blocking socket calls: no event loop needed.
class RawClient {
public:
    explicit RawClient(const QHostAddress& from = QHostAddress(QHostAddress::LocalHost))
        : m_socket(std::make_unique<QTcpSocket>())
    {
        m_socket->bind(from);
    }

    bool connectTo(quint16 port, int timeoutMs = 10'000)
    {
        m_socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        return m_socket->waitForConnected(timeoutMs);
    }

    void write(const QByteArray& bytes)
    {
        m_socket->write(bytes);
        m_socket->waitForBytesWritten(10'000);
    }

    // Reads until the server hangs up; false when it has not within the time.
    bool waitClosed(int timeoutMs = 10'000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (m_socket->state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
            m_received += m_socket->readAll();
            m_socket->waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        }
        m_received += m_socket->readAll();
        return m_socket->state() == QAbstractSocket::UnconnectedState;
    }

    // Reads until a whole frame has come (a refusal leaves the connection open for the
    // client to close) or the server hangs up; the frame, if one came.
    std::optional<Frame> waitAnswer(int timeoutMs = 10'000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            m_received += m_socket->readAll();
            if (const std::optional<Frame> frame = answer())
                return frame;
            if (m_socket->state() == QAbstractSocket::UnconnectedState || deadline.hasExpired())
                return std::nullopt;
            m_socket->waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        }
    }

    const QByteArray& received() const { return m_received; }
    // The frame the server answered with, when it answered with one.
    std::optional<Frame> answer() const
    {
        try {
            return decodeFrame(m_received);
        } catch (...) {
            return std::nullopt;
        }
    }

    QTcpSocket& socket() { return *m_socket; }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
};

inline QByteArray requestFrame(qint32 code, const QByteArray& payload = {})
{
    Frame frame;
    frame.kind = FrameKind::Request;
    frame.replyData = true;
    frame.code = code;
    frame.queue = QStringLiteral("Main");
    frame.payload = payload;
    return encodeFrame(frame);
}

// The frame with its Adler-32 seal made again over what it holds now.
inline QByteArray resealed(QByteArray frame)
{
    constexpr qsizetype kSealOffset = 32;
    uLong sum = adler32(0L, Z_NULL, 0);
    sum = adler32(sum, reinterpret_cast<const Bytef*>(frame.constData()), kSealOffset);
    sum = adler32(sum, reinterpret_cast<const Bytef*>(frame.constData() + kFrameHeaderSize),
                  uInt(frame.size() - kFrameHeaderSize));
    for (int i = 0; i < 4; ++i)
        frame[kSealOffset + i] = char((sum >> (8 * i)) & 0xff);
    return frame;
}

// A request whose compressed payload inflates to far more than the size it announces.
inline QByteArray bombFrame(qint32 code, qsizetype inflated = 4 << 20)
{
    QByteArray frame = requestFrame(code, QByteArray(inflated, '\0'));
    constexpr qsizetype kSizeOffset = 28;
    const quint32 announced = 1000;
    for (int i = 0; i < 4; ++i)
        frame[kSizeOffset + i] = char((announced >> (8 * i)) & 0xff);
    return resealed(frame);
}

// A request whose seal does not match its payload.
inline QByteArray badSealFrame(qint32 code)
{
    QByteArray frame = requestFrame(code, QByteArray("payload of the request"));
    frame[frame.size() - 1] = char(frame.at(frame.size() - 1) ^ 0x5a);
    return frame;
}

// Bytes that begin as a TLS handshake record and are none.
inline QByteArray badTlsHello()
{
    QByteArray hello("\x16\x03\x01\x00\x40", 5);
    hello += QByteArray(0x40, '\x7f');
    return hello;
}
