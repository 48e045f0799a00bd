#include "ui/FolderTree.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/FilmOperations.h"
#include "store/TransactionGuard.h"
#include "tests/support/CatalogueFixture.h"
#include "ui/FilmGrid.h"
#include "ui/OwnMoviesColumns.h"
#include "ui/OwnMoviesGrid.h"

#include <QApplication>
#include <QDrag>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <deque>
#include <optional>
#include <tuple>

using namespace OwnColumn;

namespace {

// A grid that hands its row drags to the test instead of running them: the platform's drag
// would block, and offscreen it ends at once.
class DragRecordingGrid : public FilmGrid {
public:
    // Left empty, it makes a row drag do nothing. The QDrag is passed while the grid is still
    // handling the mouse move, so a drop can be simulated inside the callback.
    std::function<void(QDrag*)> onDrag;

protected:
    void execRowDrag(QDrag* drag) override
    {
        if (onDrag)
            onDrag(drag);
    }
};

} // namespace

// Holds the panel under test and the helpers that read the same state from the tree, the grid and
// the database in comparable forms.
class FolderTreeTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
        // The order matters: own is built on a reference to the grid, and the panel on a reference
        // to own.
        grid = std::make_unique<DragRecordingGrid>();
        own = std::make_unique<OwnMoviesGrid>(*grid, dispatcher);
        own->PrepereNextGridExecute();
        panel = std::make_unique<FolderTree>(*own);
        // Stands in for the name dialog, which would wait for a user. It records what was asked
        // and replies with the next queued name.
        panel->setNameAsker([this](const QString& caption, const QString& prompt, const QString& initial) {
            asked << QStringList{caption, prompt, initial};
            // Calling front() on an empty deque is undefined, so an unexpected question fails the
            // test and is answered as cancelled. ADD_FAILURE is used because the ASSERT macros
            // return void, which a lambda returning a value can't do.
            if (names.empty()) {
                ADD_FAILURE() << "a name was asked for that the test did not expect";
                return std::optional<QString>();
            }
            const std::optional<QString> name = names.front();
            names.pop_front();
            return name;
        });
        grid->resize(1000, 400);
        grid->show();
        panel->resize(300, 500);
        panel->show();
        // The helpers click at computed positions, so both windows have to be exposed and laid out
        // before a test starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }
    void TearDown() override
    {
        // Reverse order of creation, so that no object outlives the one it was given a reference
        // to.
        panel.reset();
        own.reset();
        grid.reset();
        CatalogueFixture::TearDown();
    }

    QTreeWidget* tree() const { return panel->tree(); }
    QTreeWidgetItem* root() const { return tree()->topLevelItem(0); }
    // Finds a node by folder id at any depth, or gives nullptr; id 0 finds the root. Tests call it
    // again after a rebuild instead of keeping the pointer.
    QTreeWidgetItem* node(int folder) const
    {
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            if (FolderTree::folderOf(*it) == folder)
                return *it;
        }
        return nullptr;
    }
    // The result is in viewport coordinates, so events using it go to tree()->viewport().
    // Scrolling comes first because it moves the rectangle that visualItemRect returns.
    QPoint pointOf(QTreeWidgetItem* item) const
    {
        tree()->scrollToItem(item);
        return tree()->visualItemRect(item).center();
    }
    void click(QTreeWidgetItem* item)
    {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, pointOf(item));
    }
    // The name is queued before the click because the asker runs during it. A nullopt plays the
    // user cancelling. If the panel asks nothing, the name stays in the queue.
    void clickAdd(const std::optional<QString>& name)
    {
        names.push_back(name);
        QToolButton* add = panel->addButton();
        // The left part; the arrow on the right opens the menu of kinds.
        QTest::mouseClick(add, Qt::LeftButton, {}, QPoint(4, add->height() / 2));
    }
    // Triggers the action directly, so no popup menu has to be opened and closed.
    void addKind(int kind, const QString& name)
    {
        names.push_back(name);
        panel->addKindAction(kind)->trigger();
    }
    void clickDelete()
    {
        // The toolbar makes its own button for the action, and a real click needs that widget.
        QWidget* button = panel->toolbar()->widgetForAction(panel->deleteAction());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Passes only a point: the films to file are those selected in the grid at that moment, so
    // call selectFilms first.
    void drop(QTreeWidgetItem* target) { panel->TreeViewFoldersDragDrop(pointOf(target)); }

    // Each film's FOLDER_BASE_ID; nullopt for none.
    std::vector<std::optional<int>> filedIn(const QList<int>& films)
    {
        std::vector<std::optional<int>> out;
        for (int id : films) {
            const QVariant folder =
                scalar(u"select FOLDER_BASE_ID from FILM_PROPERTIES where PROPERTIES_ID=:id"_qs, {id});
            // NULL has to be told apart here, since toInt() would turn it into 0, the id of the
            // root.
            out.push_back(folder.isNull() ? std::nullopt : std::optional<int>(folder.toInt()));
        }
        return out;
    }
    QList<int> shownFilms() const
    {
        QList<int> ids;
        for (int row = 0; row < grid->rowCount(); ++row)
            ids << grid->cellInt(NxNumberBaseId, row);
        // Sorted so that the grid's own order doesn't matter. Expected lists are therefore written
        // in rising id order, which is the order the films were added in.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Sets the state of each row both ways, so an earlier selection is replaced. An id that the
    // grid doesn't show is silently skipped.
    void selectFilms(const QList<int>& films)
    {
        for (int row = 0; row < grid->rowCount(); ++row)
            grid->setRowSelected(row, films.contains(grid->cellInt(NxNumberBaseId, row)));
    }
    // FOLDER_ID, FOLDER_NAME_U, FOLDER_PARENT, FOLDER_IMAGE_ID, by id.
    QList<QVariantList> folderRows()
    {
        return rows(u"select FOLDER_ID, FOLDER_NAME_U, FOLDER_PARENT, FOLDER_IMAGE_ID from FOLDERS_BASE "
                    "order by FOLDER_ID"_qs);
    }
    // The same four of every node but the root, from the tree.
    QList<QVariantList> treeRows() const
    {
        QList<QVariantList> out;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            // The root has no row in FOLDERS_BASE and no parent item to read an id from.
            if (*it == root())
                continue;
            // The order of the four values must match the select in folderRows, because the two
            // lists are compared whole.
            out << QVariantList{FolderTree::folderOf(*it), (*it)->text(0),
                                FolderTree::folderOf((*it)->parent()),
                                (*it)->data(0, FolderTree::PictureRole).toInt()};
        }
        // The iterator walks branch by branch, while folderRows is ordered by id.
        std::sort(out.begin(), out.end(),
                  [](const QVariantList& a, const QVariantList& b) { return a[0].toInt() < b[0].toInt(); });
        return out;
    }
    // Leaves are ignored, as they have nothing to expand; a tree with no folders passes.
    bool everyParentExpanded() const
    {
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            if ((*it)->childCount() > 0 && !(*it)->isExpanded())
                return false;
        }
        return true;
    }

    TMessagesDispatcher dispatcher;
    std::unique_ptr<DragRecordingGrid> grid;
    std::unique_ptr<OwnMoviesGrid> own;
    std::unique_ptr<FolderTree> panel;
    // Replies for the name asker, taken from the front. An empty QString is a name; nullopt is a
    // cancel.
    std::deque<std::optional<QString>> names;
    // One entry for each question: caption, prompt and initial text.
    QList<QStringList> asked;
};

