#include "SettingKeys.h"

QString databasePassword()
{
    const SettingValue value = ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::DatabasePassword);
    if (!value.isText() || value.toText().isEmpty())
        return SettingDefaults::DatabasePassword;
    return value.toText();
}
