#include "app/PanelMenu.h"
#include "MainWindowFixture.h"
#include "app/TMainForm.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueFile.h"
#include "store/StoredVariables.h"
#include "ui/FilmGrid.h"
#include "ui/FriendsTab.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Opens the menu from the menu bar and clicks its entry with the mouse, as a user does.
void pickFromMenuBar(QMenuBar* bar, QMenu* menu, const QString& entry)
{
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // The popup appears only as events are processed, hence the wait. A failed ASSERT here leaves
    // just this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == entry && !chosen) // both tabs have a "Search Panel": the first
            chosen = action;
    }
    ASSERT_NE(chosen, nullptr) << entry.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
}

void closeWithItsButton(QDockWidget* panel)
{
    // Qt gives the close button in a dock's title bar this object name. Clicking it takes the
    // user's path instead of calling close() on the panel.
    auto* button = panel->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class PanelMenuTest : public MainWindowFixture {};

TEST_F(PanelMenuTest, ClosedPanelsComeBackFromTheMenuAlsoAfterARestart)
{
    {
        TMainForm form(dispatcher);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QDockWidget* folders = form.layout().TBXDockableFolders;
        QDockWidget* search = form.layout().TBXDockableSearchPanel;
        closeWithItsButton(folders);
        closeWithItsButton(search);
        EXPECT_FALSE(folders->isVisible());
        EXPECT_FALSE(search->isVisible());
        form.close();
    }
    // The first form is destroyed at the end of the block above, before the catalogue is detached,
    // so the second form opens the same home as a new run would.
    DetachBase();

    TMainForm form(dispatcher);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QDockWidget* folders = form.layout().TBXDockableFolders;
    QDockWidget* search = form.layout().TBXDockableSearchPanel;
    ASSERT_FALSE(folders->isVisible()); // the saved layout keeps them closed
    ASSERT_FALSE(search->isVisible());

    QMenu* menu = form.panelMenu().menu();
    EXPECT_EQ(menu->title(), Txt(TextId::TxtPanelsMenu));
    // From the other tab too: showing a panel brings its tab up.
    form.layout().PageControl1->setCurrentIndex(1);
    pickFromMenuBar(form.menuBar(), menu, folders->windowTitle());
    EXPECT_EQ(form.layout().PageControl1->currentIndex(), 0);
    EXPECT_TRUE(folders->isVisible());
    EXPECT_FALSE(search->isVisible());
    pickFromMenuBar(form.menuBar(), menu, search->windowTitle());
    EXPECT_TRUE(search->isVisible());
    EXPECT_TRUE(folders->isVisible());
    // The entries follow the panels both ways.
    pickFromMenuBar(form.menuBar(), menu, folders->windowTitle());
    EXPECT_FALSE(folders->isVisible());
    // The dock's own action must be unchecked too, since it carries the check state of the panel.
    EXPECT_FALSE(folders->toggleViewAction()->isChecked());
    form.close();
}

TEST_F(PanelMenuTest, PanelsAddedLaterAreOfferedAndTheTitleIsReplaceable)
{
    TMainForm form(dispatcher);
    auto* later = new QDockWidget(u"Later Panel"_qs, form.layout().TabSheet2);
    later->setObjectName(u"FriendsListPanel"_qs);
    form.layout().TabSheet2->addDockWidget(Qt::LeftDockWidgetArea, later);
    form.panelMenu().refresh();
    QStringList entries;
    QStringList sections;
    for (QAction* action : form.panelMenu().menu()->actions())
        (action->isSeparator() ? sections : entries) << action->text();
    EXPECT_EQ(entries, (QStringList{u"Folders"_qs, u"Search Panel"_qs, u"Сведения о фильме"_qs,
                                    u"Friends List"_qs, u"Search Panel"_qs, u"Later Panel"_qs}));
    EXPECT_EQ(sections, (QStringList{u"Own Movies"_qs, u"Friends Movies"_qs}));

    setTxt(TextId::TxtPanelsMenu, u"Панели"_qs);
    form.panelMenu().applyTexts();
    EXPECT_EQ(form.panelMenu().menu()->title(), u"Панели"_qs);
}

TEST_F(PanelMenuTest, TheMenuWorksFromTheKeyboard)
{
    TMainForm form(dispatcher);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QDockWidget* folders = form.layout().TBXDockableFolders;
    QMenu* menu = form.panelMenu().menu();
    ASSERT_TRUE(folders->isVisible());
    form.layout().NextGrid1->cellArea()->parentWidget()->setFocus(); // the grid's view
    ASSERT_NE(QApplication::focusWidget(), nullptr);

    // The panel is visible at the start, so picking its entry hides it in round 0 and shows it
    // again in round 1.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // A bare Alt, pressed and released, opens nothing by itself and breaks nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt);
        if (QApplication::focusWidget() != nullptr)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
        // Key events need a receiver even when no widget has the focus after the Escape; the form
        // itself then takes them.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        QTest::keyClick(focus, Qt::Key_P, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
        // The first entry is the folders panel.
        if (!menu->activeAction())
            QTest::keyClick(menu, Qt::Key_Down);
        // Down is pressed only when no entry is active yet; on an already active first entry it
        // would move on to the second.
        ASSERT_NE(menu->activeAction(), nullptr);
        EXPECT_EQ(menu->activeAction()->text(), folders->windowTitle());
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
        EXPECT_EQ(folders->isVisible(), round == 1);
    }
}

