#pragma once

#include <QString>

// A file that must never be seen half-written is made under a temporary name in the folder of
// its final name and moved into place once complete.

// The temporary name for `finalPath`, in the same folder, marked with this process's id.
QString temporaryNameFor(const QString& finalPath);
// True when `fileName` (without folder) is a temporary name made by temporaryNameFor.
bool isTemporaryName(const QString& fileName);
// Removes the temporary files in `folder` whose process is no longer running (a kill left them).
void removeStaleTemporaries(const QString& folder);

// Renames `from` to `to` unless `to` exists; 0 or the system error number (EEXIST when it does).
int moveIntoPlace(const QString& from, const QString& to);
// Copies a file, private and flushed, failing when `to` exists; 0 or the system error number.
// A copy that fails leaves no file at `to`.
int copyFileExclusive(const QString& from, const QString& to);
// Flushes a file, or the folder that holds it, to disk; 0 or the system error number.
int syncFile(const QString& path);
int syncFolderOf(const QString& path);

// A catalogue holds the sealed account password: the files the program makes are its user's alone.
inline constexpr unsigned kPrivateFileMode = 0600;
// Gives `path` kPrivateFileMode; 0 or the system error number.
int makePrivate(const QString& path);

// The system's text for an error number, "No space left on device" and the like.
QString systemErrorText(int error);
