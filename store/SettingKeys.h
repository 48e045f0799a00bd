#pragma once

#include "SettingsStore.h"

#include <QString>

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
} // namespace SettingKeys

namespace SettingDefaults {
inline const QString DatabasePassword = QStringLiteral("plumbline");
inline constexpr int ServerPort = 4038;
inline const QString ServerAddress = QStringLiteral("localhost:4038");
} // namespace SettingDefaults

// The engine account's password: the setting, or its default when nothing is stored.
QString databasePassword();
