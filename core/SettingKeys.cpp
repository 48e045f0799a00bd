#include "SettingKeys.h"

QString databasePassword()
{
    const QString stored = Settings::DatabasePassword.stored().value_or(QString());
    return stored.isEmpty() ? Settings::DatabasePassword.defaultValue() : stored;
}

bool serverTlsEnabled()
{
    if (!RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::ServerTls))
        return true;
    // Only a plain 0 turns it off: a value garbled some other way keeps the exchange private.
    return ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::ServerTls).toText().trimmed() !=
           QLatin1String("0");
}

std::optional<int> storedInteger(const QString& name)
{
    return storedInteger(kProgramKey, name);
}

std::optional<int> storedInteger(const QString& keyPath, const QString& name)
{
    // Read past ReadRegValue, which gives 0 for a value it cannot convert (a text with a
    // comma comes back as a list): here that must read as no number at all.
    const QVariant value = storedVariant(keyPath, name);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QString: {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        if (ok)
            return number;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}
