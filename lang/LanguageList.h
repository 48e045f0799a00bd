#pragma once

#include "core/Records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The folders searched for language files, in order: "Languages" beside the executable,
// then the installed program's data folder (share/reelbook/Languages next to the program's
// folder, then in the system's data folders).
QStringList languageFolders();
// Replaces the folders searched (tests); an empty list goes back to languageFolders().
void overrideLanguageFolders(const QStringList& folders);
QStringList searchedLanguageFolders();

// Every "*.ini" of the folders whose section Language names its language within the file's
// first lines (LanguageFile::readHead), ordered by file name; a name found in more than one
// folder is taken from the first. The files are not read further here, so nothing of them
// goes to `log`: their faults are logged when one is applied.
QList<TLangFile> LoadLanguageList(const QStringList& folders,
                                  const std::function<void(const QString&)>& log = {});

// The start-up language: the stored file name (any letter case), else the file of the
// locale's Windows language identifier, else the last 1033 file met before that, else the
// first file; -1 for an empty list. Where the list holds an English.ini of 1033, that file is
// the only one taken for 1033.
int ChooseStartLanguage(const QList<TLangFile>& list, const QString& storedFile, uint32_t localeLanguageId);

// The Windows language identifier of the user's locale; 0 when it has none.
uint32_t userLanguageId();
// The locale of a Windows language identifier ("ru_RU" for 1049); empty when unknown.
QString localeNameOfLanguageId(uint32_t languageId);
