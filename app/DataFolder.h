#pragma once

#include <QString>

// The installed program's data folder (share/reelbook beside the bin/ that holds the
// executable), without a trailing slash; empty when the program does not run installed, as
// from the build folder.
QString installedDataFolder();

// The folders searched for language files, for the log, each with the number of ".ini" files
// it holds.
QString describeLanguageFolders();
