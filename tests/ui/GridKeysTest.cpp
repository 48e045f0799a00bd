// Every key a keyboard has, sent to every kind of editor of the own movies grid, in the
// input row and in place: nothing crashes or hangs, and what is stored afterwards is sane.
#include "core/CodeTables.h"
#include "exchange/TMessagesDispatcher.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/WaitFor.h"
#include "ui/FilmGrid.h"
#include "ui/OwnMoviesColumns.h"
#include "ui/OwnMoviesGrid.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QTest>

using namespace OwnColumn;

namespace {

// One key press and the test case it stands for. The name ends up in the test's name, so it must
// be unique and made of letters, digits or underscores.
struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Modifiers are given as Qt reports them for a real press, such as Shift with Backtab and the
// keypad flag with Enter. An entry added here runs through both tests below without further
// changes.
const Key kKeys[] = {
    {"Shift", Qt::Key_Shift, Qt::NoModifier},
    {"Control", Qt::Key_Control, Qt::NoModifier},
    {"Alt", Qt::Key_Alt, Qt::NoModifier},
    {"Meta", Qt::Key_Meta, Qt::NoModifier},
    {"AltGr", Qt::Key_AltGr, Qt::NoModifier},
    {"CapitalA", Qt::Key_A, Qt::ShiftModifier},
    {"Left", Qt::Key_Left, Qt::NoModifier},
    {"Right", Qt::Key_Right, Qt::NoModifier},
    {"Up", Qt::Key_Up, Qt::NoModifier},
    {"Down", Qt::Key_Down, Qt::NoModifier},
    {"AltDown", Qt::Key_Down, Qt::AltModifier},
    {"AltUp", Qt::Key_Up, Qt::AltModifier},
    {"ShiftLeft", Qt::Key_Left, Qt::ShiftModifier},
    {"CtrlRight", Qt::Key_Right, Qt::ControlModifier},
    {"Home", Qt::Key_Home, Qt::NoModifier},
    {"End", Qt::Key_End, Qt::NoModifier},
    {"ShiftHome", Qt::Key_Home, Qt::ShiftModifier},
    {"PageUp", Qt::Key_PageUp, Qt::NoModifier},
    {"PageDown", Qt::Key_PageDown, Qt::NoModifier},
    {"F1", Qt::Key_F1, Qt::NoModifier},
    {"F2", Qt::Key_F2, Qt::NoModifier},
    {"F3", Qt::Key_F3, Qt::NoModifier},
    {"F4", Qt::Key_F4, Qt::NoModifier},
    {"F5", Qt::Key_F5, Qt::NoModifier},
    {"F6", Qt::Key_F6, Qt::NoModifier},
    {"F7", Qt::Key_F7, Qt::NoModifier},
    {"F8", Qt::Key_F8, Qt::NoModifier},
    {"F9", Qt::Key_F9, Qt::NoModifier},
    {"F10", Qt::Key_F10, Qt::NoModifier},
    {"F11", Qt::Key_F11, Qt::NoModifier},
    {"F12", Qt::Key_F12, Qt::NoModifier},
    {"Escape", Qt::Key_Escape, Qt::NoModifier},
    {"Tab", Qt::Key_Tab, Qt::NoModifier},
    {"Backtab", Qt::Key_Backtab, Qt::ShiftModifier},
    {"Return", Qt::Key_Return, Qt::NoModifier},
    {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
    {"Delete", Qt::Key_Delete, Qt::NoModifier},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
    {"Insert", Qt::Key_Insert, Qt::NoModifier},
    {"CtrlA", Qt::Key_A, Qt::ControlModifier},
    {"CtrlC", Qt::Key_C, Qt::ControlModifier},
    {"CtrlV", Qt::Key_V, Qt::ControlModifier},
    {"CtrlX", Qt::Key_X, Qt::ControlModifier},
    {"CtrlZ", Qt::Key_Z, Qt::ControlModifier},
    {"CtrlShiftZ", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
    {"CtrlY", Qt::Key_Y, Qt::ControlModifier},
    {"CtrlBackspace", Qt::Key_Backspace, Qt::ControlModifier},
    {"CtrlDelete", Qt::Key_Delete, Qt::ControlModifier},
    {"ShiftInsert", Qt::Key_Insert, Qt::ShiftModifier},
    {"CtrlInsert", Qt::Key_Insert, Qt::ControlModifier},
    {"ShiftDelete", Qt::Key_Delete, Qt::ShiftModifier},
    {"Menu", Qt::Key_Menu, Qt::NoModifier},
};

// Names the key in test output.
void PrintTo(const Key& key, std::ostream* out)
{
    *out << key.name;
}

// The kind only labels failures; the column decides which editor opens.
struct Editor {
    const char* kind;
    int column;
};

// One column stands for each kind of editor, so that every key meets all four.
const Editor kEditors[] = {
    {"text", NxTextFilmName},
    {"combo", NxComboBoxDeviceType},
    {"number", NxNumberFilmsCount},
    {"date", NxDateAdded},
};

// A film as the database holds it, compared with what the grid shows.
struct StoredFilm {
    QString title;
    int count = 0;
    int filmType = 0;
    QDateTime added;
};

// WithParamInterface supplies GetParam() here because the base is already a fixture of its own.
class GridKeysTest : public CatalogueFixture, public ::testing::WithParamInterface<Key> {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
        grid = new FilmGrid;
        own = std::make_unique<OwnMoviesGrid>(*grid, dispatcher);
        grid->resize(1400, 500);
        grid->show();
        grid->activateWindow();
        // Being exposed is not enough here: keys follow the focus, and only an active window has
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid));
        own->PrepereNextGridExecute();
    }
    void TearDown() override
    {
        // The grid is a raw pointer without a parent, so it is deleted by hand, after the object
        // that was built on it.
        own.reset();
        delete grid;
        CatalogueFixture::TearDown();
    }

