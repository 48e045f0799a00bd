#include "FriendsTab.h"
#include "MainWindowFixture.h"
#include "StoredVariables.h"
#include "TMainForm.h"

#include <QDockWidget>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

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
