#include "ui/SearchPanel.h"
#include "core/CaseFolding.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/FilmOperations.h"
#include "store/FolderOperations.h"
#include "store/FriendFilmsOperations.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/WaitFor.h"
#include "ui/AddMoviesCommand.h"
#include "ui/FilmGrid.h"
#include "ui/FilmListBinding.h"
#include "ui/FriendsMoviesColumns.h"
#include "ui/FriendsTab.h"
#include "ui/OwnMoviesColumns.h"
#include "ui/OwnMoviesGrid.h"
#include "ui/TAddMovie.h"

#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gmock/gmock.h>

#include <functional>

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;

namespace {

// Titles of the grid's rows in row order: every row, or the visible ones.
QStringList titlesOf(const FilmGrid& grid, int column, bool visibleOnly)
{
    // Hidden rows keep their index and text in the grid, so the same loop serves both lists; the
    // flag just decides whether hidden ones are skipped.
    QStringList titles;
    for (int row = 0; row < grid.rowCount(); ++row) {
        if (!visibleOnly || grid.rowVisible(row))
            titles << grid.cellText(column, row);
    }
    return titles;
}

} // namespace

TEST(CaseFoldingTest, FoldsEveryScriptsCapitalsAndExpandsWhereUnicodeDoes)
{
    // Folding is not the same as converting to lower case. The text can grow, as "Straße ẞ" goes
    // from 8 characters to the 10 of "strasse ss", and a capital sigma at the end of a word
    // becomes the ordinary small one, not the final form.
    const struct {
        QString text;
        QString folded;
    } cases[] = {
        {u""_qs, u""_qs},
        {u"already folded 42"_qs, u"already folded 42"_qs},
        {u"Hello WORLD"_qs, u"hello world"_qs},
        {u"ЁЛКА Ёжик"_qs, u"ёлка ёжик"_qs},
        {u"ΣΑΣ Όλα"_qs, u"σασ όλα"_qs},
        {u"Straße ẞ"_qs, u"strasse ss"_qs},
        {u"ﬁlm"_qs, u"film"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldCase(c.text), c.folded) << c.text.toStdString();
}

// The folded copies a grid keeps for searching follow rows that are sorted, deleted, written
// quietly, cleared and appended: every search agrees with folding each title afresh.
TEST(GridSearchTest, FoldedCopiesFollowTheRowsWhereverTheyGo)
{
    FilmGrid grid;
    GridColumn title;
    title.name = u"title"_qs;
    title.kind = GridColumnKind::Text;
    const int column = grid.addColumn(title);
    // appendRow() returns the index of the new row, which setCell() then fills.
    const auto append = [&](const QString& text) { grid.setCell(column, grid.appendRow(), text); };
    for (const QString& text : {u"Alpha"_qs, u"beta"_qs, u"ГАММА"_qs, u"Delta alpha"_qs, u"Epsilon"_qs})
        append(text);
    // Called when five rows already exist, so it has to cover those as well as the rows appended
    // later.
    grid.keepFolded(column);

    // "ab" and "aг" run across the ends of neighbouring titles.
    const QStringList needles = {u"ALPHA"_qs, u"a"_qs, u"гамма"_qs, u"ta"_qs,
                                 u"q"_qs,     u"Z"_qs, u"ab"_qs,    u"aг"_qs};
    // Runs each needle over the grid and compares every row with a fresh folding of its title. The
    // needles follow one another without a reset, so a row hidden by one must reappear for the
    // next if it matches. "ab" must not match "Alpha" followed by "beta", although the two folded
    // titles joined together would contain it.
    const auto expectSearchesAgree = [&](const char* after) {
        for (const QString& needle : needles) {
            grid.showRowsContaining(column, needle);
            for (int row = 0; row < grid.rowCount(); ++row) {
                const QString text = grid.cellText(column, row);
                EXPECT_EQ(grid.rowVisible(row), foldCase(text).contains(foldCase(needle)))
                    << after << ": " << needle.toStdString() << " in " << text.toStdString();
            }
        }
    };
    expectSearchesAgree("filled");
    // Sorting moves rows, and each folded copy has to move with its title.
    grid.sortByColumn(column, Qt::DescendingOrder);
    expectSearchesAgree("sorted");
    // Rows go away by index and by condition, two separate ways that must both drop the matching
    // folded copies.
    grid.deleteRow(1);
    grid.deleteRowsWhere([&](int row) { return grid.cellText(column, row) == u"Epsilon"_qs; });
    expectSearchesAgree("deleted");
    {
        // Cells are written inside an update scope, once as a string and once as a QVariant. The
        // scope ends before the next search, which must find the new titles and no longer the old
        // ones.
        FilmGridUpdate quiet(grid);
        grid.setCell(column, 0, u"Quiet ZETA"_qs);
        grid.setCell(column, 1, QVariant(u"gamma q"_qs));
    }
    append(u"new Alpha"_qs);
    expectSearchesAgree("written");
    // Row indexes start at 0 again after clearing, so a leftover copy would now answer for the
    // wrong title.
    grid.clearRows();
    append(u"Zulu"_qs);
    append(u"alpha again"_qs);
    expectSearchesAgree("cleared");
    // An empty text matches every row and so makes both visible again.
    grid.showRowsContaining(column, {});
    EXPECT_TRUE(grid.rowVisible(0) && grid.rowVisible(1));
}

// Enough rows for the folded copy to come in several pieces, Latin-1 titles and others mixed
// in some of them: every search agrees with folding each title afresh.
TEST(GridSearchTest, ManyRowsOfLatinOneAndOtherTitlesAreSearchedAlike)
{
    FilmGrid grid;
    GridColumn title;
    title.name = u"title"_qs;
    title.kind = GridColumnKind::Text;
    const int column = grid.addColumn(title);
    grid.keepFolded(column);
    const int count = 140000;
    {
        FilmGridUpdate update(grid);
        for (int row = 0; row < count; ++row) {
            QString text = u"Film %1 Ångström"_qs.arg(row);
            if (row % 50000 == 7)
                text = u"Фильм %1"_qs.arg(row);
            else if (row == 90001)
                text = u"STRASSE"_qs;
            grid.setCell(column, grid.appendRow(), text);
        }
    }
    for (const QString& needle :
         {u"фильм"_qs, u"1 å"_qs, u"ß"_qs, u"99999 Å"_qs, u"7"_qs, u"ф"_qs, u"xq"_qs}) {
        grid.showRowsContaining(column, needle);
        int mismatches = 0;
        for (int row = 0; row < count; ++row)
            mismatches +=
                grid.rowVisible(row) != foldCase(grid.cellText(column, row)).contains(foldCase(needle));
        EXPECT_EQ(mismatches, 0) << needle.toStdString();
    }
    grid.showRowsContaining(column, u"фильм"_qs);
    EXPECT_TRUE(grid.rowVisible(7) && grid.rowVisible(50007) && grid.rowVisible(100007));
    EXPECT_FALSE(grid.rowVisible(8));
}

// Puts a grid for the user's own films and its search panel into a real window. Tests add films to
// the catalogue, load them and compare what is visible with what the grid holds.
class OwnMoviesSearchTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
        window = std::make_unique<QMainWindow>();
        // The main window takes ownership of its central widget, so the fixture keeps a plain
        // pointer and does not delete the grid.
        grid = new FilmGrid;
        window->setCentralWidget(grid);
        own = std::make_unique<OwnMoviesGrid>(*grid, dispatcher);
        // The filter reads the member whenever it is called, so a test can choose another folder
        // after the setup.
        own->setFolderFilter([this] { return folder; });
        auto* dock = new QDockWidget(window.get());
        dock->setObjectName(u"TBXDockableSearchPanel"_qs);
        window->addDockWidget(Qt::LeftDockWidgetArea, dock);
        panel = new OwnMoviesSearchPanel(*dock, *own);
        window->resize(1400, 600);
        window->show();
        // Mouse clicks and cell positions need a window that is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        own->PrepereNextGridExecute();
    }
    void TearDown() override
    {
        // It works on the grid that the window owns, so it has to go before the window.
        own.reset();
        window.reset();
        CatalogueFixture::TearDown();
    }

    void load(const QStringList& titles, int inFolder = 0)
    {
        for (const QString& title : titles)
            addFilm(title, inFolder);
        // The films were written to the catalogue alone; this refresh brings them into the grid.
        own->RefreshGrid(0, true, true);
    }
    QStringList shown() const { return titlesOf(*grid, OwnColumn::NxTextFilmName, true); }
    QStringList all() const { return titlesOf(*grid, OwnColumn::NxTextFilmName, false); }
    // Gives the index among all rows, hidden ones included, which is what the grid's own methods
    // take. It is -1 for an unknown title, and the first match if a title occurs twice.
    int rowOf(const QString& title) const { return static_cast<int>(all().indexOf(title)); }
    void search(const QString& text) { panel->Edit1->setText(text); }
    // The cell area is the viewport of the table view, so the view itself is its parent.
    QTableView* view() const { return qobject_cast<QTableView*>(grid->cellArea()->parentWidget()); }
    QWidget* cellEditor() const
    {
        QWidget* focus = QApplication::focusWidget();
        // An open cell editor is found as the focused widget inside the cell area. The area itself
        // does not count, as it has the focus when no cell is being edited.
        return focus && focus != grid->cellArea() && grid->cellArea()->isAncestorOf(focus) ? focus : nullptr;
    }
    // The title cell of a grid row opened for editing with a double click, as a mouse does it.
    void editTitle(int row, const QString& typed)
    {
        // The view numbers just the visible rows while the grid numbers all of them, so the row is
        // translated through its title. With two hidden rows ahead of it, grid row 4 is view row
        // 2. The row has to be visible, otherwise the lookup gives -1 and there is no cell to
        // click.
        const int shownRow = static_cast<int>(shown().indexOf(all().at(row)));
        const QPoint cell =
            view()->visualRect(view()->model()->index(shownRow, OwnColumn::NxTextFilmName)).center();
        QTest::mouseClick(grid->cellArea(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->cellArea(), Qt::LeftButton, {}, cell);
        ASSERT_SOON(cellEditor() != nullptr);
        // Selects the old title, so that the typed text replaces it instead of being added to it.
        KeyboardInput::sendKey(Qt::Key_A, Qt::ControlModifier);
        KeyboardInput::type(typed);
        KeyboardInput::sendKey(Qt::Key_Return);
        // The editor's disappearance marks the end of the edit; the stored title is read after
        // that.
        ASSERT_SOON(cellEditor() == nullptr);
    }
    // Reads the title from the catalogue by way of the film's properties record, so a test sees
    // what was saved and not just what the grid displays.
    QString storedTitle(int propertiesId)
    {
        return scalar(u"select f.NAME_U from FILM_PROPERTIES p join ALL_FILMS f on f.ID=p.ALL_FILMS_ID "
                      "where p.PROPERTIES_ID=?"_qs,
                      {propertiesId})
            .toString();
    }

    // Chosen so that searches overlap: "matrix" occurs at the start, in the middle and at the end
    // of titles, Cyrillic ones differ in case, and "STRASSE" and "Straße" fold to the same
    // letters.
    const QStringList titles = {u"Matrix"_qs,  u"The Matrix Reloaded"_qs, u"Animatrix"_qs, u"Brazil"_qs,
                                u"Up"_qs,      u"Ёжик в тумане"_qs,       u"ЁЛКИ 2"_qs,    u"Москва"_qs,
                                u"STRASSE"_qs, u"Kleine Straße"_qs};
    TMessagesDispatcher dispatcher;
    std::unique_ptr<QMainWindow> window;
    FilmGrid* grid = nullptr;
    std::unique_ptr<OwnMoviesGrid> own;
    OwnMoviesSearchPanel* panel = nullptr;
    int32_t folder = 0;
};

