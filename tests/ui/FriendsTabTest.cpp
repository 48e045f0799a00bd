#include "ui/FriendsTab.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "exchange/TMessagesDispatcher.h"
#include "lang/Language.h"
#include "lang/LanguageFile.h"
#include "store/CatalogueDatabase.h"
#include "store/ContactListOperations.h"
#include "store/FriendFilmsOperations.h"
#include "store/FriendsTabOperations.h"
#include "store/StoredVariables.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/WaitFor.h"
#include "ui/FilmGrid.h"
#include "ui/FriendPictures.h"
#include "ui/FriendsMoviesColumns.h"
#include "ui/SearchPanel.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <set>

using namespace FriendsColumn;

// Builds the tab in a shown window, because the tests ask isVisible() and send real input, which
// need widgets on the screen. The base fixture supplies the catalogue, the SQL helpers and the
// presenter that collects messages.
class FriendsTabTest : public CatalogueFixture {
protected:
    // The catalogue has to exist before the tab is built. If the window is never exposed, the
    // assertion ends SetUp and the test body is not run, but TearDown still is.
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
        window = std::make_unique<QMainWindow>();
        // Without a parent a Qt::Widget is still a top-level window, so show() and the wait for
        // exposure work.
        window->setWindowFlags(Qt::Widget);
        auto* client = new QWidget;
        // The window takes ownership of the client here, so nothing else deletes it.
        window->setCentralWidget(client);
        tab = std::make_unique<FriendsTab>(*window, *client, dispatcher);
        window->resize(1200, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        tab->PrepereNextGridExecute();
    }
    // Undoes SetUp in reverse: the tab goes while the window and client it was built on still
    // exist, and the catalogue goes last.
    void TearDown() override
    {
        tab.reset();
        window.reset();
        CatalogueFixture::TearDown();
    }

    // Writes only the table; the list shows the row after RefreshFriends. An empty nick is stored
    // as NULL, and the list then shows the code as the caption.
    void addFriendRow(int code, int state, const QString& nick = {})
    {
        execSql(u"INSERT INTO FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) VALUES (?, ?, ?)"_qs,
                {code, nick.isEmpty() ? QVariant() : QVariant(nick), state});
    }
    // A copy owned by a friend (or by the user for 0); returns its PROPERTIES_ID.
    int addFriendFilm(const QString& name, int owner)
    {
        // The film is added first and handed to its owner afterwards, so the same helper serves
        // films of the user and of friends.
        const int id = addFilm(name);
        execSql(u"UPDATE FILM_PROPERTIES SET FRIEND_ID_LNK=? WHERE PROPERTIES_ID=?"_qs, {owner, id});
        return id;
    }
    QListWidget& list() { return *tab->ListViewFriends; }
    // Gives each list row as "text:image", where the image number comes from the item's data under
    // UserRole + 1. A friend shown as Анна with image 4 reads "Анна:4".
    QStringList captions()
    {
        QStringList out;
        for (int row = 0; row < list().count(); ++row)
            out << list().item(row)->text() + u':' +
                       QString::number(list().item(row)->data(Qt::UserRole + 1).toInt());
        return out;
    }
    // Replaces the selection by row number. This is not a click, so tests that expect the grid and
    // panels to follow call ListViewFriendsClick afterwards.
    void select(const QList<int>& rows)
    {
        list().clearSelection();
        for (const int row : rows)
            list().item(row)->setSelected(true);
    }
    // A set leaves the row order out of the comparison. Equal titles would collapse into one, so
    // the tests give their films different titles.
    std::set<QString> gridTitles()
    {
        std::set<QString> out;
        for (int row = 0; row < tab->NextGrid2->rowCount(); ++row)
            out.insert(tab->NextGrid2->cellText(NxTextFilmName2, row));
        return out;
    }
    // Reads the stored state rather than the list, so a test can check the two separately.
    int state(int code)
    {
        return scalar(u"select ADDED from FRIEND_TABLE where FRIEND_ID=?"_qs, {code}).toInt();
    }

