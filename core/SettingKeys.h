#pragma once

#include "SettingsStore.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

// Names and defaults of the settings the program reads and writes.
namespace SettingKeys {
inline const QString wsMaximized = QStringLiteral("wsMaximized");
inline const QString HideCaptions = QStringLiteral("HideCaptions");
inline const QString LangFile = QStringLiteral("LangFile");
inline const QString server = QStringLiteral("server");
inline const QString LastFile = QStringLiteral("LastFile");
inline const QString AskDeleteFolder = QStringLiteral("AskDeleteFolder");
inline const QString AskDeleteFilm = QStringLiteral("AskDeleteFilm");
inline const QString AskDeleteFriend = QStringLiteral("AskDeleteFriend");
inline const QString UntoldBackupFailure = QStringLiteral("UntoldBackupFailure");
inline const QString LastMessageId = QStringLiteral("LastMessageId");
inline const QString DatabasePassword = QStringLiteral("DatabasePassword");
// 0: the exchanges with the catalogue server run without TLS (plain test servers).
inline const QString ServerTls = QStringLiteral("ServerTls");
// The column layout of the two film grids; the column's index follows each name.
inline const QString ColumnPos = QStringLiteral("ColumnPos");
inline const QString G2ColumnPos = QStringLiteral("G2ColumnPos");
inline const QString LongColumnWidth = QStringLiteral("LongColumnWidth");
inline const QString ShortColumnWidth = QStringLiteral("ShortColumnWidth");
inline const QString G2LongColumnWidth = QStringLiteral("G2LongColumnWidth");
inline const QString G2ShortColumnWidth = QStringLiteral("G2ShortColumnWidth");
// Under the group FoldersPanel: the main window's toolbar and panel layout.
inline const QString Toolbars = QStringLiteral("Toolbars");
inline const QString OwnMoviesPanels = QStringLiteral("OwnMoviesPanels");
inline const QString FriendsMoviesPanels = QStringLiteral("FriendsMoviesPanels");
inline const QString OwnMoviesCovers = QStringLiteral("OwnMoviesCovers");
// The import's column mapping of a CSV header; the header's hash follows the name.
inline const QString ImportColumns = QStringLiteral("ImportColumns");
} // namespace SettingKeys

// The SHA-256 fingerprint of the certificate trusted for each server address ("host:port").
inline const QString kServerCertificatesKey =
    QStringLiteral("Software\\Tallowmere\\Reelbook\\ServerCertificates");

namespace SettingDefaults {
inline const QString DatabasePassword = QStringLiteral("plumbline");
inline constexpr int ServerPort = 4038;
inline const QString ServerAddress = QStringLiteral("localhost:4038");
} // namespace SettingDefaults

// The engine account's password: the setting, or its default when nothing is stored.
QString databasePassword();

// True unless the setting ServerTls is 0 (missing: true).
bool serverTlsEnabled();

// A whole number stored under the program key; nothing when the value is missing or holds
// anything else.
std::optional<int> storedInteger(const QString& name);
// The same under any key of the program.
std::optional<int> storedInteger(const QString& keyPath, const QString& name);

// One setting of one type: its key, its name and what it reads as when nothing usable is
// stored. Reads and writes go through the settings store with the type's own type code, so
// that a value keeps the form it has always had in the settings file:
//   int         an integer; a text that holds a whole number reads as that number
//   bool        the integer 1 or 0; any whole number other than 0 reads as true
//   QString     a string; only a stored text reads
//   QByteArray  binary data; only stored bytes read
template <typename T> class Setting {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, bool> || std::is_same_v<T, QString> ||
                      std::is_same_v<T, QByteArray>,
                  "a setting is an int, a bool, a QString or a QByteArray");

public:
    Setting(QString keyPath, QString name, T defaultValue = T())
        : m_keyPath(std::move(keyPath))
        , m_name(std::move(name))
        , m_default(std::move(defaultValue))
    {
    }

    const QString& keyPath() const { return m_keyPath; }
    const QString& name() const { return m_name; }
    const T& defaultValue() const { return m_default; }

    // The stored value, when one of this type is stored.
    std::optional<T> stored() const
    {
        if constexpr (std::is_same_v<T, int>) {
            return storedInteger(m_keyPath, m_name);
        } else if constexpr (std::is_same_v<T, bool>) {
            const std::optional<int> number = storedInteger(m_keyPath, m_name);
            return number ? std::optional<bool>(*number != 0) : std::nullopt;
        } else {
            const SettingValue value = ReadRegValue(HKEY_CURRENT_USER, m_keyPath, m_name);
            if constexpr (std::is_same_v<T, QString>)
                return value.isText() ? std::optional<QString>(value.toText()) : std::nullopt;
            else
                return value.isBinary() ? std::optional<QByteArray>(value.toBytes()) : std::nullopt;
        }
    }

    T get() const { return stored().value_or(m_default); }

    // Raises SettingsError when the value cannot be written.
    void set(const T& value) const
    {
        if constexpr (std::is_same_v<T, int>)
            WriteRegValue(HKEY_CURRENT_USER, m_keyPath, m_name, value, rtDWord);
        else if constexpr (std::is_same_v<T, bool>)
            WriteRegValue(HKEY_CURRENT_USER, m_keyPath, m_name, value ? 1 : 0, rtDWord);
        else if constexpr (std::is_same_v<T, QString>)
            WriteRegValue(HKEY_CURRENT_USER, m_keyPath, m_name, value, rtString);
        else
            WriteRegValue(HKEY_CURRENT_USER, m_keyPath, m_name, value, rtBinary);
    }

    // True when any value is stored under the name, of whatever type.
    bool exists() const { return RegValueExists(HKEY_CURRENT_USER, m_keyPath, m_name); }
    void remove() const { DeleteRegValue(HKEY_CURRENT_USER, m_keyPath, m_name); }

