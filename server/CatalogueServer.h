#pragma once

#include "DatabaseUrl.h"
#include "LoginDelay.h"
#include "RefusalLog.h"
#include "RequestHandlers.h"
#include "ServerConfig.h"
#include "ServerStore.h"
#include "ThreadStores.h"
#include "messaging/MessagingServer.h"

#include <memory>

// The catalogue server as one object: the messaging server on its pool of worker threads, each
// thread with its own database connection, and the request handlers on the queue "Main".
class CatalogueServer {
public:
    // `storeOptions` carries the costs and the clock (tests lower the hashing cost); the
    // refusal texts come from the config.
    CatalogueServer(const ServerConfig& config, DatabaseLocation location,
                    ServerStoreOptions storeOptions = {});
    ~CatalogueServer();
    CatalogueServer(const CatalogueServer&) = delete;
    CatalogueServer& operator=(const CatalogueServer&) = delete;

    // Brings the database's schema up to date on the calling thread, takes the TLS certificate
    // and key when the config asks for TLS, starts the worker threads (each opens its
    // connection) and listens. Returns the port; raises ServerError or MessagingError (of kind
    // Tls for a certificate or key that cannot be used).
    quint16 start();
    // Stops accepting, lets the requests in flight finish (a refused login's delay ends at
    // once) for at most waitMs, then ends the threads. True when every request finished.
    bool stop(int waitMs);

    quint16 port() const { return m_messaging.port(); }
    int threadCount() const { return m_messaging.threadCount(); }
    const DatabaseLocation& location() const { return m_location; }
    ServerStoreShared& shared() { return *m_shared; }

private:
    Reply answer(const Message& message, const Peer& peer);

    ServerConfig m_config;
    DatabaseLocation m_location;
    std::unique_ptr<ServerStoreShared> m_shared;
    ThreadStores m_stores;
    LoginDelay m_delay;
    RefusalLog m_refusals;
    RequestHandlers m_handlers;
    MessagingServer m_messaging;
};