TEST_F(OwnMoviesSearchTest, ShowsExactlyTheTitlesContainingTheTextWhateverTheCase)
{
    load(titles);
    const QStringList before = all();
    ASSERT_EQ(before.size(), titles.size());
    // A single blank is a search text like any other and finds the four titles that contain one;
    // it is not taken for an empty box.
    const struct {
        const char* what;
        QString text;
        QStringList shown;
    } cases[] = {
        {"at the start", u"BRA"_qs, {u"Brazil"_qs}},
        {"inside", u"e mat"_qs, {u"The Matrix Reloaded"_qs}},
        {"at the end", u"NIMATRIX"_qs, {u"Animatrix"_qs}},
        {"anywhere", u"mAtRiX"_qs, {u"Matrix"_qs, u"The Matrix Reloaded"_qs, u"Animatrix"_qs}},
        {"a single blank",
         u" "_qs,
         {u"The Matrix Reloaded"_qs, u"Ёжик в тумане"_qs, u"ЁЛКИ 2"_qs, u"Kleine Straße"_qs}},
        {"nothing matching", u"zzz"_qs, {}},
        {"Cyrillic lower case finds capitals", u"ёлки"_qs, {u"ЁЛКИ 2"_qs}},
        {"Cyrillic capitals find lower case", u"ЁЖИК В"_qs, {u"Ёжик в тумане"_qs}},
        {"Cyrillic mixed", u"мОСКВ"_qs, {u"Москва"_qs}},
        {"sharp s and double s", u"straße"_qs, {u"STRASSE"_qs, u"Kleine Straße"_qs}},
        {"the whole title", u"up"_qs, {u"Up"_qs}},
    };
    // One after the other: each search looks at every row, those an earlier one hid too.
    for (const auto& c : cases) {
        search(c.text);
        EXPECT_THAT(shown(), UnorderedElementsAreArray(c.shown)) << c.what;
        EXPECT_EQ(all(), before) << c.what << ": rows are hidden, never removed or moved";
    }
}