    // Opens the add dialog from the toolbar and types into it the way a keyboard does; an
    // empty `typed` cancels with Escape.
    void addThroughDialog(const QString& typed)
    {
        // Tells the later ticks to do nothing, and after the dialog has closed proves that it
        // really appeared.
        bool typedIn = false;
        // The dialog runs its own event loop inside trigger(), so the typing must be arranged
        // beforehand. The timer fires in that loop, and the locals it captures by reference
        // outlive it.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            // A dialog that is visible but has not yet focused its line edit is left for the next
            // tick, since keys sent too early would miss the edit.
            if (typedIn || !dialog || !dialog->isVisible() ||
                !qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                return;
            // Set before any key is sent, because handling the keys can run events and let another
            // tick in while the dialog is still open.
            typedIn = true;
            EXPECT_EQ(dialog->windowTitle(), Txt(TextId::TxtAddFriendCaption));
            EXPECT_EQ(dialog->labelText(), Txt(TextId::TxtFriendIdPrompt));
            if (typed.isEmpty()) {
                KeyboardInput::sendKey(Qt::Key_Shift); // a bare modifier changes nothing
                KeyboardInput::sendKey(Qt::Key_Escape);
                return;
            }
            KeyboardInput::type(typed);
            KeyboardInput::sendKey(Qt::Key_Return);
        });
        poll.start();
        tab->TBXItem24->trigger();
        EXPECT_TRUE(typedIn);
    }

    // Declared before the tab, so it is destroyed after it. Each test gets a new dispatcher, and
    // its pending counts start from zero.
    TMessagesDispatcher dispatcher;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<FriendsTab> tab;
};

// With no friends the All friends entry is selected by itself and Panel3 is shown; the next test
// sees Panel3 hidden once there are friends.
TEST_F(FriendsTabTest, EmptyCatalogueListsOnlyTheSelectedAllFriendsEntry)
{
    tab->RefreshFriends();
    EXPECT_EQ(captions(), QStringList{Txt(TextId::TxtAllFriends) + u":3"_qs});
    EXPECT_TRUE(list().item(0)->isSelected());
    EXPECT_TRUE(tab->Panel3->isVisible());
    EXPECT_FALSE(tab->Panel2->isVisible());
    EXPECT_EQ(tab->NextGrid2->rowCount(), 0);
}

// States 0 and 1 share image 2, state 2 has image 4, and states 3 and 4 are not listed. Friend 11
// has no nick, so its caption is its code.
TEST_F(FriendsTabTest, ListShowsStatesBelowThreeWithTheirImagesAndKeepsTheSelection)
{
    addFriendRow(11, 0);
    addFriendRow(12, 1, u"Пётр"_qs);
    addFriendRow(13, 2, u"Анна"_qs);
    addFriendRow(14, 3, u"gone"_qs);
    addFriendRow(15, 4);
    tab->RefreshFriends();
    EXPECT_EQ(captions(),
              (QStringList{Txt(TextId::TxtAllFriends) + u":3"_qs, u"11:2"_qs, u"Пётр:2"_qs, u"Анна:4"_qs}));
    EXPECT_FALSE(tab->Panel3->isVisible());

    // Panel2 follows the state of the chosen friend: row 1 is friend 11 with state 0 and shows it,
    // row 3 is friend 13 with state 2 and hides it.
    select({1});
    tab->ListViewFriendsClick(true);
    EXPECT_TRUE(tab->Panel2->isVisible());
    select({3});
    tab->ListViewFriendsClick(true);
    EXPECT_FALSE(tab->Panel2->isVisible());

    // The rename changes the caption, so a selection restored by its text would be lost here.
    execSql(u"UPDATE FRIEND_TABLE SET NICNAME_U='Аня' WHERE FRIEND_ID=13"_qs);
    tab->RefreshFriends();
    ASSERT_EQ(list().selectedItems().size(), 1);
    EXPECT_EQ(list().selectedItems().first()->text(), u"Аня"_qs);
}

// The three codes cover no row at all, a confirmed friend and a deleted one. Each must end in
// state 0 with one more message pending.
TEST_F(FriendsTabTest, AddingThroughTheDialogSetsStateZeroWhateverTheRowWas)
{
    addFriendRow(21, 2, u"confirmed"_qs);
    addFriendRow(22, 3, u"deleted"_qs);
    tab->RefreshFriends();
    const struct {
        QString typed;
        int code;
    } cases[] = {{u"20"_qs, 20}, {u"21"_qs, 21}, {u"22"_qs, 22}};
    int added = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The new entry is appended, so the old count is its row. The list starts with All friends
        // and 21, which is 2 entries: adding 20 puts it at row 2, 21 again at row 3, and 22 at row
        // 4. The new caption is the typed code even where a nick is stored.
        const int before = list().count();
        addThroughDialog(c.typed);
        ++added;
        EXPECT_EQ(state(c.code), 0);
        EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kAddFriend), added);
        ASSERT_EQ(list().count(), before + 1);
        EXPECT_EQ(list().item(before)->text(), c.typed);
        EXPECT_EQ(list().item(before)->data(Qt::UserRole + 1).toInt(), int(FriendPictures::Unconfirmed));
    }
    // The confirmed code showed twice until the rebuild, which lists each once, unconfirmed.
    tab->RefreshFriends();
    // The five entries shrink to four. The stored nicks are back, and 20 comes last because its
    // row was inserted last.
    EXPECT_EQ(captions(), (QStringList{Txt(TextId::TxtAllFriends) + u":3"_qs, u"confirmed:2"_qs,
                                       u"deleted:2"_qs, u"20:2"_qs}));
}

