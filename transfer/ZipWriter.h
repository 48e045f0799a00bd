#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// A ZIP archive of the given members (name, bytes), deflated, in memory. Empty when libzip
// fails, which it does only when out of memory.
QByteArray zipArchiveOf(const QList<QPair<QString, QByteArray>>& members);