TEST_F(OwnMoviesSearchTest, HiddenRowsLeaveTheSelectionSoDeleteTakesOnlyWhatIsShown)
{
    load(titles);
    grid->setRowSelected(rowOf(u"Matrix"_qs), true);
    grid->setRowSelected(rowOf(u"Brazil"_qs), true);
    // The ids are read before the search and the deletion, while both rows are certain to be in
    // the grid.
    const int matrixId = grid->cellInt(OwnColumn::NxNumberBaseId, rowOf(u"Matrix"_qs));
    const int brazilId = grid->cellInt(OwnColumn::NxNumberBaseId, rowOf(u"Brazil"_qs));
    search(u"matrix"_qs);
    // Brazil was selected too, but hiding it took it out of the selection. Its row is still in the
    // grid with its title.
    EXPECT_THAT(grid->selectedRows(), ElementsAre(rowOf(u"Matrix"_qs)));
    EXPECT_EQ(grid->cellText(OwnColumn::NxTextFilmName, rowOf(u"Brazil"_qs)), u"Brazil"_qs);

    presenter.answerNext(mrYes);
    own->DeleteSelectedItems();
    // Deleting marks the record with status 1 and leaves it in the table. The hidden film keeps
    // status 0, so it was not touched.
    EXPECT_EQ(scalar(u"select STATUS from FILM_PROPERTIES where PROPERTIES_ID=?"_qs, {matrixId}).toInt(), 1);
    EXPECT_EQ(scalar(u"select STATUS from FILM_PROPERTIES where PROPERTIES_ID=?"_qs, {brazilId}).toInt(), 0);
    // The search text still applies after the deletion, and Brazil is hidden but present.
    EXPECT_THAT(shown(), UnorderedElementsAre(u"The Matrix Reloaded"_qs, u"Animatrix"_qs));
    EXPECT_TRUE(all().contains(u"Brazil"_qs));
}

