#include "lang/LanguageList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The path leads to no real file, which is enough because the choice goes by file name and
// identifier.
TLangFile record(const char* name, int id)
{
    TLangFile r;
    r.fileName = QString::fromLatin1(name);
    r.path = u"/nowhere/"_qs + r.fileName;
    r.languageName = r.fileName;
    r.languageId = id;
    return r;
}

void write(const QString& path, const QByteArray& text)
{
    // The parent folders are made first, because opening a file for writing does not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

} // namespace

TEST(StartLanguageTest, StoredChoiceThenLocaleThenUsEnglishThenFirst)
{
    const QList<TLangFile> two{record("English.ini", 1033), record("Russian.ini", 1049)};
    const QList<TLangFile> noEnglish{record("Russian.ini", 1049), record("French.ini", 1036)};
    // Two entries share 1033 to show which one counts. For locale 1031 the walk passes a.ini and
    // then c.ini, and the later one gives index 2. For locale 1049 it ends at b.ini, which gives
    // index 1.
    const QList<TLangFile> three{record("a.ini", 1033), record("b.ini", 1049), record("c.ini", 1033)};
    const struct {
        const char* what;
        QList<TLangFile> list;
        const char* stored;
        uint32_t locale;
        int expected;
    } cases[] = {
        {"Russian locale", two, "0", 1049, 1},
        {"German locale falls back to 1033", two, "", 1031, 0},
        {"US English locale", two, "", 1033, 0},
        {"no 1033 file: the first", noEnglish, "", 1031, 0},
        {"a locale without an identifier", two, "", 0, 0},
        {"stored in other letter case", two, "rUSSIAN.INI", 1033, 1},
        {"stored wins over the locale", two, "English.ini", 1049, 0},
        {"stored file gone: the locale rule", two, "German.ini", 1049, 1},
        {"the last 1033 file before no match", three, "", 1031, 2},
        {"the locale's file stops the walk", three, "", 1049, 1},
        {"nothing to choose", {}, "English.ini", 1033, -1},
    };
    // The text in what is printed on failure, so the failing row can be told from the others.
    for (const auto& c : cases)
        EXPECT_EQ(ChooseStartLanguage(c.list, QString::fromLatin1(c.stored), c.locale), c.expected) << c.what;
}

TEST(StartLanguageTest, LocaleIdentifiersKeepTheWindowsNumbering)
{
    EXPECT_EQ(localeNameOfLanguageId(1049), u"ru_RU"_qs);
    EXPECT_EQ(localeNameOfLanguageId(1031), u"de_DE"_qs);
    EXPECT_EQ(localeNameOfLanguageId(1033), u"en_US"_qs);
    EXPECT_EQ(localeNameOfLanguageId(0), QString());
}

TEST(StartLanguageTest, TheListHoldsTheFilesThatNameTheirLanguage)
{
    QTemporaryDir dir;
    const QString beside = dir.filePath(u"program/Languages"_qs);
    const QString installed = dir.filePath(u"share/reelbook/Languages"_qs);
    // Each file stands for one rule. An empty language name or no [Language] section keeps a file
    // out, and so does another extension. A folder named like a language file is not entered,
    // while a hidden file with its extension in capitals is taken.
    write(beside + u"/Russian.ini"_qs, "[Language]\nLanguage=Русский\nLangId=1049\n");
    write(beside + u"/empty.ini"_qs, "[Language]\nLanguage=\nLangId=1033\n");
    write(beside + u"/nolanguage.ini"_qs, "[Menu]\n1=File\n");
    write(beside + u"/notes.txt"_qs, "[Language]\nLanguage=Notes\n");
    write(beside + u"/.Hidden.INI"_qs, "[language]\nlanguage=Hidden\nlangid=1031\n");
    write(beside + u"/Sub.ini/inner.ini"_qs, "[Language]\nLanguage=Inner\n");
    write(installed + u"/English.ini"_qs, "[Language]\nLanguage=English\nLangId=1033\n");
    // Differs from Russian.ini in letter case alone and counts as the same name, so it gives way
    // to the one found first.
    write(installed + u"/russian.INI"_qs, "[Language]\nLanguage=Installed Russian\nLangId=1049\n");
    // An identifier that is not a number becomes 0, and the language is still listed.
    write(installed + u"/German.ini"_qs, "[Language]\nLanguage=Deutsch\nLangId=not a number\n");

    QStringList logged;
    // The order of the folders decides which of two equal names is kept. The last folder does not
    // exist, which is neither an error nor worth a line in the log.
    const QList<TLangFile> list = LoadLanguageList({beside, installed, dir.filePath(u"missing"_qs)},
                                                   [&](const QString& line) { logged << line; });
    QStringList names;
    for (const TLangFile& r : list)
        names << r.fileName + u'=' + r.languageName + u'/' + QString::number(r.languageId);
    // The result is ordered by file name across both folders, not folder by folder, so the
    // installed files stand between those from beside the program.
    EXPECT_EQ(names, (QStringList{u".Hidden.INI=Hidden/1031"_qs, u"English.ini=English/1033"_qs,
                                  u"German.ini=Deutsch/0"_qs, u"Russian.ini=Русский/1049"_qs}));
    ASSERT_EQ(list.size(), 4);
    // A name in both folders comes from beside the program.
    EXPECT_EQ(list[3].path, beside + u"/Russian.ini"_qs);
    EXPECT_EQ(list[1].path, installed + u"/English.ini"_qs);
    EXPECT_TRUE(logged.isEmpty());

    EXPECT_TRUE(LoadLanguageList({dir.filePath(u"missing"_qs)}).isEmpty());
}

