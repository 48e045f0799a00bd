#include "ProgramLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QString programFolder;
QString lastLogPath;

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
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

bool appendLine(const QString& path, const QByteArray& line)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool written = file.write(line) == line.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

} // namespace

QString ProgramFolder()
{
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
    if (when.time() != QTime(0, 0))
        stamp += QLatin1Char(' ') + locale.toString(when.time(), longTimeFormat(locale));
    stamp += QLatin1Char(' ') + QStringLiteral("%1").arg(when.time().msec(), 3, 10, QLatin1Char('0'));
    return stamp;
}

QString logFilePath()
{
    return lastLogPath.isEmpty() ? ProgramFolder() + QStringLiteral("log.txt") : lastLogPath;
}

void WriteLog(const QString& text)
{
    const QByteArray line =
        (logTimeStamp(QDateTime::currentDateTime(), QLocale::system()) + text + QStringLiteral("\r\n"))
            .toUtf8();
    const QString beside = ProgramFolder() + QStringLiteral("log.txt");
    if (appendLine(beside, line)) {
        lastLogPath = beside;
        return;
    }
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(dataFolder);
    const QString fallback = withSlash(dataFolder) + QStringLiteral("log.txt");
    if (appendLine(fallback, line)) {
        lastLogPath = fallback;
        return;
    }
    throw LogError("The log file cannot be written: " + QFile::encodeName(fallback).toStdString());
}