TEST_F(OwnMoviesSearchTest, EmptyingTheTextReloadsTheFolderFromTheCatalogue)
{
    // The folder is set before loading, so the grid shows the shelf alone; the film added outside
    // it must not turn up later.
    folder = InsertFolder(u"Shelf"_qs, 0, 0);
    load({u"Matrix"_qs, u"Brazil"_qs}, folder);
    addFilm(u"Not on the shelf"_qs);
    search(u"matrix"_qs);
    EXPECT_THAT(shown(), ElementsAre(u"Matrix"_qs));
    addFilm(u"Shelved since"_qs, folder); // the grid knows nothing of it yet
    EXPECT_FALSE(all().contains(u"Shelved since"_qs));

    // A quick second click finds the text empty already.
    const QPoint centre = panel->bbtnSearch->rect().center();
    QTest::mouseClick(panel->bbtnSearch, Qt::LeftButton, {}, centre);
    QTest::mouseDClick(panel->bbtnSearch, Qt::LeftButton, {}, centre);
    EXPECT_EQ(panel->Edit1->text(), QString());
    // "Shelved since" was unknown to the grid until now, so its presence proves that the list was
    // read from the catalogue again and not just unhidden.
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"Brazil"_qs, u"Shelved since"_qs));
    EXPECT_EQ(all(), shown());
}

// The catalogue is read only for what it took since the grid's last read: a title changed
// behind the store's operations stays unseen by clearing, the grid's own edits and deletions
// made while searching do not count, and a copy changed through the store is read alone.
TEST_F(OwnMoviesSearchTest, EmptyingTheTextShowsTheHeldRowsWithoutReadingTheCatalogue)
{
    load(titles);
    search(u"matrix"_qs);
    const int matrix = rowOf(u"Matrix"_qs);
    grid->setCell(OwnColumn::NxRateFilm, matrix, 7);
    EXPECT_EQ(scalar(u"select f.FILM_RATING from FILM_PROPERTIES p join ALL_FILMS f on f.ID=p.ALL_FILMS_ID "
                     "where p.PROPERTIES_ID=?"_qs,
                     {grid->cellInt(OwnColumn::NxNumberBaseId, matrix)})
                  .toInt(),
              7);
    grid->setRowSelected(rowOf(u"Animatrix"_qs), true);
    presenter.answerNext(mrYes);
    own->DeleteSelectedItems();
    ASSERT_FALSE(all().contains(u"Animatrix"_qs));
    execSql(u"UPDATE ALL_FILMS SET NAME_U='Brazil behind' WHERE NAME_U='Brazil'"_qs);

    panel->bbtnSearch->click();
    QStringList left = titles;
    left.removeAll(u"Animatrix"_qs);
    EXPECT_THAT(shown(), UnorderedElementsAreArray(left));
    EXPECT_EQ(all(), shown());
    EXPECT_EQ(grid->cellInt(OwnColumn::NxRateFilm, rowOf(u"Matrix"_qs)), 7);

    // A copy lent elsewhere while hidden: that copy alone is read again.
    search(u"matrix"_qs);
    LendFilm(grid->cellInt(OwnColumn::NxNumberBaseId, rowOf(u"Up"_qs)), u"Анна"_qs);
    panel->bbtnSearch->click();
    EXPECT_THAT(shown(), UnorderedElementsAreArray(left));
    EXPECT_EQ(grid->cellText(OwnColumn::NxComboBoxFriendName, rowOf(u"Up"_qs)), u"Анна"_qs);

    // What a whole read would have shown.
    own->RefreshGrid(0, true, false);
    EXPECT_TRUE(all().contains(u"Brazil behind"_qs));
}

