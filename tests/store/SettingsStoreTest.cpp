#include "SettingsStore.h"
#include "CatalogueError.h"
#include "CatalogueFixture.h"
#include "SettingKeys.h"

#include <QSettings>

class SettingsStoreTest : public CatalogueFixture {};

TEST_F(SettingsStoreTest, MissingValueReadsAsIntegerZero)
{
    const SettingValue v = ReadRegValue(HKEY_CURRENT_USER, kProgramKey, u"server"_qs);
    EXPECT_FALSE(v.isText());
    EXPECT_EQ(v.toInt(), 0);
    EXPECT_EQ(v.toText(), u"0"_qs);
    // A missing value and a stored 0 read alike, so this is the call that tells them apart.
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, u"server"_qs));
}

TEST_F(SettingsStoreTest, ValuesRoundTripByType)
{
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"LastFile"_qs, u"/home/u/Фильмы.cgdb"_qs, rtString);
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"wsMaximized"_qs, 1, rtDWord);
    // A negative number must come back as -1, not as its unsigned 32-bit counterpart 4294967295.
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"ColumnPos3"_qs, -1, rtDWord);
    // The length is passed because the first byte is zero, which would otherwise end the text at
    // once and leave an empty array.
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
    // rtKeep takes the type from the value already stored, so it cannot work on a new name; 9 is
    // no known type. Neither attempt may leave a value behind.
    EXPECT_THROW(WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"Fresh"_qs, u"x"_qs, rtKeep), SettingsError);
    EXPECT_THROW(WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"Fresh"_qs, u"x"_qs, 9), SettingsError);
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, u"Fresh"_qs));
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"Fresh"_qs, u"a"_qs, rtString);
    // Now that a text is stored, the same call finds its type and succeeds.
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
    // The setting is looked up on each call, so a change counts from the next call on.
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::DatabasePassword, u"other"_qs, rtString);
    EXPECT_EQ(databasePassword(), u"other"_qs);
}
