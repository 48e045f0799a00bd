#include "SettingsStore.h"

#include "CatalogueError.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace {

// The QSettings group for a key path, or nothing when the path lies outside the program key.
std::optional<QString> groupFor(const QString& keyPath)
{
    if (keyPath.compare(kProgramKey, Qt::CaseInsensitive) == 0)
        return QString();
    const QString prefix = kProgramKey + QLatin1Char('\\');
    if (!keyPath.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    QString group = keyPath.mid(prefix.size());
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return group;
}

QString fullName(const QString& group, const QString& name)
{
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

QSettings openSettings()
{
    return QSettings(QStringLiteral("Tallowmere"), QStringLiteral("Reelbook"));
}

// A settings file with broken lines reads as far as it can, but QSettings then reports the
// broken read for every later step and so hides whether a write worked. Before writing, such a
// file is kept beside under ".broken" and a clean one is written from what could be read.
// False when the broken file cannot be moved: then nothing can be written there either.
bool mendBrokenSettings()
{
    QString file;
    QList<std::pair<QString, QVariant>> values;
    {
        QSettings settings = openSettings();
        if (settings.status() != QSettings::FormatError)
            return true;
        file = settings.fileName();
        const QStringList keys = settings.allKeys();
        for (const QString& key : keys)
            values.append({key, settings.value(key)});
    }
    const QString aside = file + QStringLiteral(".broken");
    QFile::remove(aside);
    if (!QFile::rename(file, aside))
        return false;
    QSettings clean = openSettings();
    for (const auto& [key, value] : values)
        clean.setValue(key, value);
    clean.sync();
    return clean.status() == QSettings::NoError;
}

[[noreturn]] void cannotWrite(const QSettings& settings)
{
    throw SettingsError(
        QStringLiteral("The settings file \"%1\" cannot be written.").arg(settings.fileName()));
}

} // namespace

SettingValue SettingValue::fromVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return SettingValue(value.toString());
    case QMetaType::QByteArray:
        return SettingValue(value.toByteArray());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return SettingValue(value.toInt());
    case QMetaType::Bool:
        return SettingValue(value.toBool() ? 1 : 0);
    default:
        return SettingValue();
    }
}

int SettingValue::toInt() const
{
    bool ok = false;
    const int v = m_value.toString().trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString SettingValue::toText() const
{
    if (isBinary())
        return QString::fromUtf8(m_value.toByteArray());
    return m_value.toString();
}

QByteArray SettingValue::toBytes() const
{
    if (isBinary())
        return m_value.toByteArray();
    return m_value.toString().toUtf8();
}

SettingValue ReadRegValue(RegRoot, const QString& keyPath, const QString& name)
{
    const QVariant value = storedVariant(keyPath, name);
    if (!value.isValid())
        return SettingValue();
    return SettingValue::fromVariant(value);
}

void WriteRegValue(RegRoot, const QString& keyPath, const QString& name, const SettingValue& value,
                   int typeCode)
{
    const std::optional<QString> group = groupFor(keyPath);
    if (!group)
        throw SettingsError(QStringLiteral("The settings key \"%1\" cannot be written.").arg(keyPath));
    const bool mended = mendBrokenSettings();
    QSettings settings = openSettings();
    if (!mended)
        cannotWrite(settings);
    const QString key = fullName(*group, name);

    int type = typeCode;
    if (type == rtKeep) {
        const QVariant stored = settings.value(key);
        if (stored.isValid())
            type = stored.typeId() == QMetaType::QByteArray ? rtBinary : rtString;
    }
    switch (type) {
    case rtString:
    case rtExpandString:
        settings.setValue(key, value.toText());
        break;
    case rtDWord:
        settings.setValue(key, value.toInt());
        break;
    case rtBinary:
        settings.setValue(key, value.toBytes());
        break;
    default:
        throw SettingsError(QStringLiteral("The settings value \"%1\" cannot be written: "
                                           "unsupported type %2.")
                                .arg(name)
                                .arg(typeCode));
    }
    settings.sync();
    if (settings.status() != QSettings::NoError)
        cannotWrite(settings);
}

QVariant storedVariant(const QString& keyPath, const QString& name)
{
    const std::optional<QString> group = groupFor(keyPath);
    if (!group)
        return QVariant();
    return openSettings().value(fullName(*group, name));
}

bool RegValueExists(RegRoot, const QString& keyPath, const QString& name)
{
    const std::optional<QString> group = groupFor(keyPath);
    if (!group)
        return false;
    return openSettings().contains(fullName(*group, name));
}

void DeleteRegValue(RegRoot, const QString& keyPath, const QString& name)
{
    const std::optional<QString> group = groupFor(keyPath);
    if (!group)
        return;
    mendBrokenSettings();
    QSettings settings = openSettings();
    settings.remove(fullName(*group, name));
    settings.sync();
}

QString settingsFolder()
{
    return QFileInfo(openSettings().fileName()).absolutePath();
}
