#include "RefusalLog.h"

#include "ServerLog.h"
#include "ServerStore.h"

#include <algorithm>
#include <optional>

RefusalLog::RefusalLog(ServerStoreShared& shared, const ServerConfig& config)
    : m_shared(shared)
    , m_config(config)
{
}

QString RefusalLog::describe(MessagingServer::Refusal refusal) const
{
    using Refusal = MessagingServer::Refusal;
    switch (refusal) {
    case Refusal::ServerFull:
        return QStringLiteral("connection refused, all %1 connections are open").arg(m_config.maxConnections);
    case Refusal::AddressFull:
        return QStringLiteral("connection refused, the address has its %1 connections open")
            .arg(m_config.maxConnectionsPerAddress);
    case Refusal::SlowStart:
        return QStringLiteral("connection cut, no request header within %1 ms")
            .arg(std::min(m_config.firstBytesTimeLimitMs, m_config.requestTimeLimitMs));
    case Refusal::SlowRequest:
        return QStringLiteral("connection cut, the request was not in within %1 ms")
            .arg(m_config.requestTimeLimitMs);
    case Refusal::Oversized:
        return QStringLiteral("request refused, larger than %1 bytes").arg(m_config.maxMessageBytes);
    case Refusal::BadFrame:
        return QStringLiteral("request refused, not a request frame");
    case Refusal::BadSeal:
        return QStringLiteral("request refused, its checksum does not match");
    case Refusal::BadCompression:
        return QStringLiteral("request refused, its payload does not inflate to the size it announces");
    case Refusal::PlainOnTls:
        return QStringLiteral("connection refused, plain bytes on the TLS port");
    case Refusal::BadTlsHello:
        return QStringLiteral("connection refused, the TLS handshake failed");
    }
    return QStringLiteral("refused");
}

void RefusalLog::refused(MessagingServer::Refusal refusal, const QHostAddress& address)
{
    const QString peer = address.toString();
    const std::optional<int> heldBack = m_shared.logLimiter().take(
        QStringLiteral("refusal %1 %2").arg(int(refusal)).arg(peer), m_shared.now());
    if (!heldBack)
        return;
    QString line = QStringLiteral("from %1: %2").arg(peer, describe(refusal));
    if (*heldBack > 0)
        line += QStringLiteral(" (%1 more like it since the last line)").arg(*heldBack);
    qCWarning(serverLog).noquote() << line;
}
