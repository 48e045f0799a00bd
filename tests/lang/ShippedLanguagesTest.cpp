#include "core/CodeTables.h"
#include "core/ReplaceableTexts.h"
#include "lang/Language.h"
#include "lang/LanguageFile.h"
#include "lang/LanguageList.h"
#include "lang/SharedTexts.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

const QString kFolder = QStringLiteral(REELBOOK_LANGUAGES_DIR);

bool hasCyrillic(const QString& text)
{
    // Static, so that the expression is compiled once and not for each of the many texts checked.
    static const QRegularExpression cyrillic(u"\\p{Cyrillic}"_qs);
    return text.contains(cyrillic);
}

// Every key of every section the windows read.
std::map<QString, QStringList> expectedKeys()
{
    const auto range = [](int from, int to) {
        QStringList keys;
        for (int k = from; k <= to; ++k)
            keys << QString::number(k);
        return keys;
    };
    return {
        {u"language"_qs, {u"language"_qs, u"langid"_qs}},
        {u"folders"_qs, range(1, 3)},
        {u"searchpanel"_qs, range(1, 4)},
        {u"menu"_qs, range(1, 8) + QStringList{u"11"_qs, u"111"_qs, u"12"_qs, u"122"_qs, u"13"_qs, u"133"_qs,
                                               u"14"_qs, u"144"_qs}},
        {u"const"_qs, QStringList{u"1"_qs, u"2"_qs} + range(31, 34) + range(41, 45) + range(51, 53) +
                          range(61, 63) + range(71, 72) + range(81, 88)},
        {u"bd"_qs, range(1, 8)},
        {u"friendslist"_qs, range(1, 6)},
        {u"headers"_qs, range(0, 14) + range(16, 21)},
        {u"regwelcome"_qs, range(1, 5)},
        {u"other"_qs, range(1, 5)},
        {u"addmovies"_qs, range(1, 13)},
        {u"registrationwizard"_qs, range(0, 12) + range(21, 27) + range(31, 35) + range(41, 43)},
        {u"details"_qs, range(1, 5)},
    };
}

class ShippedLanguagesTest : public ::testing::Test {
protected:
    void TearDown() override { applySharedTexts(Language()); }
};

} // namespace

TEST_F(ShippedLanguagesTest, BothFilesAreListedWithTheirIdentifiers)
{
    // The list comes in the order of the file names, which the checks by index rely on.
    const QList<TLangFile> list = LoadLanguageList({kFolder});
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].fileName, u"English.ini"_qs);
    EXPECT_EQ(list[0].languageId, 1033);
    EXPECT_EQ(list[1].fileName, u"Russian.ini"_qs);
    EXPECT_EQ(list[1].languageName, u"Русский"_qs);
    EXPECT_EQ(list[1].languageId, 1049);
}

TEST_F(ShippedLanguagesTest, EachFileTranslatesEveryKey)
{
    for (const char* name : {"English.ini", "Russian.ini"}) {
        const LanguageFile file = LanguageFile::read(kFolder + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.readable()) << name;
        EXPECT_TRUE(file.problems().isEmpty()) << file.problems().join(u'\n').toStdString();
        for (const auto& [section, keys] : expectedKeys()) {
            QStringList have = file.keys(section);
            // Both lists are sorted as strings, so "10" comes before "2" in each and the order in
            // the file does not matter. Comparing them whole reports a surplus key as well as an
            // absent one.
            have.sort();
            QStringList want = keys;
            want.sort();
            EXPECT_EQ(have, want) << name << " [" << section.toStdString() << "]";
            for (const QString& key : keys) {
                // Only the row-number column's header is an image without a text.
                if (section != u"headers"_qs || key != u"0"_qs) {
                    EXPECT_FALSE(file.value(section, key).isEmpty())
                        << name << " " << section.toStdString() << " " << key.toStdString();
                }
            }
        }
        // The program's other texts, each by a name the table knows.
        for (const QString& key : file.keys(u"Texts"))
            EXPECT_TRUE(txtByName(key).has_value()) << name << " " << key.toStdString();
    }
}

TEST_F(ShippedLanguagesTest, EnglishLeavesNoRussianTextAndRussianNoEnglishOne)
{
    const auto check = [](const char* name, bool russian) {
        // Each call replaces the shared texts completely, so the second language needs no reset
        // after the first.
        applySharedTexts(Language(LanguageFile::read(kFolder + u'/' + QLatin1String(name))));
        for (int i = 0; i < static_cast<int>(TextId::Count); ++i) {
            const QString text = Txt(static_cast<TextId>(i));
            EXPECT_FALSE(text.isEmpty()) << name << " " << txtName(static_cast<TextId>(i));
            // Works in both directions: an English text may have no Cyrillic letter, and a Russian
            // one must have at least one but may contain Latin letters too.
            EXPECT_EQ(hasCyrillic(text), russian) << name << " " << txtName(static_cast<TextId>(i));
        }
        // Names of media and formats are the same in both languages.
        const QStringList sameInBoth{u"DVD"_qs, u"CD"_qs, u"VHS"_qs, u"Video CD"_qs};
        for (CodeTableId table : {CodeTableId::FilmType, CodeTableId::Quality, CodeTableId::AccessRight,
                                  CodeTableId::Marker, CodeTableId::Seen}) {
            for (const QString& entry : codeTable(table)) {
                EXPECT_FALSE(entry.isEmpty()) << name;
                // These names have no Cyrillic letter in the Russian file either, so the check by
                // script can't be applied to them.
                if (!sameInBoth.contains(entry)) {
                    EXPECT_EQ(hasCyrillic(entry), russian) << name << " " << entry.toStdString();
                }
            }
        }
        // Many keys go straight to window controls and never reach Txt() or a code table, so the
        // values are checked once more as they stand in the file.
        const LanguageFile file = LanguageFile::read(kFolder + u'/' + QLatin1String(name));
        for (const QString& section : file.sections()) {
            for (const QString& key : file.keys(section)) {
                const QString value = file.value(section, key);
                // The [language] section is passed over because its identifier is a bare number,
                // such as 1049, without a Cyrillic letter even in the Russian file. Empty values
                // are passed over as well, since the header with key 0 may be empty.
                if (!value.isEmpty() && !sameInBoth.contains(value) && section != u"language"_qs) {
                    EXPECT_EQ(hasCyrillic(value), russian)
                        << name << " [" << section.toStdString() << "] " << key.toStdString();
                }
            }
        }
    };
    check("English.ini", false);
    check("Russian.ini", true);
}
