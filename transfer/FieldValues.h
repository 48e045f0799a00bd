#pragma once

#include "core/CodeTables.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

// The text of one cell and the record's value it stands for, both ways, as the readers and the
// writers of every format spell them.

// The years a title may have: from 1880 to next year.
inline constexpr int kTransferMinYear = 1880;
int transferMaxYear();
inline constexpr int kTransferMaxRuntime = 1440;

// A cell without the apostrophe that an export puts before = + - @, a tab or a carriage return.
QStringView unguardedCell(QStringView cell);

// tt0079944, or an IMDb title address holding it: 79944. nullopt for anything else.
std::optional<int32_t> parseImdbId(QStringView text);
// tt and at least seven digits.
QString imdbIdText(int32_t number);
QString imdbUrl(int32_t number);

// A whole number of years in range; nullopt for anything else.
std::optional<int> parseYear(QStringView text);
// A rating from 1 to 10, halves rounded up ("7.5", "7,5"); nullopt for anything else.
std::optional<int> parseRating(QStringView text);
// Minutes from 1 to kTransferMaxRuntime; nullopt for anything else.
std::optional<int> parseRuntime(QStringView text);
// A number of discs or cassettes from 1 to 999; nullopt for anything else.
std::optional<int16_t> parseMediaCount(QStringView text);
// yes/no, true/false, 1/0, x, да/нет in any letter case; nullopt for anything else.
std::optional<bool> parseFlag(QStringView text);
QString flagText(bool value);

// A comma-separated list of names, each trimmed, empty ones left out.
QStringList parseList(QStringView text);
QString listText(const QStringList& names);
// Folder names from the top down, separated by slashes.
QStringList parseFolderPath(QStringView text);
QString folderPathText(const QStringList& path);

// 2024-02-29 or 29.02.2024, or the date of a date and time as below; invalid for anything else.
QDate parseDate(QStringView text);
QString dateText(const QDate& date);
// 2024-02-29 13:14:15, 2024-02-29T13:14:15 (local time), or a date alone at midnight.
QDateTime parseDateTime(QStringView text);
QString dateTimeText(const QDateTime& moment);

// An entry of a code table by its text in any letter case or by its number.
std::optional<int16_t> parseCode(CodeTableId table, QStringView text);
QString codeText(CodeTableId table, int16_t index);