TEST_F(FolderTreeTest, ANewCatalogueShowsTheRootAloneAndAddingWaitsForASelection)
{
    const int film = addFilm(u"Unfiled"_qs);
    panel->RefreshTree();
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    EXPECT_EQ(root()->text(0), u"Root"_qs);
    EXPECT_EQ(FolderTree::folderOf(root()), 0);
    EXPECT_EQ(root()->childCount(), 0);
    EXPECT_TRUE(tree()->selectedItems().isEmpty());
    EXPECT_EQ(panel->folderFilter(), 0);
    EXPECT_EQ(shownFilms(), QList<int>{film});

    // Nothing is selected after the refresh, so there is no parent to add under and the queued
    // name is not used.
    clickAdd(u"Never"_qs);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(scalar(u"select count(*) from FOLDERS_BASE"_qs).toInt(), 0);
    names.clear();
}

TEST_F(FolderTreeTest, AddingFoldersUnderTheRootAndUnderAFolder)
{
    panel->RefreshTree();
    click(root());
    clickAdd(u"Films"_qs);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], (QStringList{u"Добавление папки"_qs, u"Название"_qs, u"Новая коллекция"_qs}));
    addKind(5, u"Stars"_qs);
    // In a new catalogue the first folder gets id 2. The plain button stores picture 0, and the
    // menu item stores its kind, here 5.
    EXPECT_EQ(folderRows(), (QList<QVariantList>{{2, u"Films"_qs, 0, 0}, {3, u"Stars"_qs, 0, 5}}));
    // New nodes are not selected.
    EXPECT_EQ(tree()->selectedItems(), QList<QTreeWidgetItem*>{root()});

    click(node(2));
    clickAdd(u"Child"_qs);
    // value(2) is the third row, or an empty list if the insert failed, so a missing row fails the
    // comparison without indexing out of range.
    EXPECT_EQ(folderRows().value(2), (QVariantList{4, u"Child"_qs, 2, 0}));
    ASSERT_NE(node(4), nullptr);
    EXPECT_EQ(node(4)->parent(), node(2));
    EXPECT_TRUE(everyParentExpanded());
    // Compared before any rebuild, so this covers the nodes that adding itself put into the tree.
    EXPECT_EQ(treeRows(), folderRows());

    // The rebuild shows what was stored.
    panel->RefreshTree();
    EXPECT_EQ(treeRows(), folderRows());
    EXPECT_TRUE(everyParentExpanded());
    EXPECT_TRUE(tree()->selectedItems().isEmpty());
}

