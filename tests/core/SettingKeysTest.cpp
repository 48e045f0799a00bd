#include "core/SettingKeys.h"
#include "core/CatalogueError.h"
#include "core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

class SettingKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        useFolder(u"settings"_qs);
    }

    // Points the settings at a folder of its own in the temporary folder.
    void useFolder(const QString& name)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(name));
    }

    QTemporaryDir m_dir;
};

QString settingsFile()
{
    return QSettings(u"Tallowmere"_qs, u"Reelbook"_qs).fileName();
}

QByteArray fileBytes()
{
    QFile f(settingsFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    QFile f(settingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every value as a reader of the settings gets it back: its type and its text.
std::map<QString, std::pair<int, QString>> storedValues()
{
    std::map<QString, std::pair<int, QString>> values;
    QSettings settings(u"Tallowmere"_qs, u"Reelbook"_qs);
    for (const QString& key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        values[key] = {value.typeId(), value.typeId() == QMetaType::QByteArray
                                           ? QString::fromLatin1(value.toByteArray().toHex())
                                           : value.toString()};
    }
    return values;
}

const QByteArray kBinary("\x00\x01\xff(x)", 6);

} // namespace

// Each case writes one value the way the program wrote it before (the store call with its type
// code) and then the typed way; the two settings files must be the same to the byte, and read
// back with the same types. The file's line is pinned too, so that both cannot drift together.
TEST_F(SettingKeysTest, TypedWritesLeaveTheFileAsTheStoreCallsDid)
{
    const struct {
        const char* what;
        std::function<void()> before;
        std::function<void()> typed;
        QByteArray file;
    } cases[] = {
        {"column position (hidden)",
         [] { WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"ColumnPos3"_qs, -1, rtDWord); },
         [] { Settings::ColumnPos[3].set(-1); }, "[General]\nColumnPos3=-1\n"},
        {"friends' column position",
         [] { WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"G2ColumnPos13"_qs, 12, rtDWord); },
         [] { Settings::G2ColumnPos[13].set(12); }, "[General]\nG2ColumnPos13=12\n"},
        {"column widths of both views and grids",
         [] {
             WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"LongColumnWidth0"_qs, 25, rtDWord);
             WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"ShortColumnWidth15"_qs, 100, rtDWord);
             WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"G2LongColumnWidth1"_qs, 159, rtDWord);
             WriteRegValue(HKEY_CURRENT_USER, kProgramKey, u"G2ShortColumnWidth10"_qs, 57, rtDWord);
         },
         [] {
             Settings::LongColumnWidth[0].set(25);
             Settings::ShortColumnWidth[15].set(100);
             Settings::G2LongColumnWidth[1].set(159);
             Settings::G2ShortColumnWidth[10].set(57);
         },
         "[General]\nG2LongColumnWidth1=159\nG2ShortColumnWidth10=57\nLongColumnWidth0=25\n"
         "ShortColumnWidth15=100\n"},
        {"captions hidden",
         [] { WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::HideCaptions, 1, rtDWord); },
         [] { Settings::HideCaptions.set(true); }, "[General]\nHideCaptions=1\n"},
        {"captions shown",
         [] { WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::HideCaptions, 0, rtDWord); },
         [] { Settings::HideCaptions.set(false); }, "[General]\nHideCaptions=0\n"},
        {"server address",
         [] {
             WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::server, u"films.example.net:5000"_qs,
                           rtString);
         },
         [] { Settings::server.set(u"films.example.net:5000"_qs); },
         "[General]\nserver=films.example.net:5000\n"},
        {"last notice",
         [] { WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::LastMessageId, 7, rtDWord); },
         [] { Settings::LastMessageId.set(7); }, "[General]\nLastMessageId=7\n"},
        {"pinned certificate",
         [] {
             WriteRegValue(HKEY_CURRENT_USER, kServerCertificatesKey, u"films.example.net:5000"_qs,
                           u"AB:CD:EF"_qs, rtString);
         },
         [] { Settings::ServerCertificates.at(u"films.example.net:5000"_qs).set(u"AB:CD:EF"_qs); },
         "[ServerCertificates]\nfilms.example.net%3A5000=AB:CD:EF\n"},
        {"text the file must quote or escape",
         [] {
             WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::LastFile,
                           u"@/home/u/Фильмы, 2024.cgdb"_qs, rtString);
         },
         [] { Settings::LastFile.set(u"@/home/u/Фильмы, 2024.cgdb"_qs); },
         "[General]\nLastFile=\"@@/home/u/Фильмы, 2024.cgdb\"\n"},
        {"panel layout in its group",
         [] { WriteRegValue(HKEY_CURRENT_USER, kFoldersPanelKey, SettingKeys::Toolbars, kBinary, rtBinary); },
         [] { Settings::Toolbars.set(kBinary); }, "[FoldersPanel]\nToolbars=@ByteArray(\\0\\x1\\xff(x))\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        useFolder(u"before%1"_qs.arg(n));
        c.before();
        const QByteArray before = fileBytes();
        const auto beforeValues = storedValues();
        useFolder(u"typed%1"_qs.arg(n));
        c.typed();
        EXPECT_EQ(fileBytes(), before);
        EXPECT_EQ(storedValues(), beforeValues);
        EXPECT_EQ(before, c.file);
    }
}

