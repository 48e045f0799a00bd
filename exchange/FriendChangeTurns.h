#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// Which pending friend change goes next: the one of `codes` tried longest ago, one never tried
// before any other (the first of those in the given order), so that a change the server keeps
// refusing cannot hold up the others. Picking one counts as trying it. Kept per catalogue file
// and per kind of change, for the run of the program; main thread only.
int32_t takeFriendChangeTurn(const QString& catalogueFile, int kind, const QList<int32_t>& codes);