private:
    QString m_keyPath;
    QString m_name;
    T m_default;
};

// Settings of one type whose names are a common prefix followed by a member's own part: a
// column's index in decimal, or a server's address.
template <typename T> class SettingFamily {
public:
    SettingFamily(QString keyPath, QString prefix, T defaultValue = T())
        : m_keyPath(std::move(keyPath))
        , m_prefix(std::move(prefix))
        , m_default(std::move(defaultValue))
    {
    }

    Setting<T> at(const QString& member) const { return Setting<T>(m_keyPath, m_prefix + member, m_default); }
    Setting<T> operator[](int number) const { return at(QString::number(number)); }

private:
    QString m_keyPath;
    QString m_prefix;
    T m_default;
};

// Every setting of the program with its type and default. New code reads and writes settings
// through these.
namespace Settings {
inline const Setting<bool> wsMaximized{kProgramKey, SettingKeys::wsMaximized};
inline const Setting<bool> HideCaptions{kProgramKey, SettingKeys::HideCaptions};
inline const Setting<QString> LangFile{kProgramKey, SettingKeys::LangFile};
inline const Setting<QString> server{kProgramKey, SettingKeys::server, SettingDefaults::ServerAddress};
inline const Setting<QString> LastFile{kProgramKey, SettingKeys::LastFile};
// Stored once the question is not to be asked again; only its presence counts.
inline const Setting<int> AskDeleteFolder{kProgramKey, SettingKeys::AskDeleteFolder};
inline const Setting<int> AskDeleteFilm{kProgramKey, SettingKeys::AskDeleteFilm};
inline const Setting<int> AskDeleteFriend{kProgramKey, SettingKeys::AskDeleteFriend};
inline const Setting<int> LastMessageId{kProgramKey, SettingKeys::LastMessageId};
// A backup that failed at the close, to be told at the next start.
inline const Setting<QString> UntoldBackupFailure{kProgramKey, SettingKeys::UntoldBackupFailure};
// Read through databasePassword(), where an empty text also means the default.
inline const Setting<QString> DatabasePassword{kProgramKey, SettingKeys::DatabasePassword,
                                               SettingDefaults::DatabasePassword};
// Read through serverTlsEnabled(), where only a plain 0 turns TLS off.
inline const Setting<int> ServerTls{kProgramKey, SettingKeys::ServerTls, 1};

inline const SettingFamily<int> ColumnPos{kProgramKey, SettingKeys::ColumnPos};
// The fields' names, comma-separated, one for each column of the header.
inline const SettingFamily<QString> ImportColumns{kProgramKey, SettingKeys::ImportColumns};
inline const SettingFamily<int> G2ColumnPos{kProgramKey, SettingKeys::G2ColumnPos};
inline const SettingFamily<int> LongColumnWidth{kProgramKey, SettingKeys::LongColumnWidth};
inline const SettingFamily<int> ShortColumnWidth{kProgramKey, SettingKeys::ShortColumnWidth};
inline const SettingFamily<int> G2LongColumnWidth{kProgramKey, SettingKeys::G2LongColumnWidth};
inline const SettingFamily<int> G2ShortColumnWidth{kProgramKey, SettingKeys::G2ShortColumnWidth};

// The group FoldersPanel, as the main window saves its layout.
inline const Setting<QByteArray> Toolbars{kFoldersPanelKey, SettingKeys::Toolbars};
inline const Setting<QByteArray> OwnMoviesPanels{kFoldersPanelKey, SettingKeys::OwnMoviesPanels};
inline const Setting<QByteArray> FriendsMoviesPanels{kFoldersPanelKey, SettingKeys::FriendsMoviesPanels};
// The own movies tab shows its films as covers rather than as a list.
inline const Setting<bool> OwnMoviesCovers{kFoldersPanelKey, SettingKeys::OwnMoviesCovers};

// The group ServerCertificates: one fingerprint per server address.
inline const SettingFamily<QString> ServerCertificates{kServerCertificatesKey, QString()};
} // namespace Settings
