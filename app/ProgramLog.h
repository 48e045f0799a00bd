#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <stdexcept>

// The folder of the executable, ending with a slash; the log lives there.
QString ProgramFolder();
void setProgramFolder(const QString& folder);

// "c zzz": the locale's short date, a blank and its long time (left out at exactly midnight),
// then a blank and three digits of milliseconds.
QString logTimeStamp(const QDateTime& when, const QLocale& locale);

// Appends the time stamp and the text as one line to log.txt in ProgramFolder, or in the
// per-user data folder when ProgramFolder cannot take it. Raises LogError when neither can.
void WriteLog(const QString& text);
// The file WriteLog last wrote to, or would write to first.
QString logFilePath();

class LogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