TEST_F(FolderTreeTest, EachItemOfTheMenuAddsItsKind)
{
    panel->RefreshTree();
    click(root());
    // Starts at 1 because 0 is what the plain button stores. Each folder is named after its kind,
    // so a stored row carries its own expected picture: "3" must have 3.
    for (int kind = 1; kind < FolderTree::kKinds; ++kind)
        addKind(kind, QString::number(kind));
    const auto stored =
        rows(u"select FOLDER_NAME_U, FOLDER_IMAGE_ID from FOLDERS_BASE order by FOLDER_ID"_qs);
    ASSERT_EQ(stored.size(), FolderTree::kKinds - 1);
    for (const QVariantList& folder : stored)
        EXPECT_EQ(folder[1].toInt(), folder[0].toInt());
    EXPECT_EQ(treeRows(), folderRows());
}

TEST_F(FolderTreeTest, AnEmptyNameIsStoredAndCancellingAddsNothing)
{
    panel->RefreshTree();
    click(root());
    // A null QString still fills the optional, so this is a confirmed empty name, unlike the
    // nullopt that follows.
    clickAdd(QString());
    clickAdd(std::nullopt);
    EXPECT_EQ(asked.size(), 2);
    // The condition leaves out NULLs, so the one row found proves that the name was stored as an
    // empty string.
    EXPECT_EQ(rows(u"select FOLDER_NAME_U from FOLDERS_BASE where FOLDER_NAME_U is not null"_qs),
              (QList<QVariantList>{{QString()}}));
    EXPECT_EQ(root()->childCount(), 1);
}

TEST_F(FolderTreeTest, AFailedInsertShowsTheErrorAndLeavesNoNode)
{
    panel->RefreshTree();
    click(root());
    // A name of 3000 characters is too long for the insert, which makes the database refuse it.
    clickAdd(QString(3000, u'x'));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Error);
    EXPECT_FALSE(presenter.shown()[0].text.isEmpty());
    EXPECT_EQ(root()->childCount(), 0);
    EXPECT_EQ(scalar(u"select count(*) from FOLDERS_BASE"_qs).toInt(), 0);

    // A normal add afterwards shows that the failed insert left the connection usable and the tree
    // in step with the table.
    clickAdd(u"Next"_qs);
    EXPECT_EQ(treeRows(), folderRows());
    EXPECT_EQ(root()->childCount(), 1);
}

TEST_F(FolderTreeTest, TheNameEditorStopsAtTheColumnsLengthAndALongerNameIsToldInPlainWords)
{
    panel->RefreshTree();
    click(root());
    // A longer name from elsewhere than the editor: the engine's refusal in the language's words.
    clickAdd(QString(1000, u'x'));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text, Txt(TextId::TxtEngineTooLong));
    EXPECT_EQ(scalar(u"select count(*) from FOLDERS_BASE"_qs).toInt(), 0);
    presenter.clear();

    // The program's own dialog: 1,000 characters typed, 900 taken.
    panel->setNameAsker(nullptr);
    bool typed = false;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            QLineEdit* edit = dialog && dialog->isVisible() ? dialog->findChild<QLineEdit*>() : nullptr;
            if (!edit)
                continue;
            user.stop();
            edit->selectAll();
            QTest::keyClicks(edit, QString(1000, u'n'));
            typed = edit->text() == QString(kFolderNameMaxLength, u'n');
            dialog->accept();
            return;
        }
    });
    user.start();
    panel->addKindAction(1)->trigger();
    EXPECT_TRUE(typed);
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(rows(u"select FOLDER_NAME_U from FOLDERS_BASE"_qs),
              (QList<QVariantList>{{QString(kFolderNameMaxLength, u'n')}}));
}

