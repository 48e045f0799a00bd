#pragma once

#include <QStringList>

#include <cstdint>
#include <span>

// The keys written out for a statement's "in (...)", at most `perList` in each list so that a
// statement's text stays short. Keys are numbers, never text from outside.
QStringList keyLists(std::span<const int32_t> keys, qsizetype perList);
