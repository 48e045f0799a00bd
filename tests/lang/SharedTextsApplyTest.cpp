#include "core/CodeTables.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "lang/Language.h"
#include "lang/LanguageFile.h"
#include "lang/SharedTexts.h"

#include <gtest/gtest.h>

class SharedTextsApplyTest : public ::testing::Test {
protected:
    void TearDown() override { applySharedTexts(Language()); }

    static Language language(const char* text) { return Language(LanguageFile::parse(QByteArray(text))); }
};

TEST_F(SharedTextsApplyTest, AFileWithoutBdEmptiesTheDatabaseTexts)
{
    applySharedTexts(language("[Language]\nLanguage=No database texts\n[Other]\n2=Delete them?\n"));
    for (TextId id :
         {TextId::ErrCreateBase, TextId::ErrOpenBase, TextId::ErrCopyBase, TextId::ErrAddFilm,
          TextId::ErrSendList, TextId::ErrUpdateFilm, TextId::ErrFolderProps, TextId::ErrAddFolder})
        EXPECT_EQ(Txt(id), QString()) << txtName(id);
    EXPECT_EQ(Txt(TextId::TxtDeleteItems), u"Delete them?"_qs);
    // Every key the file lacks is emptied, code tables included; their size stays.
    EXPECT_EQ(Txt(TextId::TxtDeleteFolder), QString());
    // Five empty entries and not an empty list: codes 0 to 4 stored with films must still find a
    // place in the table.
    EXPECT_EQ(codeTable(CodeTableId::Quality), QStringList(5));
    EXPECT_EQ(IndexOfText(codeTable(CodeTableId::Quality), u"DVD качество"_qs), 0);
    // Texts no section names keep their built-in ones.
    EXPECT_EQ(Txt(TextId::TxtPanelsMenu), defaultTxt(TextId::TxtPanelsMenu));
}

TEST_F(SharedTextsApplyTest, KeysSetTheirTextsAndCodeTableEntries)
{
    // Sections and keys match in any letter case. Keys 31 to 34 fill the four film types, so 34
    // sets the last entry and 35 lies outside and changes nothing. ErrCreateBase takes its text
    // from key 1 of [bd], so the line under [texts] has no effect on it.
    applySharedTexts(language("[CONST]\n31=Disc\n34=Tape\n35=beyond the table\n45=Handheld\n72=Not seen\n"
                              "86=Request from #13#10ID:\"%s\" nick \"%s\"\n"
                              "[bd]\n1=Cannot create: %s\n[registrationwizard]\n4=&Finish\n"
                              "[texts]\ntxtpanelsmenu=&Docks\nErrCreateBase=not through this section\n"));
    EXPECT_EQ(codeTable(CodeTableId::FilmType), (QStringList{u"Disc"_qs, {}, {}, u"Tape"_qs}));
    EXPECT_EQ(codeTable(CodeTableId::Quality).last(), u"Handheld"_qs);
    EXPECT_EQ(codeTable(CodeTableId::Seen), (QStringList{{}, u"Not seen"_qs}));
    EXPECT_EQ(formatTxt(TextId::ErrCreateBase, u"disk full"_qs), u"Cannot create: disk full"_qs);
    EXPECT_EQ(Txt(TextId::TxtWizardDone), u"&Finish"_qs);
    EXPECT_EQ(Txt(TextId::TxtPanelsMenu), u"&Docks"_qs);
    // The message dialog turns the file's line breaks into real ones.
    EXPECT_EQ(expandLineBreaks(formatText(Txt(TextId::TxtFriendRequest), {u"17"_qs, u"Nick"_qs})),
              u"Request from \r\nID:\"17\" nick \"Nick\""_qs);

    // Another language replaces every text; no file brings the built-in ones back.
    applySharedTexts(language("[Texts]\nTxtErrorCaption=Fehler\n"));
    EXPECT_EQ(Txt(TextId::TxtPanelsMenu), defaultTxt(TextId::TxtPanelsMenu));
    EXPECT_EQ(Txt(TextId::TxtErrorCaption), u"Fehler"_qs);
    // The new language has no [const] section, so "Disc" and "Tape" are gone and four empty
    // entries remain.
    EXPECT_EQ(codeTable(CodeTableId::FilmType), QStringList(4));
    applySharedTexts(Language());
    EXPECT_EQ(codeTable(CodeTableId::FilmType), (QStringList{u"DVD"_qs, u"CD"_qs, u"File"_qs, u"VHS"_qs}));
    EXPECT_EQ(Txt(TextId::ErrCreateBase), defaultTxt(TextId::ErrCreateBase));
    EXPECT_EQ(Txt(TextId::TxtErrorCaption), defaultTxt(TextId::TxtErrorCaption));
}