    // One film, counted 5, shown in the grid.
    void freshCatalogue()
    {
        // One test runs four editors on the same catalogue, so each starts by clearing what the
        // last one stored. Copies go first because they refer to ALL_FILMS.
        execSql(u"delete from FILM_PROPERTIES"_qs);
        execSql(u"delete from ALL_FILMS"_qs);
        const int id = addFilm(u"Film"_qs);
        // A count of 5 makes an unwanted change visible, and the current date satisfies the
        // validity checks in expectSane.
        execSql(
            u"update FILM_PROPERTIES set DEVICE_COUNT=5, ADD_DATE=CURRENT_TIMESTAMP where PROPERTIES_ID=:id"_qs,
            {id});
        own->RefreshGrid(0, true, true);
        filmId = id;
        // A popup closed by the last case may have taken the window's activation along.
        grid->activateWindow();
        ASSERT_SOON(grid->isActiveWindow());
    }
    // Copies with another STATUS are left out. Ordering by PROPERTIES_ID keeps the film from
    // freshCatalogue at index 0 and puts one added by the test after it.
    QList<StoredFilm> storedFilms()
    {
        QList<StoredFilm> films;
        const auto all =
            rows(u"select f.NAME_U, p.DEVICE_COUNT, p.FILM_TYPE, p.ADD_DATE from FILM_PROPERTIES p "
                 "join ALL_FILMS f on f.ID=p.ALL_FILMS_ID where p.STATUS=0 order by p.PROPERTIES_ID"_qs);
        for (const QVariantList& row : all)
            films.append({row[0].toString(), row[1].toInt(), row[2].toInt(), row[3].toDateTime()});
        return films;
    }
    QPoint inputCell(int column) const
    {
        // Converts a column's position into the input row's own coordinates: a left edge of 200
        // with a scroll of 50 gives x = 156, six pixels inside the cell.
        return {grid->columnLeft(column) - grid->horizontalScroll() + 6, grid->inputRowArea()->height() / 2};
    }
    QPoint filmCell(int column) const
    {
        // The cell area is the view's viewport, so the view is its parent, and visualRect already
        // returns the coordinates that the clicks need.
        auto* view = qobject_cast<QAbstractItemView*>(grid->cellArea()->parentWidget());
        return view->visualRect(view->model()->index(0, column)).center();
    }
    // Ends what the key left open the way a user would: popups with Escape, then Enter.
    void finish()
    {
        // Popups can be nested, so each may take its own Escape. The limit of three keeps a popup
        // that refuses to close from hanging the test.
        for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i)
            KeyboardInput::sendKey(Qt::Key_Escape);
        // What the key queued runs first (an Enter's commit), as it would between two keys.
        QCoreApplication::processEvents();
        // Return commits whatever the key left in the editor. It may open a popup itself, hence
        // the second round of Escapes.
        KeyboardInput::sendKey(Qt::Key_Return);
        for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i)
            KeyboardInput::sendKey(Qt::Key_Escape);
        // An in-place editor commits once the key has been handled.
        EXPECT_SOON(!editorInPlace());
    }
    bool editorInPlace() const
    {
        QWidget* focus = QApplication::focusWidget();
        // Focus on the cell area itself means that no editor is open. A popup is a window of its
        // own, so focus inside one does not count either.
        return focus && focus != grid->cellArea() && grid->cellArea()->isAncestorOf(focus);
    }
    // The limits that must hold whatever key was pressed. They say nothing about which value was
    // stored, which the tests check themselves.
    void expectSane(const char* where)
    {
        SCOPED_TRACE(where);
        const QList<StoredFilm> films = storedFilms();
        ASSERT_FALSE(films.isEmpty());
        for (const StoredFilm& film : films) {
            EXPECT_FALSE(film.title.isEmpty());
            EXPECT_LE(film.title.size(), kTitleMaxLength);
            EXPECT_GE(film.count, 1);
            EXPECT_LE(film.count, 1000);
            EXPECT_GE(film.filmType, 0);
            // The stored type must be a valid index: with a table of four entries, 0 to 3 would
            // pass.
            EXPECT_LT(film.filmType, codeTable(CodeTableId::FilmType).size());
            EXPECT_TRUE(film.added.isValid());
            EXPECT_GT(film.added.date().year(), 1900);
        }
        // The grid shows exactly the stored films once the input row's placeholder is gone.
        EXPECT_SOON(grid->rowCount() == films.size());
        QStringList shown, stored;
        for (int row = 0; row < grid->rowCount(); ++row)
            shown << grid->cellText(NxTextFilmName, row);
        for (const StoredFilm& film : films)
            stored << film.title;
        // The grid may order its rows differently from the query, so only the titles are compared.
        shown.sort();
        stored.sort();
        EXPECT_EQ(shown, stored);
        // A popup left open would take the clicks meant for the next editor.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }

    TMessagesDispatcher dispatcher;
    FilmGrid* grid = nullptr;
    std::unique_ptr<OwnMoviesGrid> own;
    int filmId = 0;
};

} // namespace

