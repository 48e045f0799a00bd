#pragma once

#include <QString>

#include <exception>

// What went wrong in an exchange with the catalogue server.
enum class MessagingErrorKind {
    BadDestination,
    HostNotFound,
    Refused,
    Reset,
    Timeout,
    Network,
    BadFrame,
    BadSeal,
    Oversized,
    UnknownQueue,
    ServerError,
    BadPayload,
    // The sending thread was asked to stop.
    Aborted,
    // The TLS handshake failed or TLS is not available.
    Tls,
    // The server's certificate is not the one trusted for its address; nothing was sent.
    CertificateRefused,
};

// Raised by every failure of the messaging layer; the message says plainly what happened and
// is what the log shows after the worker's prefix.
class MessagingError : public std::exception {
public:
    MessagingError(MessagingErrorKind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }
    MessagingErrorKind kind() const noexcept { return m_kind; }
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    MessagingErrorKind m_kind;
    QString m_message;
    QByteArray m_utf8;
};

// Raises MessagingError (BadPayload) with the reason given.
[[noreturn]] inline void refusePayload(const QString& why)
{
    throw MessagingError(MessagingErrorKind::BadPayload, why);
}

// Raises MessagingError (BadPayload) unless the payload is `size` bytes long.
inline void requirePayloadSize(qsizetype actual, qsizetype size)
{
    if (actual != size)
        refusePayload(QStringLiteral("%1 bytes instead of %2").arg(actual).arg(size));
}

// Runs a decoding step; what it raises names the payload: "<payload> refused: <message>".
template <typename F> auto decodingPayload(const char* payload, F&& step)
{
    try {
        return step();
    } catch (const MessagingError& error) {
        throw MessagingError(error.kind(),
                             QStringLiteral("%1 refused: %2").arg(QLatin1String(payload), error.message()));
    }
}
