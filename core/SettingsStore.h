#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>

// The per-user settings store, on QSettings("Tallowmere", "Reelbook"). The program key maps to
// the top level, its subkeys to groups of the same name.
enum class RegRoot { CurrentUser };
inline constexpr RegRoot HKEY_CURRENT_USER = RegRoot::CurrentUser;

inline const QString kProgramKey = QStringLiteral("Software\\Tallowmere\\Reelbook");
inline const QString kFoldersPanelKey = QStringLiteral("Software\\Tallowmere\\Reelbook\\FoldersPanel");

// Type codes of WriteRegValue.
enum RegType : int { rtKeep = 0, rtString = 1, rtExpandString = 2, rtDWord = 3, rtBinary = 4 };

// A value read from the settings: an integer or a text. Missing reads as the integer 0.
class SettingValue {
public:
    SettingValue() = default;
    SettingValue(int value)
        : m_value(value)
    {
    }
    SettingValue(const QString& value)
        : m_value(value)
    {
    }
    SettingValue(const QByteArray& value)
        : m_value(value)
    {
    }
    static SettingValue fromVariant(const QVariant& value);

    bool isText() const { return m_value.typeId() == QMetaType::QString; }
    bool isBinary() const { return m_value.typeId() == QMetaType::QByteArray; }
    // A text that is not a whole number converts to 0.
    int toInt() const;
    QString toText() const;
    QByteArray toBytes() const;
    QVariant variant() const { return m_value; }

private:
    QVariant m_value{0};
};

SettingValue ReadRegValue(RegRoot root, const QString& keyPath, const QString& name);
// Raises SettingsError when the value cannot be written (unless such values are kept, below)
// or the type is not supported.
void WriteRegValue(RegRoot root, const QString& keyPath, const QString& name, const SettingValue& value,
                   int typeCode);
bool RegValueExists(RegRoot root, const QString& keyPath, const QString& name);
// The value as the settings hold it, of whatever type; invalid when it is missing or the key lies
// outside the program key.
QVariant storedVariant(const QString& keyPath, const QString& name);
// Removes a value; for tests and for undoing a suppressed question outside the program.
void DeleteRegValue(RegRoot root, const QString& keyPath, const QString& name);

// From now on a value that cannot be written (a full disk, a folder that cannot be made) does
// not raise: it is kept for the rest of the run, reads see it, and every later write or
// removal writes it again with the others until the file takes them. `tell` is called once,
// with the settings file's name, at the first failure; on the thread that wrote.
void keepUnwrittenSettings(std::function<void(const QString& settingsFile)> tell);
// Back to raising, the kept values dropped (tests).
void stopKeepingUnwrittenSettings();
// Whether values wait to be written.
bool unwrittenSettingsKept();

// Folder that holds the settings file; per-user files of the program live beside it.
QString settingsFolder();