TEST_F(FolderTreeTest, DeletingAFolderTakesEverythingBelowAndFreesItsFilms)
{
    // C lies in B and B in A, while D stands apart. Deleting A must reach two levels down and
    // leave D alone.
    const int a = InsertFolder(u"A"_qs, 0, 0);
    const int b = InsertFolder(u"B"_qs, a, 1);
    const int c = InsertFolder(u"C"_qs, b, 2);
    const int d = InsertFolder(u"D"_qs, 0, 3);
    const QList<int> films{addFilm(u"in A"_qs, a), addFilm(u"in C"_qs, c), addFilm(u"in D"_qs, d),
                           addFilm(u"nowhere"_qs)};
    panel->RefreshTree();
    presenter.answerNext(mrYes, false);
    click(node(a));
    clickDelete();

    ASSERT_EQ(presenter.shown().size(), 1);
    const MessageRequest& question = presenter.shown()[0];
    EXPECT_EQ(question.text, u"Delete Folder?"_qs);
    EXPECT_EQ(question.title, QString());
    EXPECT_EQ(question.checkText, u"Don't show me again"_qs);
    EXPECT_EQ(question.type, DialogType::Information);
    EXPECT_EQ(question.buttons, mbYes | mbNo);

    EXPECT_EQ(folderRows(), (QList<QVariantList>{{d, u"D"_qs, 0, 3}}));
    EXPECT_EQ(treeRows(), folderRows());
    // The films of A and of the nested C lose their folder, the film in D keeps it, and the
    // unfiled one is unchanged.
    EXPECT_EQ(filedIn(films), (std::vector<std::optional<int>>{std::nullopt, std::nullopt, d, std::nullopt}));
    // The root shows films whatever their folder, so the freed ones must be there and no film was
    // deleted with its folder.
    click(root());
    EXPECT_EQ(shownFilms(), films);
}

TEST_F(FolderTreeTest, TheQuestionBeforeDeleting)
{
    // asks, deletes and remembers are the expected results. A tick counts only together with yes:
    // "no, ticked" leaves nothing in the registry, so the question will come again.
    const struct {
        const char* name;
        bool suppressed;
        int answer;
        bool ticked;
        bool asks;
        bool deletes;
        bool remembers;
    } cases[] = {
        {"already suppressed", true, mrNone, false, false, true, true},
        {"yes", false, mrYes, false, true, true, false},
        {"yes, ticked", false, mrYes, true, true, true, true},
        {"no, ticked", false, mrNo, true, true, false, false},
        {"closed", false, mrCancel, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting outlives a case, so a remembered answer would silence the question in the
        // next one.
        DeleteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFolder);
        // Writes 0, yet no question is expected, just as after the 1 that a ticked yes stores: the
        // presence of the value decides, not its number.
        if (c.suppressed)
            WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFolder, 0, rtDWord);
        presenter.clear();
        // Queued only when a question is due, so no unused answer is left waiting.
        if (c.asks)
            presenter.answerNext(c.answer, c.ticked);
        const int folder = InsertFolder(u"Doomed"_qs, 0, 0);
        panel->RefreshTree();
        click(node(folder));
        clickDelete();

        EXPECT_EQ(presenter.shown().size(), c.asks ? 1 : 0);
        EXPECT_EQ(scalar(u"select count(*) from FOLDERS_BASE where FOLDER_ID=:id"_qs, {folder}).toInt(),
                  c.deletes ? 0 : 1);
        EXPECT_EQ(node(folder) == nullptr, c.deletes);
        EXPECT_EQ(RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFolder), c.remembers);
        // The suppressed case is left out because its value is the 0 written above.
        if (c.remembers && !c.suppressed) {
            EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFolder).toInt(), 1);
        }
        // The cases that don't delete leave their folder behind; clearing the table gives the next
        // case an empty one.
        execSql(u"delete from FOLDERS_BASE"_qs);
    }
}