// Refused input must leave the table, the dispatcher and the list unchanged. Cancelling is silent,
// while each of the other inputs shows exactly one message.
TEST_F(FriendsTabTest, AddRefusesCancelLettersZeroAndTheOwnCode)
{
    SetVar(u"login"_qs, u"77"_qs);
    tab->RefreshFriends();
    // The empty string makes addThroughDialog press Escape, and 77 equals the login set above.
    const QString typed[] = {QString(), u"abc"_qs, u"0"_qs, u"77"_qs};
    for (const QString& text : typed) {
        SCOPED_TRACE(text.toStdString());
        // Cleared on each pass so that the count below belongs to this input alone.
        presenter.clear();
        addThroughDialog(text);
        EXPECT_EQ(presenter.shown().size(), text.isEmpty() ? 0 : 1);
    }
    EXPECT_EQ(scalar(u"select count(*) from FRIEND_TABLE where FRIEND_ID<>0"_qs).toInt(), 0);
    EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kAddFriend), 0);
    EXPECT_EQ(list().count(), 1);
}

TEST_F(FriendsTabTest, DeleteMarksSelectedFriendsOnceAndNeverWithTheAllFriendsEntry)
{
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFriend, 1, rtDWord);
    addFriendRow(31, 2);
    addFriendRow(32, 1);
    addFriendRow(33, 0);
    tab->RefreshFriends();

    select({0, 1, 2});
    tab->TBXItem23->trigger();
    EXPECT_EQ(list().count(), 4);
    EXPECT_EQ(state(31), 2);
    EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kDeleteFriend), 0);

    select({1, 2});
    tab->TBXItem23->trigger();
    EXPECT_EQ(state(31), 3);
    EXPECT_EQ(state(32), 3);
    EXPECT_EQ(state(33), 0);
    EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kDeleteFriend), 1);
    EXPECT_EQ(captions(), (QStringList{Txt(TextId::TxtAllFriends) + u":3"_qs, u"33:2"_qs}));
}