// A film changed through the store while its row was hidden shows as the catalogue holds it
// once the text is emptied; the selection and the sort stay. The cases run one after the
// other on one shelf.
TEST_F(OwnMoviesSearchTest, EmptyingTheTextShowsRowsChangedWhileHiddenAsTheyAreNow)
{
    folder = InsertFolder(u"Shelf"_qs, 0, 0);
    const int32_t otherShelf = InsertFolder(u"Other shelf"_qs, 0, 0);
    load(titles, folder);
    grid->sortByColumn(OwnColumn::NxTextFilmName, Qt::AscendingOrder);
    QStringList expected = titles;
    const auto idOf = [this](const QString& title) {
        return grid->cellInt(OwnColumn::NxNumberBaseId, rowOf(title));
    };
    const struct {
        const char* what;
        std::function<void()> change;
        QStringList gone;
        QStringList came;
    } cases[] = {
        {"renamed",
         [&] {
             TFilm film;
             film.name = u"Brazil Redux"_qs;
             TFilmProperties props;
             props.propertiesId = idOf(u"Brazil"_qs);
             props.mediaCount = 1;
             UpdateFilm(film, props);
         },
         {u"Brazil"_qs},
         {u"Brazil Redux"_qs}},
        {"deleted", [&] { MarkFilmDeleted(idOf(u"Up"_qs)); }, {u"Up"_qs}, {}},
        {"added", [&] { addFilm(u"Zardoz"_qs, folder); }, {}, {u"Zardoz"_qs}},
        {"filed on another shelf",
         [&] { FileCopyInFolder(idOf(u"Москва"_qs), otherShelf); },
         {u"Москва"_qs},
         {}},
        {"lent", [&] { LendFilm(idOf(u"STRASSE"_qs), u"Анна"_qs); }, {}, {}},
    };
    for (const auto& c : cases) {
        for (int row : grid->selectedRows())
            grid->setRowSelected(row, false);
        grid->setRowSelected(rowOf(u"The Matrix Reloaded"_qs), true);
        search(u"matrix"_qs);
        ASSERT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"The Matrix Reloaded"_qs, u"Animatrix"_qs))
            << c.what;
        c.change();
        for (const QString& title : c.gone)
            expected.removeAll(title);
        expected << c.came;

        panel->bbtnSearch->click();
        EXPECT_THAT(shown(), UnorderedElementsAreArray(expected)) << c.what;
        EXPECT_EQ(all(), shown()) << c.what;
        EXPECT_THAT(grid->selectedRows(), ElementsAre(rowOf(u"The Matrix Reloaded"_qs))) << c.what;
        EXPECT_EQ(grid->sortIndicatorColumn(), OwnColumn::NxTextFilmName) << c.what;
        const QStringList order = all();
        grid->sortByColumn(OwnColumn::NxTextFilmName, Qt::AscendingOrder);
        EXPECT_EQ(all(), order) << c.what << ": the rows were still in title order";
    }
    EXPECT_EQ(grid->cellText(OwnColumn::NxComboBoxFriendName, rowOf(u"STRASSE"_qs)), u"Анна"_qs);
}

TEST_F(OwnMoviesSearchTest, EveryRefreshAppliesTheTextThatStandsInTheBox)
{
    load(titles);
    search(u"MATRIX"_qs);
    // Films added through the input row, typed as a keyboard does: they stay shown until the
    // text changes, and from then on the text narrows them too.
    for (const QString& title : {u"Matrix Resurrections"_qs, u"Solaris"_qs}) {
        QTest::mouseClick(grid->inputRowArea(), Qt::LeftButton, {},
                          {grid->columnLeft(OwnColumn::NxTextFilmName) - grid->horizontalScroll() + 6,
                           grid->inputRowArea()->height() / 2});
        KeyboardInput::type(title);
        KeyboardInput::sendKey(Qt::Key_Return);
        ASSERT_SOON(all().count(title) == 1 && grid->rowCount() == all().size() &&
                    grid->cellInt(OwnColumn::NxNumberBaseId, rowOf(title)) != 0);
    }
    ASSERT_SOON(grid->rowCount() == titles.size() + 2); // the input row's own entries gone
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"The Matrix Reloaded"_qs, u"Animatrix"_qs,
                                              u"Matrix Resurrections"_qs, u"Solaris"_qs));
    search(u"MATRI"_qs);
    search(u"MATRIX"_qs);
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"The Matrix Reloaded"_qs, u"Animatrix"_qs,
                                              u"Matrix Resurrections"_qs));
    // A folder click reloads the grid; the text still stands.
    own->RefreshGrid(0, true, true);
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"The Matrix Reloaded"_qs, u"Animatrix"_qs,
                                              u"Matrix Resurrections"_qs));
    EXPECT_EQ(grid->rowCount(), titles.size() + 2);
}

