#include "TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace {

void writeFile(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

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
    const qint64 endedPid = ended.processId() > 0 ? ended.processId() : 999999;
    QProcess running;
    running.start(u"sleep"_qs, {u"30"_qs});
    ASSERT_TRUE(running.waitForStarted());

    const QString stale = dir.filePath(u".a.cgdb.%1.reelbook-part"_qs.arg(endedPid));
    const QString live = dir.filePath(u".b.cgdb.%1.reelbook-part"_qs.arg(running.processId()));
    const QString catalogueFile = dir.filePath(u"a.cgdb"_qs);
    const QString lookalike = dir.filePath(u".c.cgdb.reelbook-part"_qs);
    for (const QString& file : {stale, live, catalogueFile, lookalike})
        writeFile(file, "x");

    removeStaleTemporaries(dir.path());
    EXPECT_FALSE(QFileInfo::exists(stale));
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
