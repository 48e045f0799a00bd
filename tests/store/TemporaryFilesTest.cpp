#include "store/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// ASSERT_TRUE can only be used in a function returning void, and it leaves just this helper: the
// calling test goes on.
void writeFile(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An unreadable file and an empty one both give an empty array, so tests ask QFileInfo::exists
// when presence matters.
QByteArray readFile(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TemporaryFilesTest, TemporaryNamesLieBesideTheFinalNameAndAreRecognised)
{
    const QString name = temporaryNameFor(u"/home/u/Documents/Фильмы.cgdb"_qs);
    const QFileInfo info(name);
    EXPECT_EQ(info.absolutePath(), u"/home/u/Documents"_qs);
    EXPECT_TRUE(isTemporaryName(info.fileName()));
    EXPECT_TRUE(info.fileName().contains(QString::number(::getpid())));
    for (const char* other : {"Фильмы.cgdb", ".Фильмы.cgdb", "Фильмы.cgdb.incomplete", ".x.cgdb.12.other"})
        EXPECT_FALSE(isTemporaryName(QString::fromUtf8(other))) << other;
}

TEST(TemporaryFilesTest, MovingIntoPlaceNeverReplaces)
{
    QTemporaryDir dir;
    const QString from = dir.filePath(u"from"_qs);
    const QString to = dir.filePath(u"to"_qs);
    writeFile(from, "new");
    writeFile(to, "old");
    // The result is an errno value, 0 for success. A plain rename() would replace the target here.
    EXPECT_EQ(moveIntoPlace(from, to), EEXIST);
    EXPECT_EQ(readFile(to), QByteArray("old"));
    EXPECT_EQ(readFile(from), QByteArray("new"));

    QFile::remove(to);
    EXPECT_EQ(moveIntoPlace(from, to), 0);
    EXPECT_EQ(readFile(to), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(moveIntoPlace(from, to), ENOENT);
}

TEST(TemporaryFilesTest, OnlyTheLeftoversOfEndedProcessesAreRemoved)
{
    QTemporaryDir dir;
    // A process that ended: its id is free again.
    QProcess ended;
    ended.start(u"true"_qs);
    ASSERT_TRUE(ended.waitForFinished());
    // QProcess reports 0 once its process has ended; 999999 then serves as the id.
    const qint64 endedPid = ended.processId() > 0 ? ended.processId() : 999999;
    QProcess running;
    running.start(u"sleep"_qs, {u"30"_qs});
    ASSERT_TRUE(running.waitForStarted());

    // A process killed but not yet reaped: a zombie still answers to kill(pid, 0).
    const pid_t zombie = ::fork();
    // _exit ends the child at once, without running the exit handlers and buffer flushes it
    // inherited from the test process.
    if (zombie == 0)
        ::_exit(0);
    ASSERT_GT(zombie, 0);
    QFile zombieState(u"/proc/%1/stat"_qs.arg(zombie));
    // Waits for state Z, at most 1000 rounds of a millisecond each. The file is reopened every
    // round to get a fresh state.
    for (int i = 0;
         i < 1000 && zombieState.open(QIODevice::ReadOnly) && !zombieState.readAll().contains(") Z"); ++i) {
        zombieState.close();
        ::usleep(1000);
    }

    const QString stale = dir.filePath(u".a.cgdb.%1.reelbook-part"_qs.arg(endedPid));
    const QString unreaped = dir.filePath(u".z.cgdb.%1.reelbook-part"_qs.arg(zombie));
    const QString live = dir.filePath(u".b.cgdb.%1.reelbook-part"_qs.arg(running.processId()));
    const QString catalogueFile = dir.filePath(u"a.cgdb"_qs);
    // Has the ending but no process id, so it does not count as a leftover.
    const QString lookalike = dir.filePath(u".c.cgdb.reelbook-part"_qs);
    for (const QString& file : {stale, unreaped, live, catalogueFile, lookalike})
        writeFile(file, "x");

    // Must run before waitpid: reaping the child would end the zombie state this case depends on.
    removeStaleTemporaries(dir.path());
    ::waitpid(zombie, nullptr, 0);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(unreaped));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(QFileInfo::exists(catalogueFile));
    EXPECT_TRUE(QFileInfo::exists(lookalike));
    running.kill();
    running.waitForFinished();
}

TEST(TemporaryFilesTest, SystemErrorsReadInPlainWords)
{
    EXPECT_EQ(systemErrorText(ENOSPC), u"No space left on device"_qs);
    EXPECT_EQ(systemErrorText(ENOENT), u"No such file or directory"_qs);
}
