#pragma once

#include <QString>

// Attaches the catalogue a command names, brought up to the latest schema step when it can be
// written. Returns false after telling why on standard error: no such file, the program has it
// open, the engine refuses it.
bool attachToolCatalogue(const QString& file);