TEST_F(FriendsTabTest, GridIsReadOnlyWithItsColumns)
{
    FilmGrid& grid = *tab->NextGrid2;
    ASSERT_EQ(grid.columnCount(), int(Count));
    const QStringList names{
        u"NxIncrement2"_qs,           u"NxTextFilmName2"_qs,     u"NxComboBoxDeviceType2"_qs,
        u"NxComboBoxFilmQuality2"_qs, u"NxNumberFilmsCount2"_qs, u"NxRateFilm2"_qs,
        u"NxComboBoxMarket2"_qs,      u"NxDateAdded2"_qs,        u"NxComboBoxSee2"_qs,
        u"NxComboBoxFriendName2"_qs,  u"NxDateFriend2"_qs,       u"NxImageDescription2"_qs,
        u"NxNumberBaseId2"_qs,        u"NxCheckPriznak2"_qs,     u"NxTextOwner2"_qs};
    for (int c = 0; c < grid.columnCount(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(grid.column(c).name, names[c]);
        EXPECT_FALSE(grid.column(c).editable);
        EXPECT_EQ(grid.column(c).visible, c < NxImageDescription2 || c == NxTextOwner2);
    }
    EXPECT_EQ(grid.column(NxRateFilm2).header, u"Rating"_qs);
    EXPECT_FALSE(grid.inputRowEnabled());
}

TEST_F(FriendsTabTest, GridShowsTheSelectedFriendsFilmsAndMergesInPlace)
{
    addFriendRow(41, 2);
    addFriendRow(42, 1);
    addFriendRow(43, 3);
    addFilm(u"own"_qs);
    const int a = addFriendFilm(u"a41"_qs, 41);
    addFriendFilm(u"b42"_qs, 42);
    addFriendFilm(u"c43"_qs, 43);
    const int gone = addFriendFilm(u"d41"_qs, 41);
    execSql(u"UPDATE ALL_FILMS SET FILM_RATING=7 WHERE ID=(select ALL_FILMS_ID from FILM_PROPERTIES where "
            u"PROPERTIES_ID=?)"_qs,
            {a});
    tab->RefreshFriends();
    // Every friend's films: the confirmed friends' only.
    EXPECT_EQ(gridTitles(), (std::set<QString>{u"a41"_qs, u"d41"_qs}));

    select({1, 2});
    tab->ListViewFriendsClick(true);
    EXPECT_EQ(gridTitles(), (std::set<QString>{u"a41"_qs, u"d41"_qs, u"b42"_qs}));
    const int rowA = tab->films().rowOf(a);
    ASSERT_GE(rowA, 0);
    EXPECT_EQ(tab->NextGrid2->cellInt(NxRateFilm2, rowA), 7);
    EXPECT_TRUE(tab->NextGrid2->cellText(NxComboBoxFriendName2, rowA).isEmpty());

    // A refresh from a rebuild merges: kept rows stay where they were, a deleted copy goes,
    // hidden rows show again; only the first selected friend is selected again.
    tab->NextGrid2->setRowVisible(rowA, false);
    execSql(u"UPDATE FILM_PROPERTIES SET STATUS=1 WHERE PROPERTIES_ID=?"_qs, {gone});
    execSql(u"UPDATE ALL_FILMS SET NAME_U='a41 new' WHERE ID=(select ALL_FILMS_ID from FILM_PROPERTIES where "
            u"PROPERTIES_ID=?)"_qs,
            {a});
    const int keptRow = tab->films().rowOf(a);
    tab->RefreshFriends();
    EXPECT_EQ(gridTitles(), (std::set<QString>{u"a41 new"_qs}));
    const int after = tab->films().rowOf(a);
    EXPECT_LE(after, keptRow);
    EXPECT_TRUE(tab->NextGrid2->rowVisible(after));
}

TEST_F(FriendsTabTest, AccountControlsFollowUseInternetAndTheWizard)
{
    tab->TabSheet2Show();
    EXPECT_TRUE(tab->Panel1->isVisible());
    EXPECT_FALSE(tab->TBXDockableFriendList->isVisible());
    EXPECT_FALSE(tab->TBXDockableSerchFriends->isVisible());
    EXPECT_FALSE(tab->NextGrid2->isVisible());

    bool answer = false;
    int runs = 0;
    // The callback reads answer by reference, so changing the variable later changes what the next
    // run of the wizard reports. A false answer must leave the account panel up.
    tab->setRegistrationWizard([&] {
        ++runs;
        return answer;
    });
    QTest::mouseClick(tab->BitBtn3, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(tab->Panel1->isVisible());
    answer = true;
    QTest::mouseClick(tab->BitBtn3, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(tab->Panel1->isVisible());
    EXPECT_TRUE(tab->TBXDockableFriendList->isVisible());
    EXPECT_TRUE(tab->NextGrid2->isVisible());

    // With an account, showing the tab changes nothing.
    SetVar(u"UseInternet"_qs, u"1"_qs);
    tab->TabSheet2Show();
    EXPECT_FALSE(tab->Panel1->isVisible());
}

TEST_F(FriendsTabTest, ClickingAFriendShowsItsFilmsAndAQuickSecondClickChangesNothing)
{
    addFriendRow(51, 2, u"one"_qs);
    addFriendRow(52, 0, u"two"_qs);
    addFriendFilm(u"f51"_qs, 51);
    addFriendFilm(u"f52"_qs, 52);
    tab->RefreshFriends();
    QWidget* viewport = list().viewport();
    const QPoint second = list().visualItemRect(list().item(2)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, second);
    EXPECT_EQ(gridTitles(), std::set<QString>{u"f52"_qs});
    EXPECT_TRUE(tab->Panel2->isVisible());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, second);
    EXPECT_EQ(gridTitles(), std::set<QString>{u"f52"_qs});
    EXPECT_EQ(list().selectedItems().size(), 1);
    EXPECT_EQ(list().count(), 3);

    QTest::mouseClick(viewport, Qt::LeftButton, {}, list().visualItemRect(list().item(0)).center());
    EXPECT_EQ(gridTitles(), std::set<QString>{u"f51"_qs}); // the confirmed friend's
    EXPECT_FALSE(tab->Panel2->isVisible());
}

TEST_F(FriendsTabTest, ChoosingAFriendWithTheKeyboardShowsItsFilms)
{
    addFriendRow(51, 2, u"one"_qs);
    addFriendRow(52, 0, u"two"_qs);
    addFriendFilm(u"f51"_qs, 51);
    addFriendFilm(u"f52"_qs, 52);
    tab->RefreshFriends();
    list().setFocus();
    ASSERT_SOON(QApplication::focusWidget() == &list());
    EXPECT_EQ(gridTitles(), std::set<QString>{u"f51"_qs}); // the confirmed friend's

    KeyboardInput::sendKey(Qt::Key_Down);
    EXPECT_EQ(gridTitles(), std::set<QString>{u"f51"_qs});
    EXPECT_FALSE(tab->Panel2->isVisible());
    KeyboardInput::sendKey(Qt::Key_Shift); // a bare modifier chooses nothing
    KeyboardInput::sendKey(Qt::Key_Down);
    EXPECT_EQ(gridTitles(), std::set<QString>{u"f52"_qs});
    EXPECT_TRUE(tab->Panel2->isVisible());
    KeyboardInput::sendKey(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(gridTitles(), (std::set<QString>{u"f51"_qs, u"f52"_qs}));
}

TEST_F(FriendsTabTest, NoFriendsNoticeFollowsTheListWithoutAClick)
{
    tab->RefreshFriends();
    EXPECT_TRUE(tab->Panel3->isVisible());
    // Each way a friend's entry comes and goes, and none of them clicks the list.
    addThroughDialog(u"31"_qs);
    EXPECT_FALSE(tab->Panel3->isVisible());
    select({1});
    presenter.answerNext(mrYes);
    tab->TBXItemDeleteFriend();
    EXPECT_TRUE(tab->Panel3->isVisible());
    // A contact list from the server stores the row; the window's refresher then refreshes the list.
    addFriendRow(32, 2, u"Анна"_qs);
    tab->RefreshFriends();
    EXPECT_FALSE(tab->Panel3->isVisible());
}

TEST_F(FriendsTabTest, ARestoredNarrowPanelStillShowsTheWholeClearButton)
{
    QDockWidget* friends = tab->TBXDockableFriendList;
    window->resizeDocks({friends}, {140}, Qt::Horizontal);
    ASSERT_SOON(friends->width() == 140);
    const QByteArray narrow = window->saveState();

    // The search panel's contents arrive after the panels are docked, as in the main window.
    auto* search = new FriendsSearchPanel(*tab);
    window->resizeDocks({friends}, {400}, Qt::Horizontal);
    ASSERT_SOON(friends->width() == 400);
    ASSERT_TRUE(window->restoreState(narrow));
    const int least = search->bbtnSearchFriend->sizeHint().width();
    ASSERT_GT(least, 0);
    EXPECT_SOON(friends->width() < 400 && tab->TBXDockableSerchFriends->width() >= least &&
                search->bbtnSearchFriend->width() >= least);
}

TEST_F(FriendsTabTest, RowsArrivingFromAFriendTakeTheirPlaceInASortedGrid)
{
    addFriendRow(41, 2);
    for (const QString& name : {u"m"_qs, u"c"_qs, u"x"_qs})
        addFriendFilm(name, 41);
    tab->RefreshFriends();
    FilmGrid& grid = *tab->NextGrid2;
    grid.sortByColumn(NxTextFilmName2, Qt::DescendingOrder);
    const auto titles = [&] {
        QStringList result;
        for (int row = 0; row < grid.rowCount(); ++row)
            result << grid.cellText(NxTextFilmName2, row);
        return result;
    };
    ASSERT_EQ(titles(), (QStringList{u"x"_qs, u"m"_qs, u"c"_qs}));

    // The friend's list arrives again with two more films and one renamed.
    addFriendFilm(u"a"_qs, 41);
    addFriendFilm(u"p"_qs, 41);
    execSql(u"UPDATE ALL_FILMS SET NAME_U='z' WHERE NAME_U='c'"_qs);
    tab->RefreshFriends();
    EXPECT_EQ(titles(), (QStringList{u"z"_qs, u"x"_qs, u"p"_qs, u"m"_qs, u"a"_qs}));
    EXPECT_EQ(grid.sortIndicatorColumn(), NxTextFilmName2);
    // A click on the list reloads the grid in the same order.
    tab->ListViewFriendsClick(true);
    EXPECT_EQ(titles(), (QStringList{u"z"_qs, u"x"_qs, u"p"_qs, u"m"_qs, u"a"_qs}));
}

TEST_F(FriendsTabTest, DeletingAFriendAsksFirstAndCanBeToldNotToAskAgain)
{
    struct Case {
        const char* name;
        int answer;
        bool ticked;
        bool deleted;
        bool remembered;
    };
    const Case cases[] = {
        {"No", mrNo, false, false, false},
        {"No with the box ticked", mrNo, true, false, false},
        {"Yes", mrYes, false, true, false},
        {"Yes with the box ticked", mrYes, true, true, true},
    };
    int code = 60;
    int deletions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addFriendRow(++code, 2);
        tab->RefreshFriends();
        select({list().count() - 1});
        presenter.clear();
        presenter.answerNext(c.answer, c.ticked);
        tab->TBXItem23->trigger();
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown()[0].text, Txt(TextId::TxtDeleteFriends));
        EXPECT_EQ(presenter.shown()[0].checkText, Txt(TextId::TxtDontShowAgain));
        EXPECT_EQ(presenter.shown()[0].buttons, mbYes | mbNo);
        EXPECT_EQ(state(code), c.deleted ? 3 : 2);
        EXPECT_EQ(captions().contains(QString::number(code) + u":4"_qs), !c.deleted);
        deletions += c.deleted ? 1 : 0;
        EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kDeleteFriend), deletions);
        EXPECT_EQ(RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFriend), c.remembered);
    }

    // Told not to ask: the next deletion asks nothing.
    addFriendRow(++code, 2);
    tab->RefreshFriends();
    select({list().count() - 1});
    presenter.clear();
    tab->TBXItem23->trigger();
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(state(code), 3);
}