TEST_F(OwnMoviesSearchTest, TitleEditedInPlaceIsLookedAtAgain)
{
    load(titles);
    search(u"matrix"_qs);
    // This index stays valid through both edits, since hiding a row does not move the others.
    const int animatrix = rowOf(u"Animatrix"_qs);
    const int id = grid->cellInt(OwnColumn::NxNumberBaseId, animatrix);
    editTitle(animatrix, u"Animatrix Two"_qs);
    EXPECT_EQ(storedTitle(id), u"Animatrix Two"_qs);
    // The row is checked again after an edit, possibly from the event loop. Pending events are run
    // first, so that a wrongly hidden row would show up in the next line.
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid->rowVisible(animatrix));

    editTitle(animatrix, u"Solaris"_qs);
    EXPECT_EQ(storedTitle(id), u"Solaris"_qs);
    // The new title no longer matches, so the row disappears, but it stays in the grid with the
    // text just typed.
    EXPECT_SOON(!grid->rowVisible(animatrix));
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"The Matrix Reloaded"_qs));
    EXPECT_EQ(grid->cellText(OwnColumn::NxTextFilmName, animatrix), u"Solaris"_qs);
}

TEST_F(OwnMoviesSearchTest, TypedIntoTheFocusedBoxWithShiftForCapitals)
{
    load(titles);
    QTest::mouseClick(panel->Edit1, Qt::LeftButton);
    ASSERT_SOON(QApplication::focusWidget() == panel->Edit1);
    // The selection serves as a marker: a reload would drop it, so finding it intact after the
    // modifier keys shows that none took place.
    grid->setRowSelected(rowOf(u"Matrix"_qs), true);

    KeyboardInput::type(u"MAT"_qs);
    EXPECT_EQ(panel->Edit1->text(), u"MAT"_qs);
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"The Matrix Reloaded"_qs, u"Animatrix"_qs));
    // A bare modifier changes no text: no search, no reload (which would drop the selection).
    KeyboardInput::sendKey(Qt::Key_Shift);
    KeyboardInput::sendKey(Qt::Key_Control);
    EXPECT_EQ(panel->Edit1->text(), u"MAT"_qs);
    EXPECT_THAT(grid->selectedRows(), ElementsAre(rowOf(u"Matrix"_qs)));

    // Three Backspaces remove "MAT" letter by letter; the last one empties the box and brings all
    // ten titles back.
    for (int i = 0; i < 3; ++i)
        KeyboardInput::sendKey(Qt::Key_Backspace);
    EXPECT_EQ(panel->Edit1->text(), QString());
    EXPECT_EQ(shown(), all());
    EXPECT_EQ(all().size(), titles.size());

    KeyboardInput::type(u"ЁЛ"_qs);
    EXPECT_THAT(shown(), ElementsAre(u"ЁЛКИ 2"_qs));
    // The whole text is selected, so the next letters replace "ЁЛ". The result moves from one
    // title to the other although both begin with the same letter.
    KeyboardInput::sendKey(Qt::Key_A, Qt::ControlModifier);
    KeyboardInput::type(u"Ёж"_qs);
    EXPECT_EQ(panel->Edit1->text(), u"Ёж"_qs);
    EXPECT_THAT(shown(), ElementsAre(u"Ёжик в тумане"_qs));
}

TEST_F(OwnMoviesSearchTest, ShowsItsTextsAndItsControlsFollowThePanelsWidth)
{
    EXPECT_EQ(panel->dock().windowTitle(), u"Search Panel"_qs);
    EXPECT_EQ(panel->TBXLabel1->text(), u"Название фильма:"_qs);
    EXPECT_EQ(panel->bbtnSearch->text(), u"Очистить строку поиска"_qs);
    EXPECT_EQ(panel->Edit1->objectName(), u"Edit1"_qs);
    EXPECT_EQ(panel->bbtnSearch->objectName(), u"bbtnSearch"_qs);
    EXPECT_EQ(panel->TBXLabel1->objectName(), u"TBXLabel1"_qs);
    EXPECT_EQ(panel->Edit1->text(), QString());
    // The box starts 8 pixels from the left and is 23 narrower than the panel, which leaves 15 on
    // the right: 221 wide at 244, and 297 at 320. The button has the same edges and must lie below
    // the box.
    for (const int width : {244, 320}) {
        panel->resize(width, 120);
        EXPECT_EQ(panel->Edit1->geometry(), QRect(8, 32, width - 23, panel->Edit1->height()));
        EXPECT_EQ(panel->bbtnSearch->geometry().left(), 8);
        EXPECT_EQ(panel->bbtnSearch->width(), width - 23);
        EXPECT_GE(panel->bbtnSearch->geometry().top(), 56);
        EXPECT_GE(panel->bbtnSearch->geometry().top(), panel->Edit1->geometry().bottom());
        EXPECT_LT(panel->TBXLabel1->geometry().bottom(), 32);
    }
}

