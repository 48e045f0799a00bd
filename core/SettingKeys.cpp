#include "SettingKeys.h"

#include <QSettings>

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

std::optional<int> storedInteger(const QString& name)
{
    // Read past ReadRegValue, which gives 0 for a value it cannot convert (a text with a
    // comma comes back as a list): here that must read as no number at all.
    const QVariant value = QSettings(QStringLiteral("Tallowmere"), QStringLiteral("Reelbook")).value(name);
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
