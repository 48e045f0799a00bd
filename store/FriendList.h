#pragma once

#include "core/Records.h"

#include <QList>

// The confirmed friends, in the engine's order: whom a copy can be lent to by name.
QList<TFriend> readConfirmedFriends();
