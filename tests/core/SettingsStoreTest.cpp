#include "core/SettingsStore.h"
#include "core/CatalogueError.h"
#include "core/SettingKeys.h"
#include "tests/support/CatalogueFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

class SettingsStoreTest : public CatalogueFixture {};

TEST_F(SettingsStoreTest, MissingValueReadsAsIntegerZero)
{
    const SettingValue v = ReadRegValue(HKEY_CURRENT_USER, kProgramKey, u"server"_qs);
    EXPECT_FALSE(v.isText());
    EXPECT_EQ(v.toInt(), 0);
    EXPECT_EQ(v.toText(), u"0"_qs);
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, u"server"_qs));
}

TEST_F(SettingsStoreTest, ValuesRoundTripByType)
{
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"LastFile"_qs, u"/home/u/Фильмы.cgdb"_qs, rtString);
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"wsMaximized"_qs, 1, rtDWord);
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"ColumnPos3"_qs, -1, rtDWord);
    WriteRegValue(HKEY_CURRENT_USER, kFoldersPanelKey, u"State"_qs, QByteArray("\x00\x01\xff", 3), rtBinary);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, u"LastFile"_qs).toText(),
              u"/home/u/Фильмы.cgdb"_qs);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, u"wsMaximized"_qs).toInt(), 1);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, u"ColumnPos3"_qs).toInt(), -1);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kFoldersPanelKey, u"State"_qs).toBytes(),
              QByteArray("\x00\x01\xff", 3));
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, u"wsMaximized"_qs));
    // The subkey is its own group.
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, u"State"_qs));
    // Written at once: another reader sees it.
    QSettings other(u"Tallowmere"_qs, u"Reelbook"_qs);
    EXPECT_EQ(other.value(u"wsMaximized"_qs).toInt(), 1);
}

TEST_F(SettingsStoreTest, KeepTypeNeedsAStoredValue)
{
    EXPECT_THROW(WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"Fresh"_qs, u"x"_qs, rtKeep), SettingsError);
    EXPECT_THROW(WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"Fresh"_qs, u"x"_qs, 9), SettingsError);
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, u"Fresh"_qs));
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"Fresh"_qs, u"a"_qs, rtString);
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"Fresh"_qs, u"b"_qs, rtKeep);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, u"Fresh"_qs).toText(), u"b"_qs);
}

TEST_F(SettingsStoreTest, WrongValuesReadAsZeroForIntegers)
{
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"wsMaximized"_qs, u"yes please"_qs, rtString);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, u"wsMaximized"_qs).toInt(), 0);
}

TEST_F(SettingsStoreTest, KeysOutsideTheProgramAreNotTouched)
{
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, u"Software\\Other"_qs, u"x"_qs).toInt(), 0);
    EXPECT_THROW(WriteRegValue(HKEY_CURRENT_USER, u"Software\\Other"_qs, u"x"_qs, 1, rtDWord), SettingsError);
}

TEST_F(SettingsStoreTest, DatabasePasswordDefaultsAndFollowsTheSetting)
{
    EXPECT_EQ(databasePassword(), u"plumbline"_qs);
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::DatabasePassword, u"other"_qs, rtString);
    EXPECT_EQ(databasePassword(), u"other"_qs);
}

namespace {

QString settingsFile()
{
    return QSettings(u"Tallowmere"_qs, u"Reelbook"_qs).fileName();
}

void writeSettingsFile(const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    QFile f(settingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST_F(SettingsStoreTest, ABrokenLineCostsOnlyItselfAndTheFileIsWrittenCleanly)
{
    const QByteArray broken = "[General]\nserver=films.example.net:5000\n[[[\x01\x02\x7f\x1b\n"
                              "LastFile=/home/u/a.cgdb\n[FoldersPanel]\nToolbars=@ByteArray(xyz)\n";
    writeSettingsFile(broken);
    // A start writes before it reads anything it keeps.
    EXPECT_NO_THROW(WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"wsMaximized"_qs, 1, rtDWord));
    EXPECT_NO_THROW(WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"LastFile"_qs, u"/x.cgdb"_qs, rtString));
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, u"server"_qs).toText(),
              u"films.example.net:5000"_qs);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, u"wsMaximized"_qs).toInt(), 1);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kFoldersPanelKey, u"Toolbars"_qs).toBytes(), QByteArray("xyz"));

    // What was there is kept beside; the file itself now reads without a fault.
    QFile aside(settingsFile() + u".broken"_qs);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), broken);
    QSettings fresh(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(fresh.status(), QSettings::NoError);
    EXPECT_EQ(fresh.value(u"server"_qs).toString(), u"films.example.net:5000"_qs);
    EXPECT_EQ(fresh.value(u"LastFile"_qs).toString(), u"/x.cgdb"_qs);
}