// Builds the friends' tab with its own search panel in a real window. The lists compared here come
// from the tab's grid, not from the grid for the user's own films.
class FriendsSearchTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
        window = std::make_unique<QMainWindow>();
        auto* client = new QWidget;
        window->setCentralWidget(client);
        tab = std::make_unique<FriendsTab>(*window, *client, dispatcher);
        panel = new FriendsSearchPanel(*tab);
        window->resize(1400, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        tab->PrepereNextGridExecute();
    }
    void TearDown() override
    {
        // The tab was built on the window and its central widget, so it is destroyed before them.
        tab.reset();
        window.reset();
        CatalogueFixture::TearDown();
    }

    // Adds a film as the user's own and then links its record to the friend, which makes it part
    // of that friend's list. Returns the id of the properties record.
    int addFriendFilm(const QString& name, int owner)
    {
        const int id = addFilm(name);
        execSql(u"UPDATE FILM_PROPERTIES SET FRIEND_ID_LNK=? WHERE PROPERTIES_ID=?"_qs, {owner, id});
        return id;
    }
    QStringList shown() const { return titlesOf(*tab->NextGrid2, FriendsColumn::NxTextFilmName2, true); }
    QStringList all() const { return titlesOf(*tab->NextGrid2, FriendsColumn::NxTextFilmName2, false); }

    TMessagesDispatcher dispatcher;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<FriendsTab> tab;
    FriendsSearchPanel* panel = nullptr;
};

TEST_F(FriendsSearchTest, SearchStandsWhileAFriendsDownloadAddsRows)
{
    // The friend has to exist under id 5, the same number that links the films and later names the
    // owner of the downloaded part.
    execSql(u"INSERT INTO FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) VALUES (5, 'Анна', 2)"_qs);
    addFriendFilm(u"Matrix"_qs, 5);
    addFriendFilm(u"Brazil"_qs, 5);
    tab->RefreshFriends();
    panel->Edit2->setText(u"MATRIX"_qs);
    EXPECT_THAT(shown(), ElementsAre(u"Matrix"_qs));

    // A part of the friend's films arrives, stored as the download's apply step stores it.
    ReceivedFriendPart part;
    part.lastId = 900;
    int32_t globalId = 900;
    for (const QString& title : {u"Матрица: Matrix Revisited"_qs, u"Solaris"_qs}) {
        // Each title and its copy share one id, counted up before use, so the two films get 901
        // and 902. The copy's titleId is what ties it to its title.
        TFilm film;
        film.id = ++globalId;
        film.name = title;
        TFilmProperties copy;
        copy.propertiesId = globalId;
        copy.titleId = globalId;
        copy.mediaCount = 1;
        copy.dateAdded = 45000;
        part.titles.append(film);
        part.copies.append(copy);
    }
    ApplyFriendPart(5, part);
    // The list is rebuilt after the next contact-list fetch, which merges the grid.
    tab->RefreshFriends();
    EXPECT_THAT(all(), UnorderedElementsAre(u"Matrix"_qs, u"Brazil"_qs, u"Матрица: Matrix Revisited"_qs,
                                            u"Solaris"_qs));
    // Of the two films that arrived, just the one containing "matrix" is shown, although nobody
    // touched the search box after the merge.
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"Матрица: Matrix Revisited"_qs));

    // The friend chosen in the list: the grid is loaded again, the text still applies.
    QListWidget& list = *tab->ListViewFriends;
    // The friend's entry is the second one in the list. The click goes to the viewport because
    // item rectangles are given in its coordinates.
    const QRect friendEntry = list.visualItemRect(list.item(1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, friendEntry.center());
    ASSERT_TRUE(list.item(1)->isSelected());
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"Матрица: Matrix Revisited"_qs));
    // The Cyrillic text matches one title, where "MATRIX" matched two; the setting replaces the
    // earlier search and does not narrow it further.
    panel->Edit2->setText(u"матрица"_qs);
    EXPECT_THAT(shown(), ElementsAre(u"Матрица: Matrix Revisited"_qs));

    panel->bbtnSearchFriend->click();
    EXPECT_EQ(panel->Edit2->text(), QString());
    // All four films are back, including the two that no search text had let through so far.
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"Brazil"_qs, u"Матрица: Matrix Revisited"_qs,
                                              u"Solaris"_qs));
}

