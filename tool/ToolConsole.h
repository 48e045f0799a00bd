#pragma once

#include <QString>

// The tool's output: results on standard output, messages and progress on standard error.

void printOut(const QString& line);
void printError(const QString& line);
// Whether standard error is a terminal, where progress is shown.
bool errorIsTerminal();
// Rewrites the progress line on a terminal; nothing elsewhere.
void showProgress(const QString& what, qint64 done, qint64 total);
void endProgress();
