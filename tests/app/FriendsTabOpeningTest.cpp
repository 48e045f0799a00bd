#include "MainWindowFixture.h"
#include "app/TMainForm.h"
#include "lang/Language.h"
#include "store/StoredVariables.h"
#include "ui/FriendsTab.h"

#include <QApplication>
#include <QDate>
#include <QDockWidget>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

class FriendsTabOpeningTest : public MainWindowFixture {};

TEST_F(FriendsTabOpeningTest, OpeningListsTheFriendsAndShowsTheAccountPanelWithoutAnAccount)
{
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    FriendsTab& tab = form.friendsTab();
    // One entry is there even without friends, so a real friend first appears in row 1.
    EXPECT_EQ(tab.ListViewFriends->count(), 1);

    form.layout().PageControl1->setCurrentIndex(1);
    EXPECT_TRUE(tab.Panel1->isVisible());
    EXPECT_FALSE(tab.TBXDockableFriendList->isVisible());

    execSql(u"insert into FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) values (5, 'friend', 2)"_qs);
    SetVar(u"UseInternet"_qs, u"1"_qs);
    const QString file = catalogue().currentFile;
    // The row and the variable were written behind the window's back. Opening the same file again
    // makes the tab read them.
    ASSERT_TRUE(form.OpenBase(file));
    form.layout().PageControl1->setCurrentIndex(1);
    ASSERT_EQ(tab.ListViewFriends->count(), 2);
    EXPECT_EQ(tab.ListViewFriends->item(1)->text(), u"friend"_qs);
    EXPECT_FALSE(tab.Panel1->isVisible());
    EXPECT_TRUE(tab.TBXDockableFriendList->isVisible());
}

// The account panel's button opens the registration wizard; closing it stores no account.
TEST_F(FriendsTabOpeningTest, TheAccountButtonOpensTheRegistrationWizard)
{
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    form.show();
    form.layout().PageControl1->setCurrentIndex(1);
    FriendsTab& tab = form.friendsTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.BitBtn3->isVisible(); }));

    QString opened;
    // Queued before the click, because the click doesn't return while the modal wizard is open.
    // The callback runs inside the wizard's event loop, waits for it to become active and closes
    // it.
    QTimer::singleShot(0, &form, [&] {
        (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; });
        if (QWidget* wizard = QApplication::activeModalWidget()) {
            opened = QString::fromLatin1(wizard->metaObject()->className());
            // The key goes to the focused widget, as a real key press would, or to the wizard
            // itself if nothing has the focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : wizard,
                            Qt::Key_Escape);
        }
    });
    QTest::mouseClick(tab.BitBtn3, Qt::LeftButton);
    EXPECT_EQ(opened, u"TRegistrationWizard"_qs);
    EXPECT_EQ(GetVar(u"UseInternet"_qs), QString());
    EXPECT_TRUE(tab.Panel1->isVisible());
}

// The copy Save As opens goes on with the account; the original, opened again, shows the
// account panel and tells once, naming the copy and the day, that its account went there.
TEST_F(FriendsTabOpeningTest, AfterSaveAsTheOriginalOffersANewAccountAndTellsOnceWhereItWent)
{
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    form.show();
    FriendsTab& tab = form.friendsTab();
    SetVar(u"login"_qs, u"4711"_qs);
    SetVar(u"password"_qs, u"secret1"_qs);
    SetVar(u"UseInternet"_qs, u"1"_qs);
    const QString copy = m_dir.filePath(u"Documents/copy.cgdb"_qs);
    presenter.clear();
    form.FileSaveAsAccept(copy);
    EXPECT_TRUE(presenter.shown().isEmpty());
    ASSERT_EQ(catalogue().currentFile, copy);
    form.layout().PageControl1->setCurrentIndex(1);
    EXPECT_FALSE(tab.Panel1->isVisible());
    EXPECT_TRUE(tab.TBXDockableFriendList->isVisible());

    form.layout().PageControl1->setCurrentIndex(0);
    form.FileOpenAccept(defaultFile);
    ASSERT_EQ(catalogue().currentFile, defaultFile);
    ASSERT_EQ(presenter.shown().size(), 1);
    const MessageRequest& told = presenter.shown()[0];
    EXPECT_EQ(told.type, DialogType::Information);
    EXPECT_TRUE(told.text.contains(copy)) << told.text.toStdString();
    EXPECT_TRUE(
        told.text.contains(currentLanguage().locale().toString(QDate::currentDate(), QLocale::ShortFormat)))
        << told.text.toStdString();
    form.layout().PageControl1->setCurrentIndex(1);
    EXPECT_TRUE(tab.Panel1->isVisible());
    EXPECT_FALSE(tab.TBXDockableFriendList->isVisible());

    // Opened again, in this run or the next, it says nothing more.
    presenter.clear();
    form.FileOpenAccept(copy);
    form.FileOpenAccept(defaultFile);
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_TRUE(tab.Panel1->isVisible());
}
