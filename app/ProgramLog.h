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

// The text as one line of the log: control, format and separator characters (CR, LF, NUL,
// escape sequences, direction overrides, ...) written as \r, \n, \t, \xHH, \uHHHH or
// \UHHHHHHHH, so that text from elsewhere (a server's error or address) can neither end the
// line nor forge one.
QString logLineText(const QString& text);

// Appends the time stamp and logLineText(text) as one line to log.txt in ProgramFolder, or in the
// per-user data folder when ProgramFolder cannot take it. Raises LogError when neither can.
void WriteLog(const QString& text);
// The file WriteLog last wrote to, or would write to first.
QString logFilePath();
// False: the log goes to the per-user data folder only, never beside the executable (an
// installed program's folder is the system's, even when root runs it).
void setLogBesideProgram(bool beside);

class LogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
