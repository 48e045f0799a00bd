#pragma once

#include "SettingsStore.h"

#include <QString>

#include <optional>

// Names and defaults of the settings the program reads and writes.
namespace SettingKeys {
inline const QString wsMaximized = QStringLiteral("wsMaximized");
inline const QString HideCaptions = QStringLiteral("HideCaptions");
inline const QString LangFile = QStringLiteral("LangFile");
inline const QString server = QStringLiteral("server");
inline const QString LastFile = QStringLiteral("LastFile");
inline const QString AskDeleteFolder = QStringLiteral("AskDeleteFolder");
inline const QString AskDeleteFilm = QStringLiteral("AskDeleteFilm");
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