TEST_F(FolderTreeTest, DeleteDoesNothingOnTheRootOrWithoutASelection)
{
    InsertFolder(u"Kept"_qs, 0, 0);
    panel->RefreshTree();
    // First with no selection, since RefreshTree clears it, then with the root selected. Neither
    // may ask, and no answer is queued.
    clickDelete();
    click(root());
    clickDelete();
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(folderRows().size(), 1);
    EXPECT_EQ(root()->childCount(), 1);
}

TEST_F(FolderTreeTest, ClickingAFolderShowsItsOwnFilmsOnlyAndKeysDoNotRefresh)
{
    const int a = InsertFolder(u"A"_qs, 0, 0);
    const int inner = InsertFolder(u"A inner"_qs, a, 0);
    const int inA = addFilm(u"in A"_qs, a);
    const int inInner = addFilm(u"in A inner"_qs, inner);
    const int unfiled = addFilm(u"nowhere"_qs);
    panel->RefreshTree();

    click(node(a));
    EXPECT_EQ(panel->folderFilter(), a);
    // The film in the inner folder is absent: a folder's filter doesn't include its sub-folders.
    EXPECT_EQ(shownFilms(), QList<int>{inA});
    // A click on the selected folder refreshes too.
    const int later = addFilm(u"later in A"_qs, a);
    click(node(a));
    EXPECT_EQ(shownFilms(), (QList<int>{inA, later}));

    // The keyboard moves the selection without refreshing.
    QTest::keyClick(tree(), Qt::Key_Down);
    // A is expanded, so Down lands on its first child. The filter follows the selection at once,
    // while the grid keeps the films of A until a click.
    EXPECT_EQ(panel->folderFilter(), inner);
    EXPECT_EQ(shownFilms(), (QList<int>{inA, later}));
    click(node(inner));
    EXPECT_EQ(shownFilms(), QList<int>{inInner});
    click(root());
    EXPECT_EQ(shownFilms(), (QList<int>{inA, inInner, unfiled, later}));
}

// Adds two empty folders and four unfiled films, which are the rows the drop tests select and
// move.
class FolderTreeDropTest : public FolderTreeTest {
protected:
    void SetUp() override
    {
        FolderTreeTest::SetUp();
        a = InsertFolder(u"A"_qs, 0, 0);
        b = InsertFolder(u"B"_qs, 0, 0);
        for (const QString& name : {u"one"_qs, u"two"_qs, u"three"_qs, u"four"_qs})
            films << addFilm(name);
        // Has to follow the inserts: it fills both the tree and the grid, and selectFilms can
        // select only rows the grid shows.
        panel->RefreshTree();
    }

    int a = 0;
    int b = 0;
    QList<int> films;
};

TEST_F(FolderTreeDropTest, DroppedRowsAreFiledAndTheRootUnfilesThem)
{
    selectFilms(films.mid(0, 3));
    drop(node(a));
    EXPECT_EQ(filedIn(films), (std::vector<std::optional<int>>{a, a, a, std::nullopt}));

    // Film two was filed in A and loses its folder; film four had none and stays that way. Films
    // one and three, not selected now, stay in A.
    selectFilms({films[1], films[3]});
    drop(root());
    EXPECT_EQ(filedIn(films), (std::vector<std::optional<int>>{a, std::nullopt, a, std::nullopt}));
    // Filing must leave SEND_STATUS at 0.
    EXPECT_EQ(scalar(u"select count(*) from FILM_PROPERTIES where SEND_STATUS<>0"_qs).toInt(), 0);
    EXPECT_TRUE(presenter.shown().isEmpty());
}

TEST_F(FolderTreeDropTest, ADropOnEmptySpaceOrFromElsewhereFilesNothing)
{
    // All the films are selected, so a wrongly accepted drop would show up in FOLDER_BASE_ID.
    selectFilms(films);
    const QPoint below(10, tree()->viewport()->height() - 3);
    // Makes sure that the point really lies below the last node; otherwise the test would drop on
    // a folder.
    ASSERT_EQ(tree()->itemAt(below), nullptr);
    panel->TreeViewFoldersDragDrop(below);

    // Dropped data of the grid's type, but from no drag of this program.
    QMimeData data;
    data.setData(FilmGrid::dragMimeType(), {});
    // An event built by hand, with no drag running, has no source object, so the panel can't match
    // it to its grid.
    QDropEvent event(QPointF(pointOf(node(a))), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree()->viewport(), &event);
    EXPECT_FALSE(event.isAccepted());

    // Value-initialised optionals are empty, so this expects no folder for any film.
    const std::vector<std::optional<int>> none(films.size());
    EXPECT_EQ(filedIn(films), none);
}

