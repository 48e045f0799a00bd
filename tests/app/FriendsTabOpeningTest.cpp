#include "MainWindowFixture.h"
#include "app/TMainForm.h"
#include "store/StoredVariables.h"
#include "ui/FriendsTab.h"

#include <QApplication>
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
    EXPECT_EQ(tab.ListViewFriends->count(), 1);

    form.layout().PageControl1->setCurrentIndex(1);
    EXPECT_TRUE(tab.Panel1->isVisible());
    EXPECT_FALSE(tab.TBXDockableFriendList->isVisible());

    execSql(u"insert into FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) values (5, 'friend', 2)"_qs);
    SetVar(u"UseInternet"_qs, u"1"_qs);
    const QString file = catalogue().currentFile;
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
    QTimer::singleShot(0, &form, [&] {
        (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; });
        if (QWidget* wizard = QApplication::activeModalWidget()) {
            opened = QString::fromLatin1(wizard->metaObject()->className());
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : wizard,
                            Qt::Key_Escape);
        }
    });
    QTest::mouseClick(tab.BitBtn3, Qt::LeftButton);
    EXPECT_EQ(opened, u"TRegistrationWizard"_qs);
    EXPECT_EQ(GetVar(u"UseInternet"_qs), QString());
    EXPECT_TRUE(tab.Panel1->isVisible());
}