TEST(StartLanguageTest, EnglishIniAloneStandsForUsEnglish)
{
    const QList<TLangFile> withEnglish{record("Custom.ini", 1033), record("English.ini", 1033),
                                       record("Russian.ini", 1049), record("Zz.ini", 1033)};
    const QList<TLangFile> withoutEnglish{record("Custom.ini", 1033), record("Other.ini", 1033),
                                          record("Russian.ini", 1049)};
    const QList<TLangFile> englishOfAnotherId{record("Custom.ini", 1033), record("English.ini", 2057)};
    const struct {
        const char* what;
        QList<TLangFile> list;
        const char* stored;
        uint32_t locale;
        int expected;
    } cases[] = {
        {"stored file unusable, German locale", withEnglish, "Gone.ini", 1031, 1},
        {"stored file unusable, US English locale", withEnglish, "Gone.ini", 1033, 1},
        {"nothing stored, no locale", withEnglish, "", 0, 1},
        {"stored file unusable, Russian locale", withEnglish, "Gone.ini", 1049, 2},
        {"a stored file that claims 1033 is still taken", withEnglish, "zz.INI", 1031, 3},
        {"no English.ini: the last 1033 file", withoutEnglish, "Gone.ini", 1031, 1},
        {"no English.ini: the first 1033 file for its locale", withoutEnglish, "", 1033, 0},
        {"an English.ini of another id stands for nothing", englishOfAnotherId, "", 1031, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseStartLanguage(c.list, QString::fromLatin1(c.stored), c.locale), c.expected) << c.what;
}

TEST(StartLanguageTest, TheListIsMadeFromTheFilesFirstLinesAndLogsNothing)
{
    QTemporaryDir dir;
    QByteArray flood = "[Language]\nLanguage=Flood\nLangId=1033\n[const]\n";
    for (int i = 0; i < 100000; ++i)
        flood += "1=x\n";
    write(dir.filePath(u"Flood.ini"_qs), flood);
    write(dir.filePath(u"Late.ini"_qs), QByteArray(200, '\n') + "[Language]\nLanguage=Late\n");
    write(dir.filePath(u"English.ini"_qs), "[Language]\nLanguage=English\nLangId=1033\n");

    QStringList logged;
    const QList<TLangFile> list =
        LoadLanguageList({dir.path()}, [&](const QString& line) { logged << line; });
    QStringList names;
    for (const TLangFile& r : list)
        names << r.fileName + u'=' + r.languageName + u'/' + QString::number(r.languageId);
    EXPECT_EQ(names, (QStringList{u"English.ini=English/1033"_qs, u"Flood.ini=Flood/1033"_qs}));
    EXPECT_TRUE(logged.isEmpty()) << logged.size();
    // The file that claims 1033 as well does not displace the English one.
    EXPECT_EQ(ChooseStartLanguage(list, u"Late.ini"_qs, 1031), 0);
}
