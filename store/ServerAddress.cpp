#include "ServerAddress.h"

#include "core/SettingKeys.h"

namespace {
QString current = SettingDefaults::ServerAddress;
}

QString ServerAddress()
{
    return current;
}

void setServerAddress(const QString& address)
{
    current = address;
}