// The friends' films read again only when the catalogue took a write since the last read, as
// a download's apply step is.
TEST_F(FriendsSearchTest, EmptyingTheTextReadsOnlyAfterTheCatalogueChanged)
{
    execSql(u"INSERT INTO FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) VALUES (5, 'Анна', 2)"_qs);
    addFriendFilm(u"Matrix"_qs, 5);
    addFriendFilm(u"Brazil"_qs, 5);
    tab->RefreshFriends();
    panel->Edit2->setText(u"MATRIX"_qs);
    ASSERT_THAT(shown(), ElementsAre(u"Matrix"_qs));
    execSql(u"UPDATE ALL_FILMS SET NAME_U='Brazil behind' WHERE NAME_U='Brazil'"_qs);
    panel->bbtnSearchFriend->click();
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"Brazil"_qs));

    panel->Edit2->setText(u"MATRIX"_qs);
    ReceivedFriendPart part;
    part.lastId = 900;
    TFilm film;
    film.id = 901;
    film.name = u"Solaris"_qs;
    TFilmProperties copy;
    copy.propertiesId = 901;
    copy.titleId = 901;
    copy.mediaCount = 1;
    part.titles.append(film);
    part.copies.append(copy);
    ApplyFriendPart(5, part);
    panel->bbtnSearchFriend->click();
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"Brazil behind"_qs, u"Solaris"_qs));
    EXPECT_EQ(all(), shown());
}

TEST_F(FriendsSearchTest, FriendsPanelHasItsOwnControlsAndWidth)
{
    EXPECT_EQ(tab->TBXDockableSerchFriends->widget(), panel);
    EXPECT_EQ(tab->TBXDockableSerchFriends->windowTitle(), u"Search Panel"_qs);
    EXPECT_EQ(panel->TBXLabel2->text(), u"Название фильма:"_qs);
    EXPECT_EQ(panel->bbtnSearchFriend->text(), u"Очистить строку поиска"_qs);
    EXPECT_EQ(panel->Edit2->objectName(), u"Edit2"_qs);
    EXPECT_EQ(panel->bbtnSearchFriend->objectName(), u"bbtnSearchFriend"_qs);
    // This panel has other margins than the one for own films: at 244 the box is 225 wide, 19 less
    // than the panel, which leaves 11 on the right.
    panel->resize(244, 120);
    EXPECT_EQ(panel->Edit2->geometry().left(), 8);
    EXPECT_EQ(panel->Edit2->width(), 225);
    EXPECT_EQ(panel->bbtnSearchFriend->width(), 225);
}

TEST_F(OwnMoviesSearchTest, AFilmJustAddedIsShownAndSelectedUntilTheTextChanges)
{
    load(titles);
    search(u"matrix"_qs);
    QTest::mouseClick(grid->inputRowArea(), Qt::LeftButton, {},
                      {grid->columnLeft(OwnColumn::NxTextFilmName) - grid->horizontalScroll() + 6,
                       grid->inputRowArea()->height() / 2});
    KeyboardInput::type(u"Solaris"_qs);
    KeyboardInput::sendKey(Qt::Key_Return);
    ASSERT_SOON(grid->rowCount() == titles.size() + 1 && rowOf(u"Solaris"_qs) >= 0 &&
                grid->cellInt(OwnColumn::NxNumberBaseId, rowOf(u"Solaris"_qs)) != 0);
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"The Matrix Reloaded"_qs, u"Animatrix"_qs,
                                              u"Solaris"_qs));
    EXPECT_THAT(grid->selectedRows(), ElementsAre(rowOf(u"Solaris"_qs)));

    // Add Movie(s) alike; the film added before stays shown, the new ones are the selection.
    AddMoviesCommand command(*own, dispatcher);
    command.showDialog = [](TAddMovie& dialog) {
        dialog.titles = {u"Brazil 2"_qs, u"Stalker"_qs};
        return int(QDialog::Accepted);
    };
    command.AddOneMovieExecute(nullptr);
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"The Matrix Reloaded"_qs, u"Animatrix"_qs,
                                              u"Solaris"_qs, u"Brazil 2"_qs, u"Stalker"_qs));
    EXPECT_THAT(grid->selectedRows(), UnorderedElementsAre(rowOf(u"Brazil 2"_qs), rowOf(u"Stalker"_qs)));
    // A refresh of its own keeps them shown.
    own->RefreshGrid(0, true, false);
    EXPECT_TRUE(grid->rowVisible(rowOf(u"Stalker"_qs)));

    search(u"matri"_qs);
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"The Matrix Reloaded"_qs, u"Animatrix"_qs));
    own->RefreshGrid(0, true, false);
    EXPECT_THAT(shown(), UnorderedElementsAre(u"Matrix"_qs, u"The Matrix Reloaded"_qs, u"Animatrix"_qs));
}
