#pragma once

#include <QString>
#include <QStringList>

// The installed program's data folder (share/reelbook beside the bin/ that holds the
// executable), without a trailing slash; empty when the program does not run installed, as
// from the build folder.
QString installedDataFolder();

// Where language files are looked for: Languages beside the executable, then, when the
// program runs installed, Languages in its data folder.
QStringList languageFolders();
// The folders of languageFolders() for the log, each with the number of ".ini" files it holds.
QString describeLanguageFolders();