TEST_F(SettingsStoreTest, CannotBeWrittenOnlyWhenItCannot)
{
    // The settings folder's place is taken by a plain file: nothing can be written there.
    const QString blocked = path(u"blocked"_qs);
    {
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked + u"/settings"_qs);
    for (const QByteArray& content : {QByteArray(), QByteArray("[[[\x01\x02\n")}) {
        SCOPED_TRACE(content.isEmpty() ? "no file" : "broken file");
        try {
            WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"wsMaximized"_qs, 1, rtDWord);
            FAIL() << "a write that cannot be done reported success";
        } catch (const SettingsError& error) {
            EXPECT_TRUE(error.message().contains(u"cannot be written"_qs));
        }
    }
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, u"wsMaximized"_qs).toInt(), 0);
}

TEST_F(SettingsStoreTest, WhatCannotBeWrittenIsKeptToldOnceAndWrittenWhenItCanBe)
{
    // The settings folder's place is taken by a plain file until the test removes it.
    const QString blocked = path(u"blocked"_qs);
    {
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked + u"/settings"_qs);
    QStringList told;
    keepUnwrittenSettings([&](const QString& file) { told << file; });
    const struct StopKeeping {
        ~StopKeeping() { stopKeepingUnwrittenSettings(); }
    } stopKeeping;

    EXPECT_NO_THROW(
        WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"server"_qs, u"films.example.net:5000"_qs, rtString));
    EXPECT_NO_THROW(WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"wsMaximized"_qs, 1, rtDWord));
    EXPECT_NO_THROW(WriteRegValue(HKEY_CURRENT_USER, kFoldersPanelKey, u"Toolbars"_qs,
                                  QByteArray("\x01\x02", 2), rtBinary));
    EXPECT_NO_THROW(Settings::AskDeleteFilm.set(1));
    EXPECT_NO_THROW(Settings::AskDeleteFilm.remove());
    EXPECT_EQ(told, QStringList{settingsFile()});
    EXPECT_TRUE(unwrittenSettingsKept());
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));
    // The program reads what it could not write.
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, u"server"_qs).toText(),
              u"films.example.net:5000"_qs);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, u"wsMaximized"_qs).toInt(), 1);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kFoldersPanelKey, u"Toolbars"_qs).toBytes(),
              QByteArray("\x01\x02", 2));
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, u"wsMaximized"_qs));
    EXPECT_FALSE(Settings::AskDeleteFilm.exists());
    // Unsupported types still raise: that is the caller's fault, not the disk's.
    EXPECT_THROW(WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"Fresh"_qs, u"x"_qs, 9), SettingsError);

    // Room again: the next write takes everything kept along.
    ASSERT_TRUE(QFile::remove(blocked));
    EXPECT_NO_THROW(WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"LastFile"_qs, u"/x.cgdb"_qs, rtString));
    EXPECT_FALSE(unwrittenSettingsKept());
    QSettings written(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(written.status(), QSettings::NoError);
    EXPECT_EQ(written.value(u"server"_qs).toString(), u"films.example.net:5000"_qs);
    EXPECT_EQ(written.value(u"wsMaximized"_qs).toInt(), 1);
    EXPECT_EQ(written.value(u"LastFile"_qs).toString(), u"/x.cgdb"_qs);
    EXPECT_EQ(written.value(u"FoldersPanel/Toolbars"_qs).toByteArray(), QByteArray("\x01\x02", 2));
    EXPECT_FALSE(written.contains(u"AskDeleteFilm"_qs));
    EXPECT_EQ(told.size(), 1);
}