TEST_F(PanelMenuTest, TicksShowEveryPanelAndAPanelOfTheOtherTabBringsItsTabUp)
{
    TMainForm form(dispatcher);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    SetVar(u"UseInternet"_qs, u"1"_qs);
    form.friendsTab().ShowAccountCreationControls(false);
    QTabWidget* tabs = form.layout().PageControl1;
    QDockWidget* folders = form.layout().TBXDockableFolders;
    QDockWidget* search = form.layout().TBXDockableSearchPanel;
    QDockWidget* details = form.layout().TBXDockableDetails;
    QDockWidget* friends = form.friendsTab().TBXDockableFriendList;
    QDockWidget* friendsSearch = form.friendsTab().TBXDockableSerchFriends;
    // A mix on both tabs: one panel closed on each.
    closeWithItsButton(search);
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return friendsSearch->isVisible(); }, 5000));
    closeWithItsButton(friendsSearch);
    tabs->setCurrentIndex(0);
    ASSERT_TRUE(friends->isVisibleTo(form.layout().TabSheet2));
    ASSERT_FALSE(friendsSearch->isVisibleTo(form.layout().TabSheet2));

    QMenu* menu = form.panelMenu().menu();
    const QList<QDockWidget*> panels{folders, search, details, friends, friendsSearch};
    const auto entries = [menu] {
        QList<QAction*> found;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                found << action;
        }
        return found;
    };
    QTest::mouseClick(form.menuBar(), Qt::LeftButton, {},
                      form.menuBar()->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
    const QList<QAction*> shown = entries();
    ASSERT_EQ(shown.size(), panels.size());
    for (qsizetype i = 0; i < panels.size(); ++i) {
        SCOPED_TRACE(panels[i]->objectName().toStdString());
        EXPECT_TRUE(shown[i]->isCheckable());
        EXPECT_EQ(shown[i]->isChecked(), !panels[i]->isHidden());
    }
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));

    // An open and a closed panel of the friends tab, chosen while the own movies tab is up.
    for (QDockWidget* panel : {friends, friendsSearch}) {
        SCOPED_TRACE(panel->objectName().toStdString());
        tabs->setCurrentIndex(0);
        form.panelMenu().refresh();
        entries()[panels.indexOf(panel)]->trigger();
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible(); }, 5000));
    }
    EXPECT_TRUE(friends->isVisible());
}