TEST_F(FriendsTabTest, TheOwnerColumnNamesEachFriendAndADeletedFriendsFilmsLeaveAtOnce)
{
    addFriendRow(71, 2, u"Анна"_qs);
    addFriendRow(72, 2); // no nickname: the code
    addFriendRow(73, 1, u"Пётр"_qs);
    const int anna = addFriendFilm(u"Солярис"_qs, 71);
    const int nameless = addFriendFilm(u"Сталкер"_qs, 72);
    const int peter = addFriendFilm(u"Зеркало"_qs, 73);
    tab->RefreshFriends();
    FilmGrid& grid = *tab->NextGrid2;
    EXPECT_TRUE(grid.columnVisible(NxTextOwner2));
    EXPECT_EQ(gridTitles(), (std::set<QString>{u"Солярис"_qs, u"Сталкер"_qs}));
    EXPECT_EQ(grid.cellText(NxTextOwner2, tab->films().rowOf(anna)), u"Анна"_qs);
    EXPECT_EQ(grid.cellText(NxTextOwner2, tab->films().rowOf(nameless)), u"72"_qs);

    // Chosen, a friend not confirmed yet shows the films too, with the owner.
    select({3});
    tab->ListViewFriendsClick(true);
    EXPECT_EQ(gridTitles(), std::set<QString>{u"Зеркало"_qs});
    EXPECT_EQ(grid.cellText(NxTextOwner2, tab->films().rowOf(peter)), u"Пётр"_qs);

    // Deleting a friend leaves the all-friends view chosen, without the friend's films.
    select({1});
    tab->ListViewFriendsClick(true);
    presenter.answerNext(mrYes);
    tab->TBXItem23->trigger();
    EXPECT_EQ(state(71), 3);
    ASSERT_EQ(list().selectedItems().size(), 1);
    EXPECT_EQ(list().selectedItems().first(), list().item(0));
    EXPECT_EQ(gridTitles(), std::set<QString>{u"Сталкер"_qs});

    // The header comes from the language file, with a built-in default.
    EXPECT_EQ(grid.column(NxTextOwner2).header, u"Владелец"_qs);
    tab->applyTexts(Language(LanguageFile::parse("[Language]\nLanguage=Test\n[Headers]\n14=Owner\n")));
    EXPECT_EQ(grid.column(NxTextOwner2).header, u"Owner"_qs);
}

