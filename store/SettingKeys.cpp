#include "SettingKeys.h"

QString databasePassword()
{
    const SettingValue value = ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::DatabasePassword);
    if (!value.isText() || value.toText().isEmpty())
        return SettingDefaults::DatabasePassword;
    return value.toText();
}

bool serverTlsEnabled()
{
    if (!RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::ServerTls))
        return true;
    // Only a plain 0 turns it off: a value garbled some other way keeps the exchange private.
    return ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::ServerTls).toText().trimmed() !=
           QLatin1String("0");
}