// Types a title first, so that the new row has a name whichever editor then gets the key. The key
// may add this film or discard it, but it must not touch the stored one.
TEST_P(GridKeysTest, InTheInputRow)
{
    const Key& key = GetParam();
    for (const Editor& editor : kEditors) {
        SCOPED_TRACE(editor.kind);
        freshCatalogue();
        QWidget* input = grid->inputRowArea();
        QTest::mouseClick(input, Qt::LeftButton, {}, inputCell(NxTextFilmName));
        KeyboardInput::type(u"Neu Ж"_qs);
        // The text editor is already open from typing the title, so only the other kinds need
        // another click.
        if (editor.column != NxTextFilmName)
            QTest::mouseClick(input, Qt::LeftButton, {}, inputCell(editor.column));
        // Checked on its own because the next line looks for this widget inside the input row.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        ASSERT_TRUE(input->isAncestorOf(QApplication::focusWidget())) << "no editor open";

        ASSERT_TRUE(KeyboardInput::sendKey(key.key, key.modifiers));
        finish();
        expectSane("input row");
        // What the key did stayed in the input row: the film already there is untouched.
        const QList<StoredFilm> films = storedFilms();
        EXPECT_EQ(films[0].title, u"Film"_qs);
        EXPECT_EQ(films[0].count, 5);
        // The key and the closing Return together may store the row once at most.
        EXPECT_LE(films.size(), 2);
        if (films.size() == 2) {
            // A key may cut or extend "Neu Ж", which leaves the start intact, while the shifted A
            // may replace the text and leave "A".
            EXPECT_TRUE(films[1].title.startsWith(u"Neu"_qs) || films[1].title.startsWith(u"A"_qs))
                << films[1].title.toStdString();
        }
    }
}

// Editing in place must never create or remove a film, and a key sent to one column must leave the
// title and count of the others alone.
TEST_P(GridKeysTest, InPlace)
{
    const Key& key = GetParam();
    for (const Editor& editor : kEditors) {
        SCOPED_TRACE(editor.kind);
        freshCatalogue();
        QWidget* area = grid->cellArea();
        // Taken after freshCatalogue, since it is the position of the newly loaded row.
        const QPoint cell = filmCell(editor.column);
        QTest::mouseClick(area, Qt::LeftButton, {}, cell);
        QTest::mouseDClick(area, Qt::LeftButton, {}, cell);
        ASSERT_TRUE(editorInPlace()) << "no editor open";

        ASSERT_TRUE(KeyboardInput::sendKey(key.key, key.modifiers));
        finish();
        expectSane("in place");
        const QList<StoredFilm> films = storedFilms();
        EXPECT_EQ(films.size(), 1);
        // In the edited column itself the value may change, and only the limits of expectSane
        // apply.
        if (editor.column != NxTextFilmName) {
            EXPECT_EQ(films[0].title, u"Film"_qs);
        }
        if (editor.column != NxNumberFilmsCount) {
            EXPECT_EQ(films[0].count, 5);
        }
    }
}

// Turns each key into a test of its own, for example Keys/GridKeysTest.InPlace/CtrlZ, so a failure
// names the key and the others still run.
INSTANTIATE_TEST_SUITE_P(Keys, GridKeysTest, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<Key>& info) {
                             return std::string(info.param.name);
                         });