TEST_F(FriendsTabTest, ATickWithNothingWrittenReadsNothing)
{
    addFriendRow(5, 2, u"Анна"_qs);
    addFriendFilm(u"Matrix"_qs, 5);
    tab->RefreshFriends();
    ASSERT_EQ(captions(), (QStringList{Txt(TextId::TxtAllFriends) + u":3"_qs, u"Анна:4"_qs}));
    ASSERT_EQ(gridTitles(), std::set<QString>{u"Matrix"_qs});
    int resets = 0;
    QObject::connect(list().model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    // A contact-list reply that repeats the rows writes nothing.
    const quint64 serial = catalogue().writeSerial();
    ApplyContactEntry(5, u"Анна"_qs, FriendState::kConfirmed);
    EXPECT_EQ(catalogue().writeSerial(), serial);

    // Rows changed where the write serial cannot see them: only a read would show them.
    execUnseen(u"UPDATE FRIEND_TABLE SET NICNAME_U='Борис' WHERE FRIEND_ID=5"_qs);
    execUnseen(u"UPDATE ALL_FILMS SET NAME_U='Brazil'"_qs);
    for (int tick = 0; tick < 3; ++tick)
        tab->RefreshFriendsIfChanged();
    EXPECT_EQ(captions(), (QStringList{Txt(TextId::TxtAllFriends) + u":3"_qs, u"Анна:4"_qs}));
    EXPECT_EQ(gridTitles(), std::set<QString>{u"Matrix"_qs});
    EXPECT_EQ(resets, 0);

    // Any write, even one elsewhere, lets the next tick read again.
    SetVar(u"someSetting"_qs, u"1"_qs);
    tab->RefreshFriendsIfChanged();
    EXPECT_EQ(captions(), (QStringList{Txt(TextId::TxtAllFriends) + u":3"_qs, u"Борис:4"_qs}));
    EXPECT_EQ(gridTitles(), std::set<QString>{u"Brazil"_qs});
}

TEST_F(FriendsTabTest, EachChangeOfTheFriendsRowsRebuildsAtTheNextTick)
{
    const QString all = Txt(TextId::TxtAllFriends) + u":3"_qs;
    const auto part = [](const QString& title) {
        ReceivedFriendPart received;
        received.lastId = 900;
        TFilm film;
        film.id = 901;
        film.name = title;
        TFilmProperties copy;
        copy.propertiesId = 901;
        copy.titleId = 901;
        copy.mediaCount = 1;
        received.titles.append(film);
        received.copies.append(copy);
        return received;
    };
    const struct {
        const char* change;
        std::function<void()> make;
        QStringList entries;
        std::set<QString> titles;
    } cases[] = {
        {"a contact-list reply that renames the friend",
         [] { ApplyContactEntry(5, u"Борис"_qs, FriendState::kConfirmed); },
         {all, u"Борис:4"_qs},
         {u"Matrix"_qs}},
        {"a contact-list reply that ends the friendship",
         [] { ApplyContactEntry(5, u"Анна"_qs, FriendState::kDeleted); },
         {all},
         {}},
        {"a downloaded part",
         [&part] { ApplyFriendPart(5, part(u"Solaris"_qs)); },
         {all, u"Анна:4"_qs},
         {u"Matrix"_qs, u"Solaris"_qs}},
        {"a deletion", [] { markFriendsDeleted({5}); }, {all}, {}},
        {"a request accepted",
         [] { MoveFriendState(7, FriendState::kRequested, FriendState::kAdditionPending); },
         {all, u"Анна:4"_qs, u"Вера:2"_qs},
         {u"Matrix"_qs}},
        {"another catalogue opened",
         [this] {
             newCatalogue(u"other.cgdb"_qs);
             addFriendRow(8, 2, u"Глеб"_qs);
             addFriendFilm(u"Alien"_qs, 8);
         },
         {all, u"Глеб:4"_qs},
         {u"Alien"_qs}},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        newCatalogue(QStringLiteral("case%1.cgdb").arg(++round));
        addFriendRow(5, 2, u"Анна"_qs);
        addFriendRow(7, 5, u"Вера"_qs);
        addFriendFilm(u"Matrix"_qs, 5);
        tab->RefreshFriends();
        ASSERT_EQ(gridTitles(), std::set<QString>{u"Matrix"_qs});
        c.make();
        tab->RefreshFriendsIfChanged();
        EXPECT_EQ(captions(), c.entries);
        EXPECT_EQ(gridTitles(), c.titles);
    }
}
