#include "core/CodeTables.h"
#include "core/LocaleInfo.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "tests/support/RecordingPresenter.h"

#include <gtest/gtest.h>

TEST(CodeTablesTest, IndexOfTextIsExact)
{
    const QStringList& types = codeTable(CodeTableId::FilmType);
    EXPECT_EQ(IndexOfText(types, u"VHS"_qs), 3);
    EXPECT_EQ(IndexOfText(types, u"vhs"_qs), 0);
    EXPECT_EQ(IndexOfText(types, u"VHS "_qs), 0);
    EXPECT_EQ(IndexOfText(codeTable(CodeTableId::Quality), u"Съемка ручной камерой"_qs), 4);
    EXPECT_EQ(codeTable(CodeTableId::Seen).value(0), u"Просмотрен"_qs);
    EXPECT_EQ(codeTable(CodeTableId::AccessRight).size(), 3);
    EXPECT_EQ(codeTable(CodeTableId::Marker).size(), 3);
}

TEST(CodeTablesTest, ReplacingKeepsTheCount)
{
    setCodeTableEntry(CodeTableId::Marker, 1, u"Lost"_qs);
    setCodeTableEntry(CodeTableId::Marker, 7, u"ignored"_qs);
    EXPECT_EQ(codeTable(CodeTableId::Marker),
              (QStringList{u"Нет маркера"_qs, u"Lost"_qs, u"Для продажи"_qs}));
    resetCodeTables();
    EXPECT_EQ(codeTable(CodeTableId::Marker).value(1), u"Потерян"_qs);
}

TEST(ReplaceableTextsTest, BuiltInFormsAsQuoted)
{
    resetTexts();
    EXPECT_EQ(formatTxt(TextId::ErrOpenBase, u"boom"_qs),
              u"Ошибка открытия базы данных. Сообщение сервера: \r\r\"boom\""_qs);
    EXPECT_EQ(formatTxt(TextId::ErrAddFolder, u"1"_qs), u"Ошибка добавления папки \"1\""_qs);
    EXPECT_EQ(formatText(Txt(TextId::TxtFriendRequest), {u"123"_qs, u"Nick"_qs}),
              u"Поступил запрос на добавление нового пользователя в список "
              u"друзей.\n\rID:\"123\"\n\rНик:\"Nick\"\n\r"
              u"Добавить в список друзей?"_qs);
    EXPECT_EQ(txtByName(u"errcreatebase"), TextId::ErrCreateBase);
    EXPECT_FALSE(txtByName(u"NoSuchText").has_value());
}

TEST(ReplaceableTextsTest, FormatLeavesPercentSignsOfArgumentsAlone)
{
    EXPECT_EQ(formatText(u"a %s b %s %% c"_qs, {u"50% %s"_qs}), u"a 50% %s b %s % c"_qs);
}

TEST(MessageDialogsTest, LineBreakCodesIgnoreCaseOthersStay)
{
    RecordingPresenter presenter;
    ShowMsg(u"one#13#10two #13#10 #12 #1 x#13"_qs, DialogType::Information, mbOK);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text, u"one\r\ntwo \r\n #12 #1 x\r"_qs);
    EXPECT_EQ(expandLineBreaks(u"#10"_qs), u"\n"_qs);
}

TEST(MessageDialogsTest, CheckBoxStateComesBackWithTheAnswer)
{
    RecordingPresenter presenter;
    presenter.answerNext(mrNo, false);
    MessageAnswer answer = ShowMsgWithCheck(u"Delete?"_qs, QString(), u"Don't show me again"_qs,
                                            DialogType::Information, mbYes | mbNo);
    EXPECT_EQ(answer.result, mrNo);
    EXPECT_FALSE(answer.checked);
    presenter.answerNext(mrYes, true);
    answer = ShowMsgWithCheck(u"Delete?"_qs, u"Title"_qs, u"Don't show me again"_qs, DialogType::Information,
                              mbYes | mbNo);
    EXPECT_EQ(answer.result, mrYes);
    EXPECT_TRUE(answer.checked);
    EXPECT_EQ(presenter.shown()[1].title, u"Title"_qs);
    presenter.answerNext(mrYes, true);
    EXPECT_FALSE(ShowMsgWithCheck(u"x"_qs, {}, {}, DialogType::Information, mbYes | mbNo).checked);
}

TEST(LocaleInfoTest, WindowsLanguageIdentifiers)
{
    EXPECT_EQ(localeText(LocaleItem::LanguageId, u"ru_RU"_qs), u"0419"_qs);
    EXPECT_EQ(localeText(LocaleItem::LanguageId, u"en_US"_qs), u"0409"_qs);
    EXPECT_EQ(localeText(LocaleItem::LanguageId, u"de_DE"_qs), u"0407"_qs);
}
