#include "CatalogueServer.h"

#include "ServerDatabase.h"
#include "ServerError.h"

#include <QThread>

#include <algorithm>

namespace {
const QString kQueue = QStringLiteral("Main");

ServerStoreOptions withConfig(ServerStoreOptions options, const ServerConfig& config)
{
    options.refusals = config.refusals;
    options.registrationsPerHour = config.registrationsPerHour;
    return options;
}

int threadsOf(const ServerConfig& config)
{
    return config.threads > 0 ? config.threads : std::max(QThread::idealThreadCount(), 1);
}

// One address per client, whether it came over IPv4 or as an IPv4-mapped IPv6 address.
QString peerText(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}
} // namespace

CatalogueServer::CatalogueServer(const ServerConfig& config, DatabaseLocation location,
                                 ServerStoreOptions storeOptions)
    : m_config(config)
    , m_location(std::move(location))
    , m_shared(std::make_unique<ServerStoreShared>(withConfig(std::move(storeOptions), config)))
    , m_stores(m_location, *m_shared)
    // A refused login's answer is held back for at most half the time a request may take.
    , m_delay(std::min(LoginThrottle::kMaxDelayMs, config.requestTimeLimitMs / 2))
    , m_refusals(*m_shared, config)
    , m_handlers(config.status, m_delay)
{
    m_messaging.setThreadCount(threadsOf(config));
    m_messaging.setMaxConnections(config.maxConnections);
    m_messaging.setMaxConnectionsPerAddress(config.maxConnectionsPerAddress);
    m_messaging.setFirstBytesTimeout(config.firstBytesTimeLimitMs);
    m_messaging.setRefusalHook([this](MessagingServer::Refusal refusal, const QHostAddress& address) {
        m_refusals.refused(refusal, address);
    });
    // Held refusals may take at most a quarter of the connections; past it they leave at once.
    m_messaging.setMaxHeldAnswers(std::max(config.maxConnections / 4, 1));
    m_messaging.setMaxMessageSize(config.maxMessageBytes);
    m_messaging.setHandlerTimeout(config.requestTimeLimitMs);
    m_messaging.setReadTimeout(config.requestTimeLimitMs);
    m_messaging.setThreadHooks([this] { m_stores.open(); }, [this] { m_stores.close(); });
    // Requests that write wait for the database's write lock (SQLite takes one writer at a
    // time): on threads of their own, a queue of them cannot hold up status polls and downloads.
    m_messaging.setLane(std::max(threadsOf(config) / 4, 2), [](const QString& queue, qint32 code) {
        return queue == kQueue && RequestHandlers::writes(code);
    });
    m_messaging.setHandler(
        kQueue, [this](const Message& message, const Peer& peer) { return answer(message, peer); });
}

CatalogueServer::~CatalogueServer()
{
    m_delay.stop();
    m_messaging.stop(0);
}

quint16 CatalogueServer::start()
{
    // The schema is brought up to date once, before the threads open their connections.
    {
        ServerDatabase first(m_location,
                             ServerDatabase::threadConnectionName(QStringLiteral("reelbook-setup")));
    }
    if (m_config.tlsEnabled)
        m_messaging.setTlsFiles(m_config.tlsCertificate, m_config.tlsKey);
    else
        m_messaging.clearTls();
    return m_messaging.listen(m_config.listenAddress, m_config.listenPort);
}

bool CatalogueServer::stop(int waitMs)
{
    m_delay.stop();
    return m_messaging.stop(waitMs);
}

Reply CatalogueServer::answer(const Message& message, const Peer& peer)
{
    ServerStore* store = nullptr;
    try {
        store = &m_stores.current();
    } catch (const ServerError&) {
        return Reply{WireResult::kFailed, {}};
    }
    return m_handlers.handle(*store, message, peerText(peer.address));
}
