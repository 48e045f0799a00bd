#include "app/ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>

TEST(ProgramLogTest, TimeStampFollowsTheLocale)
{
    const QDateTime when(QDate(2026, 12, 17), QTime(10, 15, 30, 250));
    const QLocale german(QLocale::German, QLocale::Germany);
    const QString stamp = logTimeStamp(when, german);
    // The expected date comes from QLocale itself, so the check does not depend on how the
    // installed locale data writes a short German date.
    EXPECT_TRUE(stamp.startsWith(german.toString(when.date(), QLocale::ShortFormat) + u" 10:15:30"_qs))
        << stamp.toStdString();
    EXPECT_TRUE(stamp.endsWith(u" 250"_qs)) << stamp.toStdString();

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // 7 ms past midnight does not count as midnight, so the time is written out, and the
    // milliseconds are padded to three digits: 7 gives 007.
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
    // Two lines that end in CR LF split at LF into three pieces: each of the first two keeps its
    // CR and the third is empty.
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
    // The file lies in a shared place and may hold earlier lines, so the test looks for its line
    // instead of comparing the whole text.
    EXPECT_TRUE(file.readAll().contains("fallback line\r\n"));
    // This file is outside the temporary directory, which therefore does not remove it.
    file.remove();
}

TEST(ProgramLogTest, ForeignTextStaysOnItsOwnLine)
{
    struct Case {
        const char* name;
        QString text;
        const char* written;
    };
    const Case cases[] = {
        {"a forged line after CR LF",
         u"!! TGetServerStatus error - bad\r\n01.01.2026 00:00:00 000!! forged"_qs,
         "!! TGetServerStatus error - bad\\r\\n01.01.2026 00:00:00 000!! forged"},
        {"a bare CR that would overwrite the line on a terminal", u"ok\rforged"_qs, "ok\\rforged"},
        {"NUL, tab, escape and DEL", QString::fromUtf8("a\0b\tc\x1b[2Jd\x7f", 11),
         "a\\x00b\\tc\\x1b[2Jd\\x7f"},
        {"C1 next line and Unicode line and paragraph separators", u"a\u0085b\u2028c\u2029d"_qs,
         "a\\x85b\\u2028c\\u2029d"},
        {"direction overrides and a tag character", u"a\u202Eb\u2066c"_qs + QString::fromUcs4(U"\U000E0041"),
         "a\\u202eb\\u2066c\\U000e0041"},
        {"a lone surrogate", u"a"_qs + QChar(0xD800) + u"b"_qs, "a\\ud800b"},
        {"ordinary text, paths and non-Latin letters as they are",
         QString::fromUtf8("Ошибка: C:\\base\\Dored.cgdb – «ok» 😀"), "Ошибка: C:\\base\\Dored.cgdb – «ok» 😀"},
    };
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    for (const Case& c : cases)
        WriteLog(c.text);
    QFile file(dir.filePath(u"log.txt"_qs));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    QList<QByteArray> lines = all.split('\n');
    // One more piece than cases, for the empty one after the last LF; a text that broke its line
    // would add another.
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases)) + 1) << all.toStdString();
    EXPECT_TRUE(lines.takeLast().isEmpty());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QByteArray& line = lines[i];
        ASSERT_TRUE(line.endsWith('\r'));
        EXPECT_EQ(line.count('\r'), 1);
        EXPECT_FALSE(line.contains('\0'));
        // The line starts with a time stamp, so only its end is compared, after dropping the CR.
        EXPECT_TRUE(line.chopped(1).endsWith(cases[i].written)) << line.toStdString();
    }
}
