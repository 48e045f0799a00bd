#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the program leaves in folders and holds open, as the tests look at it.

// The names in a folder that are temporary files of the program.
QStringList temporariesIn(const QString& folder);
// True when the process has `file` open, as /proc shows it.
bool holdsFile(qint64 pid, const QString& file);
