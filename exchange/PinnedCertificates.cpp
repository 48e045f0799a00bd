#include "PinnedCertificates.h"

#include "core/SettingKeys.h"
#include "messaging/Destination.h"
#include "messaging/MessagingClient.h"
#include "messaging/MessagingError.h"

namespace PinnedCertificates {

QString key(const QString& serverAddress)
{
    try {
        // The parser takes only whole destinations, so a transport and a queue are added around
        // the address.
        Destination d = parseDestination(MessagingClient::transportName() + QLatin1Char(':') + serverAddress +
                                         QStringLiteral("|Main"));
        d.host = d.host.toLower();
        return d.address();
    } catch (const MessagingError&) {
        return serverAddress.toLower();
    }
}

QString pinned(const QString& serverAddress)
{
    return Settings::ServerCertificates.at(key(serverAddress)).get();
}

void pin(const QString& serverAddress, const QString& fingerprint)
{
    Settings::ServerCertificates.at(key(serverAddress)).set(fingerprint);
}

} // namespace PinnedCertificates
