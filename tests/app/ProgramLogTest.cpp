#include "ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProgramLogTest, TimeStampFollowsTheLocale)
{
    const QDateTime when(QDate(2026, 12, 17), QTime(10, 15, 30, 250));
    const QLocale german(QLocale::German, QLocale::Germany);
    const QString stamp = logTimeStamp(when, german);
    EXPECT_TRUE(stamp.startsWith(german.toString(when.date(), QLocale::ShortFormat) + u" 10:15:30"_qs))
        << stamp.toStdString();
    EXPECT_TRUE(stamp.endsWith(u" 250"_qs)) << stamp.toStdString();

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(logTimeStamp(QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0, 7)), us),
              u"1/2/26 12:00:00 AM 007"_qs);
    // At exactly midnight the time is left out.
    EXPECT_EQ(logTimeStamp(QDateTime(QDate(2026, 1, 2), QTime(0, 0)), us), u"1/2/26 000"_qs);
}

TEST(ProgramLogTest, AppendsLinesBesideTheProgram)
{
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    WriteLog(u"!! TSendOwmListThread error - first"_qs);
    WriteLog(u"второй"_qs);
    QFile file(dir.filePath(u"log.txt"_qs));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("!! TSendOwmListThread error - first\r"));
    EXPECT_TRUE(lines[1].endsWith(QString(u"второй\r"_qs).toUtf8()));
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST(ProgramLogTest, FallsBackToTheUserDataFolder)
{
    QTemporaryDir dir;
    // A file where the folder should be: nothing can be written inside it, not even by root.
    const QString blocked = dir.filePath(u"blocked"_qs);
    QFile block(blocked);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    setProgramFolder(blocked);
    WriteLog(u"fallback line"_qs);
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/log.txt"_qs;
    EXPECT_EQ(logFilePath(), expected);
    QFile file(expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("fallback line\r\n"));
    file.remove();
}