TEST_F(FolderTreeDropTest, OnlyTheOwnGridsRowsAreAccepted)
{
    FilmGrid otherGrid;
    QMimeData rowsData;
    rowsData.setData(FilmGrid::dragMimeType(), {});
    QMimeData textData;
    textData.setText(u"one"_qs);
    // Both conditions must hold: the data has the grid's type, and the source is the panel's own
    // grid or its cell area. The payload is left empty because the format alone is looked at.
    const struct {
        const char* name;
        const QMimeData* data;
        const QObject* source;
        bool accepted;
    } cases[] = {
        {"the grid's rows", &rowsData, grid.get(), true},
        {"from inside the grid", &rowsData, grid->cellArea(), true},
        {"another grid", &rowsData, &otherGrid, false},
        {"no source", &rowsData, nullptr, false},
        {"text from the grid", &textData, grid.get(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panel->acceptsDrag(c.data, c.source), c.accepted) << c.name;
}

TEST_F(FolderTreeDropTest, TheGridsOwnDragFilesTheRowIntoTheFolder)
{
    own->RefreshGrid(0, true, true);
    QWidget* area = grid->cellArea();
    QPoint start;
    // Probes one pixel at a time down the NxIncrement column until it hits the row of film three,
    // so the test doesn't depend on header or row heights. A null start means not found yet.
    for (int y = 0; y < area->height() && start.isNull(); ++y) {
        // Subtracting the scroll turns the column's position into one within the cell area; 5
        // pixels further is inside the cell, off its border.
        const QPoint p(grid->columnLeft(NxIncrement) - grid->horizontalScroll() + 5, y);
        const FilmGrid::CellRef cell = grid->cellAt(p);
        if (cell.column == NxIncrement && cell.row >= 0 &&
            grid->cellInt(NxNumberBaseId, cell.row) == films[2])
            start = p;
    }
    ASSERT_FALSE(start.isNull());
    // The checks in the callback run only if a drag starts, so this flag keeps the test from
    // passing when none does.
    bool dragged = false;
    grid->onDrag = [&](QDrag* drag) {
        dragged = true;
        EXPECT_TRUE(panel->acceptsDrag(drag->mimeData(), drag->source()));
        drop(node(b));
    };
    QTest::mousePress(area, Qt::LeftButton, {}, start);
    // Three times the start distance is well past the threshold at which a press becomes a drag.
    const QPoint end = start + QPoint(0, 3 * QApplication::startDragDistance());
    // For a move, Qt reports no changed button but lists the held ones; without the left button
    // there, it would not look like a drag.
    QMouseEvent move(QEvent::MouseMove, end, area->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, end);
    ASSERT_TRUE(dragged);
    // Only film three is filed, so pressing on the row had selected it alone, with no call of
    // selectFilms.
    EXPECT_EQ(filedIn(films), (std::vector<std::optional<int>>{std::nullopt, std::nullopt, b, std::nullopt}));
}

TEST_F(FolderTreeDropTest, RowsDroppedOnAnotherFolderLeaveTheGrid)
{
    execSql(u"update FILM_PROPERTIES set FOLDER_BASE_ID=:a"_qs, {a});
    click(node(a));
    ASSERT_EQ(shownFilms(), films);
    selectFilms({films[0], films[2]});
    drop(node(b));
    // The grid still filters on A, so a successful drop has to refresh it for the moved films to
    // disappear.
    EXPECT_EQ(shownFilms(), (QList<int>{films[1], films[3]}));
    click(node(b));
    EXPECT_EQ(shownFilms(), (QList<int>{films[0], films[2]}));
}

TEST_F(FolderTreeDropTest, AFailingStatementShowsOneErrorAndKeepsWhatWasDoneBefore)
{
    // The catalogue refuses to delete or file anything named "Stuck".
    execSql(u"create exception STUCK 'stuck row'"_qs);
    // Raising an exception in a before trigger makes the single statement fail, so the panel meets
    // a real database error halfway through its work.
    execSql(u"create trigger STUCK_FOLDER for FOLDERS_BASE before delete as begin "
            "if (old.FOLDER_NAME_U = 'Stuck') then exception STUCK; end"_qs);
    // FILM_PROPERTIES holds no name, so the trigger looks it up in ALL_FILMS. Renaming a film
    // there doesn't fire it.
    execSql(u"create trigger STUCK_FILM for FILM_PROPERTIES before update as begin "
            "if (exists (select 1 from ALL_FILMS where ID = new.ALL_FILMS_ID and NAME_U = 'Stuck')) "
            "then exception STUCK; end"_qs);
    execSql(u"update ALL_FILMS set NAME_U='Stuck' where NAME_U='two'"_qs);
    // Created before the stuck one, so it is the sub-folder that gets deleted before the failure.
    InsertFolder(u"Deleted first"_qs, a, 0);
    const int stuck = InsertFolder(u"Stuck"_qs, a, 0);
    panel->RefreshTree();
    const int late = addFilm(u"late"_qs); // shown only once the grid is refreshed

    // Filing: the rows before the refused one are filed, the rest are not.
    selectFilms(films.mid(0, 3));
    drop(node(b));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Error);
    EXPECT_TRUE(presenter.shown()[0].text.contains(u"stuck row"_qs))
        << presenter.shown()[0].text.toStdString();
    // Film one went into B, film two was refused, and film three was not tried after that. Film
    // four wasn't selected.
    EXPECT_EQ(filedIn(films), (std::vector<std::optional<int>>{b, std::nullopt, std::nullopt, std::nullopt}));
    // The late film would be visible after a refresh, so its absence shows that a failed drop
    // leaves the grid as it was.
    EXPECT_FALSE(shownFilms().contains(late));

    // Deleting: the sub-folder deleted before the refused one stays deleted; the node stays.
    presenter.clear();
    // Suppresses the question, so the one message expected below is the error.
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFolder, 1, rtDWord);
    click(node(a));
    presenter.clear(); // the click refreshed the grid, which asks nothing
    const QList<int> shownBefore = shownFilms();
    // Files the late film in A as well, after the grid was read. A refresh could bring it up,
    // which gives the comparison with shownBefore something to detect.
    execSql(u"insert into FILM_PROPERTIES (ALL_FILMS_ID, FRIEND_ID_LNK, FOLDER_BASE_ID) "
            "values (:t, 0, :a)"_qs,
            {scalar(u"select ALL_FILMS_ID from FILM_PROPERTIES where PROPERTIES_ID=:p"_qs, {late}), a});
    clickDelete();
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Error);
    // Sub-folders go before their parent: the first one is gone, the stuck one stopped the work,
    // and A was not reached.
    EXPECT_EQ(rows(u"select FOLDER_ID from FOLDERS_BASE order by FOLDER_ID"_qs),
              (QList<QVariantList>{{a}, {b}, {stuck}}));
    EXPECT_NE(node(a), nullptr);
    EXPECT_EQ(shownFilms(), shownBefore);
}

