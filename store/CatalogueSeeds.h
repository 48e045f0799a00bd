#pragma once

#include <QString>

#include <cstdint>

// Writes a friend row: a new code is inserted with the default state, a known one gets the
// new nick name and keeps its state. Always true.
bool SaveFriend(int32_t code, const QString& nickName);
void InsertArchive(int32_t id, const QString& name, const QString& url);
