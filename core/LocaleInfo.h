#pragma once

#include <QString>

// Locale information items that the program asks for.
enum class LocaleItem {
    LanguageId, // the Windows language identifier, four hexadecimal digits
};

// The text of the item for the user's default locale; empty when the locale has none.
QString GetLocaleText(LocaleItem item);
// Same, for a named locale ("ru_RU"); used by GetLocaleText and by tests.
QString localeText(LocaleItem item, const QString& localeName);
