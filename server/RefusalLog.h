#pragma once

#include "ServerConfig.h"
#include "messaging/MessagingServer.h"

class ServerStoreShared;

// Writes a warning when the messaging server turns a connection or a request away, at most one
// per kind of refusal, address and minute (the next one tells how many were left out).
// Thread-safe, as the messaging server's hook must be.
class RefusalLog {
public:
    RefusalLog(ServerStoreShared& shared, const ServerConfig& config);

    void refused(MessagingServer::Refusal refusal, const QHostAddress& address);
    // What the line says of the refusal.
    QString describe(MessagingServer::Refusal refusal) const;

private:
    ServerStoreShared& m_shared;
    const ServerConfig m_config;
};
