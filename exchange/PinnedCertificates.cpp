#include "PinnedCertificates.h"

#include "core/SettingKeys.h"
#include "messaging/Destination.h"
#include "messaging/MessagingClient.h"
#include "messaging/MessagingError.h"

namespace PinnedCertificates {

QString key(const QString& serverAddress)
{
    try {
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
    const SettingValue value = ReadRegValue(HKEY_CURRENT_USER, kServerCertificatesKey, key(serverAddress));
    return value.isText() ? value.toText() : QString();
}

void pin(const QString& serverAddress, const QString& fingerprint)
{
    WriteRegValue(HKEY_CURRENT_USER, kServerCertificatesKey, key(serverAddress), fingerprint, rtString);
}

} // namespace PinnedCertificates
