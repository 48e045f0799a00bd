/*
 * Writes each log entry by opening, appending to and closing the file, so no handle stays open
 * between calls. WriteLog builds one escaped, stamped line and tries the program's folder, then
 * the user's data folder. The file-level variables hold the folder, the permission to use it and
 * the path that last worked, which logFilePath() reports; they have no lock.
 */
#include "ProgramLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QString programFolder;
QString lastLogPath;
bool logBesideProgram = true;

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString longTimeFormat(const QLocale& locale)
{
    // The locale's long time names the time zone; the platform's long time does not.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // A format such as "HH:mm:ss tttt" becomes "HH:mm:ss" once the blank left behind is trimmed.
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

bool appendLine(const QString& path, const QByteArray& line)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool written = file.write(line) == line.size();
    // Writes are buffered, so a full disk may show only when close() flushes; hence error() is
    // read after it.
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

bool needsEscape(char32_t c)
{
    // Takes a whole code point; a surrogate arriving here has no partner and is escaped.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString logLineText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        qsizetype units = 1;
        // Joins a pair before it is classified: D83D DE00 is tested as U+1F600, a symbol, and
        // copied as two units. Tested singly, both halves would be escaped.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        if (!needsEscape(c)) {
            out += text.mid(i, units);
        } else if (c == U'\r') {
            out += QStringLiteral("\\r");
        } else if (c == U'\n') {
            out += QStringLiteral("\\n");
        } else if (c == U'\t') {
            out += QStringLiteral("\\t");
        } else if (c < 0x100) {
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        } else if (c < 0x10000) {
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
        }
        // The loop's own step covers one unit, so a pair needs one more.
        i += units - 1;
    }
    return out;
}

QString ProgramFolder()
{
    // Looked up at first use, since applicationDirPath() needs the application object to exist.
    if (programFolder.isEmpty())
        programFolder = withSlash(QCoreApplication::applicationDirPath());
    return programFolder;
}

void setProgramFolder(const QString& folder)
{
    programFolder = withSlash(folder);
}

QString logTimeStamp(const QDateTime& when, const QLocale& locale)
{
    QString stamp = locale.toString(when.date(), QLocale::ShortFormat);
    // Milliseconds count in this comparison: 00:00:00.000 drops the time, 00:00:00.005 keeps it.
    if (when.time() != QTime(0, 0))
        stamp += QLatin1Char(' ') + locale.toString(when.time(), longTimeFormat(locale));
    stamp += QLatin1Char(' ') + QStringLiteral("%1").arg(when.time().msec(), 3, 10, QLatin1Char('0'));
    return stamp;
}

namespace {

QString userLogPath()
{
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)) +
           QStringLiteral("log.txt");
}

} // namespace

QString logFilePath()
{
    if (!lastLogPath.isEmpty())
        return lastLogPath;
    return logBesideProgram ? ProgramFolder() + QStringLiteral("log.txt") : userLogPath();
}

void setLogBesideProgram(bool beside)
{
    logBesideProgram = beside;
    // The remembered path may belong to the other choice; clearing it makes logFilePath() answer
    // by the new one until the next write.
    lastLogPath.clear();
}

void WriteLog(const QString& text)
{
    // The line end is added after the escaping, so it is the one real line break in the entry.
    const QByteArray line = (logTimeStamp(QDateTime::currentDateTime(), QLocale::system()) +
                             logLineText(text) + QStringLiteral("\r\n"))
                                .toUtf8();
    const QString beside = ProgramFolder() + QStringLiteral("log.txt");
    // Tried anew on every call, so logging returns here once the folder accepts writes again. With
    // the flag off, the file is not even opened.
    if (logBesideProgram && appendLine(beside, line)) {
        lastLogPath = beside;
        return;
    }
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The result is not checked because a missing folder makes the append below fail.
    QDir().mkpath(dataFolder);
    const QString fallback = withSlash(dataFolder) + QStringLiteral("log.txt");
    if (appendLine(fallback, line)) {
        lastLogPath = fallback;
        return;
    }
    throw LogError("The log file cannot be written: " + QFile::encodeName(fallback).toStdString());
}