TEST_F(FolderTreeTest, AThousandFoldersAllAppear)
{
    {
        Catalogue& c = catalogue();
        // The inner block ends this object's life before RefreshTree reads the folders.
        ScopedCommit commit(c.transaction);
        // A tree ten levels deep: folder k sits under k/2, the first two at the top.
        for (int id = 2; id <= 1001; ++id) {
            c.query.setSql(
                u"insert into FOLDERS_BASE (FOLDER_ID, FOLDER_NAME_U, FOLDER_PARENT, FOLDER_IMAGE_ID) "
                "values (:id, :name, :parent, :image)"_qs);
            c.query.bind(0, id);
            c.query.bind(1, u"Folder %1"_qs.arg(id));
            // Folders 2 and 3 go under the root, 4 and 5 under 2, and 1001 under 500. A parent's
            // id is lower than its child's, so the parent is inserted first.
            c.query.bind(2, id < 4 ? 0 : id / 2);
            // Cycles through the kinds, so the comparison below covers each picture, 0 included.
            c.query.bind(3, id % FolderTree::kKinds);
            c.query.execute();
            c.query.close();
        }
    }
    panel->RefreshTree();
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(treeRows().size(), 1000);
    EXPECT_EQ(treeRows(), folderRows());
    EXPECT_TRUE(everyParentExpanded());
}
