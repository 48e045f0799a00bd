#include "SettingsStore.h"

#include "CatalogueError.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QSettings>

#include <optional>
#include <utility>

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

// Values that could not be written, while the program keeps them (keepUnwrittenSettings).
struct Unwritten {
    QMutex mutex;
    bool keeping = false;
    bool told = false;
    std::function<void(const QString&)> tell;
    QMap<QString, std::optional<QVariant>> values; // by full name; none: removed
};

Unwritten& unwritten()
{
    static Unwritten kept;
    return kept;
}

// The kept value of a full name: none when nothing is kept for it, an invalid variant when
// its removal is kept.
std::optional<QVariant> keptValue(const QString& key)
{
    Unwritten& kept = unwritten();
    const QMutexLocker lock(&kept.mutex);
    const auto found = kept.values.constFind(key);
    if (found == kept.values.cend())
        return std::nullopt;
    return found->value_or(QVariant());
}

// Writes every value given (none: removes it) in one go; false when the file cannot take
// them. `file` is the settings file's name.
bool writeValues(const QMap<QString, std::optional<QVariant>>& values, QString& file)
{
    const bool mended = mendBrokenSettings();
    QSettings settings = openSettings();
    file = settings.fileName();
    if (!mended)
        return false;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.value())
            settings.setValue(it.key(), *it.value());
        else
            settings.remove(it.key());
    }
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// True when the program keeps what cannot be written: then `value` joins the kept values and
// all of them are written when that works, and the first failure of the run is told.
bool keepOrWrite(const QString& key, const std::optional<QVariant>& value)
{
    Unwritten& kept = unwritten();
    std::function<void(const QString&)> tell;
    QString file;
    {
        const QMutexLocker lock(&kept.mutex);
        if (!kept.keeping)
            return false;
        kept.values.insert(key, value);
        if (writeValues(kept.values, file)) {
            kept.values.clear();
            return true;
        }
        if (!kept.told) {
            kept.told = true;
            tell = kept.tell;
        }
    }
    if (tell)
        tell(file);
    return true;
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
    const QString key = fullName(*group, name);

    int type = typeCode;
    if (type == rtKeep) {
        const QVariant stored = storedVariant(keyPath, name);
        if (stored.isValid())
            type = stored.typeId() == QMetaType::QByteArray ? rtBinary : rtString;
    }
    QVariant written;
    switch (type) {
    case rtString:
    case rtExpandString:
        written = value.toText();
        break;
    case rtDWord:
        written = value.toInt();
        break;
    case rtBinary:
        written = value.toBytes();
        break;
    default:
        throw SettingsError(QStringLiteral("The settings value \"%1\" cannot be written: "
                                           "unsupported type %2.")
                                .arg(name)
                                .arg(typeCode));
    }
    if (keepOrWrite(key, written))
        return;
    const bool mended = mendBrokenSettings();
    QSettings settings = openSettings();
    if (!mended)
        cannotWrite(settings);
    settings.setValue(key, written);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        cannotWrite(settings);
}

QVariant storedVariant(const QString& keyPath, const QString& name)
{
    const std::optional<QString> group = groupFor(keyPath);
    if (!group)
        return QVariant();
    const QString key = fullName(*group, name);
    if (const std::optional<QVariant> kept = keptValue(key))
        return *kept;
    return openSettings().value(key);
}

bool RegValueExists(RegRoot, const QString& keyPath, const QString& name)
{
    const std::optional<QString> group = groupFor(keyPath);
    if (!group)
        return false;
    const QString key = fullName(*group, name);
    if (const std::optional<QVariant> kept = keptValue(key))
        return kept->isValid();
    return openSettings().contains(key);
}

void DeleteRegValue(RegRoot, const QString& keyPath, const QString& name)
{
    const std::optional<QString> group = groupFor(keyPath);
    if (!group)
        return;
    const QString key = fullName(*group, name);
    if (keepOrWrite(key, std::nullopt))
        return;
    mendBrokenSettings();
    QSettings settings = openSettings();
    settings.remove(key);
    settings.sync();
}

void keepUnwrittenSettings(std::function<void(const QString& settingsFile)> tell)
{
    Unwritten& kept = unwritten();
    const QMutexLocker lock(&kept.mutex);
    kept.keeping = true;
    kept.told = false;
    kept.tell = std::move(tell);
}

void stopKeepingUnwrittenSettings()
{
    Unwritten& kept = unwritten();
    const QMutexLocker lock(&kept.mutex);
    kept.keeping = false;
    kept.told = false;
    kept.tell = {};
    kept.values.clear();
}

bool unwrittenSettingsKept()
{
    Unwritten& kept = unwritten();
    const QMutexLocker lock(&kept.mutex);
    return !kept.values.isEmpty();
}

QString settingsFolder()
{
    return QFileInfo(openSettings().fileName()).absolutePath();
}
