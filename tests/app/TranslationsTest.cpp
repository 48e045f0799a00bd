#include "app/Translations.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

QString buttonText(QMessageBox::StandardButton which)
{
    // A new box for each call picks up the texts installed at that moment; it is never shown.
    QMessageBox box(QMessageBox::Question, u"t"_qs, u"x"_qs, which);
    // The mnemonic marker goes, so "&Yes" compares equal to "Yes".
    return box.button(which)->text().remove(QLatin1Char('&'));
}

} // namespace

TEST(TranslationsTest, QtTextsFollowTheLanguageAndSwitchBack)
{
    QtTranslations texts;
    ASSERT_TRUE(texts.load(QLocale(QLocale::Russian, QLocale::Russia)))
        << QtTranslations::folder().toStdString();
    EXPECT_EQ(buttonText(QMessageBox::Yes), u"Да"_qs);
    EXPECT_EQ(buttonText(QMessageBox::No), u"Нет"_qs);
    EXPECT_EQ(buttonText(QMessageBox::Cancel), u"Отмена"_qs);

    // A later switch replaces the language rather than stacking a second one under it.
    texts.load(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(buttonText(QMessageBox::Yes), u"Yes"_qs);
    EXPECT_EQ(buttonText(QMessageBox::Cancel), u"Cancel"_qs);

    ASSERT_TRUE(texts.load(QLocale(QLocale::Russian, QLocale::Russia)));
    EXPECT_EQ(buttonText(QMessageBox::No), u"Нет"_qs);
}

TEST(TranslationsTest, ALanguageQtHasNoTextsForLeavesItsEnglish)
{
    {
        QtTranslations texts;
        ASSERT_TRUE(texts.load(QLocale(QLocale::Russian, QLocale::Russia)));
        // The failed load still drops the Russian texts, so Cancel reads "Cancel", not "Отмена".
        EXPECT_FALSE(texts.load(QLocale::c()));
        EXPECT_EQ(buttonText(QMessageBox::Cancel), u"Cancel"_qs);
        // Russian is loaded again so that the destructor has texts to remove.
        ASSERT_TRUE(texts.load(QLocale(QLocale::Russian, QLocale::Russia)));
    }
    // Gone with its owner.
    EXPECT_EQ(buttonText(QMessageBox::Cancel), u"Cancel"_qs);
}