// A settings file as the program has always written it reads through the typed settings as the
// store calls they replace read it.
TEST_F(SettingKeysTest, TypedReadsTakeTheFileAsTheStoreCallsDid)
{
    writeFile("[General]\nHideCaptions=1\nColumnPos3=-1\nColumnPos4=\"1, 2\"\nColumnPos5=1, 2\n"
              "G2LongColumnWidth2=wide\nLastMessageId=7\nserver=films.example.net:5000\nLastFile=42\n"
              "[FoldersPanel]\nToolbars=@ByteArray(\\0\\x1\\xff(x))\nOwnMoviesPanels=plain\n"
              "[ServerCertificates]\nfilms.example.net%3A5000=AB:CD:EF\nother%3A1=@ByteArray(AB)\n");

    EXPECT_TRUE(Settings::HideCaptions.get());
    EXPECT_EQ(Settings::HideCaptions.get(), storedInteger(SettingKeys::HideCaptions).value_or(0) != 0);

    // The column layout takes only a whole number, and nothing else for one.
    const struct {
        const SettingFamily<int>& family;
        int column;
        QString name;
        std::optional<int> value;
    } columns[] = {
        {Settings::ColumnPos, 3, u"ColumnPos3"_qs, -1},
        {Settings::ColumnPos, 4, u"ColumnPos4"_qs, std::nullopt},
        {Settings::ColumnPos, 5, u"ColumnPos5"_qs, std::nullopt},
        {Settings::ColumnPos, 6, u"ColumnPos6"_qs, std::nullopt},
        {Settings::G2LongColumnWidth, 2, u"G2LongColumnWidth2"_qs, std::nullopt},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(c.family[c.column].name(), c.name);
        EXPECT_EQ(c.family[c.column].stored(), c.value);
        EXPECT_EQ(c.family[c.column].stored(), storedInteger(c.name));
    }

    EXPECT_EQ(Settings::LastMessageId.get(), 7);
    EXPECT_EQ(Settings::LastMessageId.get(),
              ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::LastMessageId).toInt());
    EXPECT_EQ(Settings::server.get(), u"films.example.net:5000"_qs);

    // A text setting takes texts only, binary one bytes only.
    EXPECT_EQ(Settings::Toolbars.get(), kBinary);
    EXPECT_EQ(Settings::OwnMoviesPanels.stored(), std::nullopt);
    EXPECT_EQ(Settings::ServerCertificates.at(u"films.example.net:5000"_qs).get(), u"AB:CD:EF"_qs);
    EXPECT_EQ(Settings::ServerCertificates.at(u"other:1"_qs).stored(), std::nullopt);
    // The groups are apart: the same name elsewhere is another value.
    EXPECT_FALSE(Setting<QByteArray>(kProgramKey, SettingKeys::Toolbars).exists());
}

TEST_F(SettingKeysTest, MissingValuesReadAsTheirDefaults)
{
    EXPECT_FALSE(Settings::HideCaptions.get());
    EXPECT_EQ(Settings::LastMessageId.get(), 0);
    EXPECT_EQ(Settings::server.get(), SettingDefaults::ServerAddress);
    EXPECT_EQ(Settings::ColumnPos[0].stored(), std::nullopt);
    EXPECT_EQ(Settings::ServerCertificates.at(u"films.example.net:5000"_qs).get(), QString());
    EXPECT_EQ(Settings::Toolbars.get(), QByteArray());
    EXPECT_EQ(databasePassword(), SettingDefaults::DatabasePassword);

    // An empty password is no password.
    Settings::DatabasePassword.set(QString());
    EXPECT_EQ(databasePassword(), SettingDefaults::DatabasePassword);
    Settings::DatabasePassword.set(u"other"_qs);
    EXPECT_EQ(databasePassword(), u"other"_qs);

    Settings::LastMessageId.set(0);
    EXPECT_TRUE(Settings::LastMessageId.exists());
    Settings::LastMessageId.remove();
    EXPECT_FALSE(Settings::LastMessageId.exists());
    EXPECT_EQ(fileBytes().count("LastMessageId"), 0);
}

TEST_F(SettingKeysTest, AWriteThatCannotBeDoneRaises)
{
    // The settings folder's place is taken by a plain file.
    const QString blocked = m_dir.filePath(u"blocked"_qs);
    {
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked + u"/settings"_qs);
    EXPECT_THROW(Settings::LastMessageId.set(6), SettingsError);
    EXPECT_THROW(Settings::ServerCertificates.at(u"a:1"_qs).set(u"AB"_qs), SettingsError);
    EXPECT_EQ(Settings::LastMessageId.get(), 0);
}
