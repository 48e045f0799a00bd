#pragma once

#include <QString>

// A text from a server, made safe to show: the bidirectional controls (marks U+200E, U+200F and
// U+061C, embeddings and overrides U+202A to U+202E, isolates U+2066 to U+2069) are removed, so
// that such a text can neither turn itself around on screen nor set the direction of the box it
// is shown in. Everything else stays as it came.
QString serverTextToShow(const QString& text);

// True for the characters serverTextToShow removes.
bool isBidiControl(char32_t c);
