#include "ui/FilmGrid.h"
#include "core/PlatformDateTime.h"
#include "lang/Language.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/WaitFor.h"
#include "ui/GridPictures.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDateEdit>
#include <QDrag>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace {

// The values are column indices and must follow the order of the addColumn calls in
// addFilmColumns: No is 0, Title 1, up to Keep at 8. A column inserted there without a matching
// entry here shifts the ones after it.
enum Column { No, Title, Medium, Count, Rating, Added, LentTo, Id, Keep };

// Dates are held as a count of days from 30 December 1899, with the time of day as the fraction; a
// whole number such as this one is midnight.
const double kDesignDate = 38594.0; // 30 August 2005

// The height is fixed at 16, so a cell's decoration can be recognised by size, for example 27 by
// 16 for a medium.
QPixmap swatch(int width, Qt::GlobalColor color)
{
    QPixmap pixmap(width, 16);
    pixmap.fill(color);
    return pixmap;
}

// The columns of the own movies grid, fewer of them.
void addFilmColumns(FilmGrid& grid)
{
    // Its width of 25 is where the Title column starts, and the geometry checks build their sums
    // on that.
    GridColumn no;
    no.name = u"NxIncrement"_qs;
    no.kind = GridColumnKind::Increment;
    no.width = 25;
    no.headerDisplay = GridDisplay::ImageOnly;
    grid.addColumn(no);

    // The caption stands in the input row while no title has been entered there, and returns once
    // an entry has been accepted.
    GridColumn title;
    title.name = u"NxTextFilmName"_qs;
    title.header = u"Title"_qs;
    title.width = 120;
    title.editable = true;
    title.inputCaption = u"Click here to add new Film"_qs;
    grid.addColumn(title);

    // Cells of this column hold an item's position, so 0 is DVD, 1 is VHS and 2 is Blu-ray. The
    // images run parallel to the items and must keep the same order and number.
    GridColumn medium;
    medium.name = u"NxComboBoxDeviceType"_qs;
    medium.kind = GridColumnKind::ComboBox;
    medium.width = 90;
    medium.editable = true;
    medium.items = {u"DVD"_qs, u"VHS"_qs, u"Blu-ray"_qs};
    medium.itemImages = {swatch(27, Qt::red), swatch(27, Qt::green), swatch(27, Qt::blue)};
    medium.defaultValue = 0;
    grid.addColumn(medium);

    // The maximum matters for layout as well as for input: the width test expects the column to
    // have room for the text 1000.
    GridColumn count;
    count.name = u"NxNumberFilmsCount"_qs;
    count.kind = GridColumnKind::Number;
    count.width = 50;
    count.editable = true;
    count.minimum = 1;
    count.maximum = 1000;
    count.defaultValue = 1;
    grid.addColumn(count);

    // Eleven pictures, for the values 0 to 10. The column is not marked editable, so a double
    // click on it must open no editor.
    GridColumn rating;
    rating.name = u"NxRateFilm"_qs;
    rating.kind = GridColumnKind::Image;
    rating.width = 170;
    for (int stars = 0; stars <= 10; ++stars)
        rating.images.append(swatch(160, Qt::yellow));
    rating.defaultValue = 0;
    grid.addColumn(rating);

    GridColumn added;
    added.name = u"NxDateAdded"_qs;
    added.kind = GridColumnKind::Date;
    added.width = 90;
    added.editable = true;
    added.defaultValue = kDesignDate;
    grid.addColumn(added);

    // With codedItems off the cell stores the text itself, not a position in the list. No default
    // is given, so a new row reads as an empty string here.
    GridColumn lentTo;
    lentTo.name = u"NxComboBoxFriendName"_qs;
    lentTo.kind = GridColumnKind::ComboBox;
    lentTo.codedItems = false;
    lentTo.width = 80;
    lentTo.editable = true;
    lentTo.items = {u"Ann"_qs, u"Bob"_qs};
    grid.addColumn(lentTo);

    // A hidden column still takes up an index, so cells in it are set and read like those of the
    // others.
    GridColumn id;
    id.name = u"NxNumberBaseId"_qs;
    id.kind = GridColumnKind::Number;
    id.visible = false;
    id.defaultValue = 0;
    grid.addColumn(id);

    GridColumn keep;
    keep.name = u"NxCheckPriznak"_qs;
    keep.kind = GridColumnKind::CheckBox;
    keep.visible = false;
    keep.defaultValue = false;
    grid.addColumn(keep);
}

// The cell area is the viewport of the table view, which makes its parent the view itself. The
// cast gives null if the grid is ever built differently, and the helpers below would then
// dereference it.
QTableView* viewOf(const FilmGrid& grid)
{
    return qobject_cast<QTableView*>(grid.cellArea()->parentWidget());
}

// Columns of this model have the grid's own indices, but its rows are the shown ones: with grid
// row 1 hidden, model row 1 is grid row 2.
QAbstractItemModel* modelOf(const FilmGrid& grid)
{
    return viewOf(grid)->model();
}

QHeaderView* headerOf(const FilmGrid& grid)
{
    return viewOf(grid)->horizontalHeader();
}

// Returns the grid row, which counts hidden rows. Outside a bracket the two assignments raise
// cellChanged, so a test that counts signals connects its spy after calling this.
int addFilm(FilmGrid& grid, const QString& title, int count = 1)
{
    const int row = grid.appendRow();
    grid.setCell(Title, row, title);
    grid.setCell(Count, row, count);
    return row;
}

void addFilms(FilmGrid& grid, const QStringList& titles)
{
    for (const QString& title : titles)
        addFilm(grid, title);
}

// Reads the grid's own rows, hidden ones included and in their current order; shownTitles gives
// the view's side of the same data.
QStringList titles(const FilmGrid& grid)
{
    QStringList result;
    for (int row = 0; row < grid.rowCount(); ++row)
        result << grid.cellText(Title, row);
    return result;
}

// Goes through the model rather than the grid, so hidden rows are missing and changes made in an
// open bracket do not appear yet.
QStringList shownTitles(const FilmGrid& grid)
{
    const QAbstractItemModel* model = modelOf(grid);
    QStringList result;
    for (int row = 0; row < model->rowCount(); ++row)
        result << model->index(row, Title).data().toString();
    return result;
}

// The point is in the cell area's coordinates with scrolling taken into account, and shownRow is a
// model row, not a grid row.
QPoint cellCentre(const FilmGrid& grid, int column, int shownRow)
{
    return viewOf(grid)->visualRect(modelOf(grid)->index(shownRow, column)).center();
}

// The section's viewport position already includes scrolling and moved columns. A dx other than 0
// shifts the point off the middle, which a drop needs in order to pass the centre of the target
// section.
QPoint headerPoint(const FilmGrid& grid, int column, int dx = 0)
{
    const QHeaderView* header = headerOf(grid);
    return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2 + dx, 4};
}

// As a platform delivers it: press and release, then the double click and its release.
void doubleClick(QWidget* widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
}

// The assertion needs a function returning void, and on failure it leaves this helper only; the
// calling test carries on with its next line.
void showGrid(FilmGrid& grid, QSize size = {500, 300})
{
    grid.resize(size);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
}

// Collects the messages of one logging category while it lives.
class MessageLog {
public:
    // Keeps the category pointer without copying the text, so the caller must pass a string that
    // outlives the log, such as a literal. One log may live at a time, because the message handler
    // finds it through a single static pointer.
    explicit MessageLog(const char* category)
        : category_(category)
    {
        current_ = this;
        previous_ = qInstallMessageHandler(&MessageLog::handle);
    }
    ~MessageLog()
    {
        // The former handler goes back in before the pointer is cleared, so messages from here on
        // no longer pass through this class.
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }

    QStringList messages;

private:
    // A message handler is a plain function without user data, hence the static pointer. Messages
    // of other categories are passed to the handler that was installed before.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (current_ && context.category && qstrcmp(context.category, current_->category_) == 0)
            current_->messages << text;
        else if (current_ && current_->previous_)
            current_->previous_(type, context, text);
    }

    static inline MessageLog* current_ = nullptr;
    const char* category_;
    QtMessageHandler previous_ = nullptr;
};

// Gives each test a new grid with the nine columns and no rows. The grid is not shown yet; tests
// that click or measure call showGrid first.
class FilmGridTest : public ::testing::Test {
protected:
    FilmGridTest() { addFilmColumns(grid); }

    FilmGrid grid;
};

} // namespace

TEST_F(FilmGridTest, ModelStaysConsistentAndShowsTheVisibleRowsInGridOrder)
{
    // Declared before the tester so that it is already listening when the tester makes its first
    // checks, and is destroyed after it.
    MessageLog log("qt.modeltest");
    // In Warning mode the tester logs a broken model rule under qt.modeltest instead of aborting,
    // so the test can go through its steps and look at the collected messages at the end.
    QAbstractItemModelTester tester(modelOf(grid), QAbstractItemModelTester::FailureReportingMode::Warning);
    addFilms(grid, {u"e"_qs, u"b"_qs, u"d"_qs, u"a"_qs, u"c"_qs});

    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList shown;
    };
    // The steps build on one another, so each row number refers to what the previous step left.
    // After the first two steps the grid holds e, b, d, a, c with a hidden; deleting rows 0 and
    // then 2 removes e and the hidden a, which leaves b, d, c.
    const std::vector<Step> steps = {
        {"hide two rows",
         [&] {
             grid.setRowVisible(1, false);
             grid.setRowVisible(3, false);
         },
         {u"e"_qs, u"d"_qs, u"c"_qs}},
        {"show one again", [&] { grid.setRowVisible(1, true); }, {u"e"_qs, u"b"_qs, u"d"_qs, u"c"_qs}},
        {"delete a shown row", [&] { grid.deleteRow(0); }, {u"b"_qs, u"d"_qs, u"c"_qs}},
        {"delete a hidden row", [&] { grid.deleteRow(2); }, {u"b"_qs, u"d"_qs, u"c"_qs}},
        {"nested brackets",
         [&] {
             // Starts from b, d, c. Row 3 becomes f, b is hidden, d at row 1 is deleted and g is
             // appended, so c, f and g are shown. The inner endUpdate must not publish the
             // half-finished state.
             grid.beginUpdate();
             addFilm(grid, u"f"_qs);
             grid.beginUpdate();
             grid.setRowVisible(0, false);
             grid.deleteRow(1);
             grid.endUpdate();
             addFilm(grid, u"g"_qs);
             grid.endUpdate();
         },
         {u"c"_qs, u"f"_qs, u"g"_qs}},
        {"sort", [&] { grid.sortByColumn(Title, Qt::DescendingOrder); }, {u"g"_qs, u"f"_qs, u"c"_qs}},
        {"delete where", [&] { grid.deleteRowsWhere([](int row) { return row == 1; }); }, {u"g"_qs, u"c"_qs}},
        {"clear", [&] { grid.clearRows(); }, {}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(shownTitles(grid), step.shown) << step.what;
    }
    // The tester reports through the log, not through a failed expectation, so without this check
    // a breach of the model's rules would go unnoticed.
    EXPECT_TRUE(log.messages.isEmpty()) << log.messages.join(u'\n').toStdString();
}

TEST_F(FilmGridTest, RaisesAChangeForEveryAssignmentOutsideBrackets)
{
    const int row = addFilm(grid, u"Heat"_qs);
    QSignalSpy changes(&grid, &FilmGrid::cellChanged);
    QSignalSpy viewUpdates(modelOf(grid), &QAbstractItemModel::dataChanged);

    // Assigning the value already stored counts as a change too: three assignments give three
    // signals although the title stays the same.
    grid.setCell(Title, row, u"Heat"_qs);
    grid.setCell(Title, row, u"Heat"_qs);
    grid.setCell(Count, row, 5);
    ASSERT_EQ(changes.count(), 3);
    EXPECT_EQ(changes[0], (QVariantList{Title, row}));
    EXPECT_EQ(changes[2], (QVariantList{Count, row}));
    ASSERT_EQ(viewUpdates.count(), 3);
    // The first argument of dataChanged is the top left index of the changed range, which must be
    // the cell of the third assignment.
    EXPECT_EQ(viewUpdates[2][0].toModelIndex(), modelOf(grid)->index(0, Count));

    changes.clear();
    viewUpdates.clear();
    grid.beginUpdate();
    grid.beginUpdate();
    grid.setCell(Title, row, u"Ronin"_qs);
    grid.endUpdate();
    // Brackets are counted: two begins and one end leave the grid in update, so the next
    // assignment is still held back from the view.
    EXPECT_TRUE(grid.inUpdate());
    grid.setCell(Count, row, 7);
    EXPECT_EQ(viewUpdates.count(), 0);
    grid.endUpdate();
    EXPECT_FALSE(grid.inUpdate());
    // Assignments made inside a bracket raise no cellChanged, not even when it closes. The view
    // gets a single dataChanged for both cells, and the stored values are the new ones.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(viewUpdates.count(), 1);
    EXPECT_EQ(shownTitles(grid), QStringList{u"Ronin"_qs});
    EXPECT_EQ(grid.cellInt(Count, row), 7);
}

// The typed assignments store what the variant one stores, and raise the same event.
TEST_F(FilmGridTest, TypedAssignmentsMatchTheVariantOnes)
{
    struct Case {
        const char* what;
        int column;
        std::function<void(FilmGrid&, int)> typed;
        QVariant value;
    };
    // The coded combo gets 7 although it has three items, since a code outside the list has to be
    // stored like any other.
    const Case cases[] = {
        {"int into a number", Count, [](FilmGrid& g, int r) { g.setCell(Count, r, 12); }, 12},
        {"int into a coded combo", Medium, [](FilmGrid& g, int r) { g.setCell(Medium, r, 7); }, 7},
        {"text into a coded combo", Medium, [](FilmGrid& g, int r) { g.setCell(Medium, r, u"VHS"_qs); },
         u"VHS"_qs},
        {"int into a date", Added, [](FilmGrid& g, int r) { g.setCell(Added, r, 40000); }, 40000},
        {"double into a date", Added, [](FilmGrid& g, int r) { g.setCell(Added, r, 40000.25); }, 40000.25},
        {"text into free text", LentTo, [](FilmGrid& g, int r) { g.setCell(LentTo, r, u"Ann"_qs); },
         u"Ann"_qs},
        {"int into text", Title, [](FilmGrid& g, int r) { g.setCell(Title, r, 42); }, 42},
        {"bool into a check box", Keep, [](FilmGrid& g, int r) { g.setCell(Keep, r, true); }, true},
        {"int into a check box", Keep, [](FilmGrid& g, int r) { g.setCell(Keep, r, 5); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New rows for each case keep earlier values out of the comparison. The spy is created
        // after both are appended, so the two signals expected are those of the two assignments,
        // the typed one first.
        const int typedRow = grid.appendRow();
        const int variantRow = grid.appendRow();
        QSignalSpy changes(&grid, &FilmGrid::cellChanged);
        c.typed(grid, typedRow);
        grid.setCell(c.column, variantRow, c.value);
        EXPECT_EQ(grid.cell(c.column, typedRow), grid.cell(c.column, variantRow));
        ASSERT_EQ(changes.count(), 2);
        EXPECT_EQ(changes[0], (QVariantList{c.column, typedRow}));
    }
}

TEST_F(FilmGridTest, AnEditorCommitRaisesOneChange)
{
    struct Case {
        Column column;
        QString keys;
        QString stored;
    };
    const std::vector<Case> cases = {{Title, u"Ronin"_qs, u"Ronin"_qs}, {Count, u"7"_qs, u"7"_qs}};
    showGrid(grid);
    const int row = addFilm(grid, u"Heat"_qs);
    for (const Case& c : cases) {
        QSignalSpy changes(&grid, &FilmGrid::cellChanged);
        // Opens the editor as a user would. The grid holds one row, so shown row 0 is also the
        // grid row that the signal must name.
        doubleClick(grid.cellArea(), cellCentre(grid, c.column, 0));
        QWidget* editor = viewOf(grid)->indexWidget(modelOf(grid)->index(0, c.column));
        ASSERT_NE(editor, nullptr) << c.column;
        // The keys must replace the old content, not add to it: a count of 1 with 7 typed has to
        // become 7, not 17.
        QTest::keyClicks(editor, c.keys);
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets work queued by the Return key run before the signals are counted.
        QCoreApplication::processEvents();
        ASSERT_EQ(changes.count(), 1) << c.column;
        EXPECT_EQ(changes[0], (QVariantList{c.column, row}));
        EXPECT_EQ(grid.cellText(c.column, row), c.stored);
    }
}

TEST(FilmGridInputRowTest, EnterAddsARowFromTheInputValuesAndTheDefaults)
{
    struct Case {
        const char* name;
        bool clickFirst;
        bool accept;
    };
    const std::vector<Case> cases = {
        {"typed after a click", true, true},
        {"typed straight away", false, true},
        {"refused", true, false},
    };
    for (const Case& c : cases) {
        FilmGrid grid;
        addFilmColumns(grid);
        showGrid(grid);
        QStringList events;
        // The answer goes back through a reference, so the handler must run directly inside the
        // signal; a queued connection could not pass a reference to the caller's variable.
        QObject::connect(&grid, &FilmGrid::inputAccept, [&](bool& accept) {
            events << u"accept "_qs + grid.inputValue(Title).toString();
            accept = c.accept;
        });
        QObject::connect(&grid, &FilmGrid::cellChanged,
                         [&](int, int row) { events << u"change "_qs + QString::number(row); });
        QObject::connect(&grid, &FilmGrid::inputAdded,
                         [&] { events << u"added "_qs + grid.cellText(Title, grid.rowCount() - 1); });

        // The input row has a model of its own, found as a child of its area. It is separate from
        // the model of the film rows and supplies the caption.
        QWidget* area = grid.inputRowArea();
        const QAbstractItemModel* inputModel = area->findChild<QAbstractItemModel*>();
        ASSERT_NE(inputModel, nullptr);
        EXPECT_EQ(inputModel->index(0, Title).data().toString(), u"Click here to add new Film"_qs);

        // Set before anything is typed, to show that a value given by the program joins the typed
        // title in the new row in place of the column's default of 1.
        grid.setInputValue(Count, 4);
        if (c.clickFirst)
            QTest::mouseClick(area, Qt::LeftButton, {}, {grid.columnLeft(Title) + 10, area->height() / 2});
        // The first key goes to the row, the others where a keyboard sends them.
        const auto target = [area] {
            // Asked again for each key, because the first key may open an editor that then takes
            // the focus. Without focus in the input row the key goes to the area itself.
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == area || area->isAncestorOf(focus)) ? focus : area;
        };
        for (const char c : std::string("Heat"))
            QTest::keyClick(target(), c);
        QTest::keyClick(target(), Qt::Key_Return);

        if (!c.accept) {
            // A refusal ends the entry after the question: no cell change, no added signal and no
            // row.
            EXPECT_EQ(events, QStringList{u"accept Heat"_qs}) << c.name;
            EXPECT_EQ(grid.rowCount(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(grid.rowCount(), 1) << c.name;
        QStringList expected{u"accept Heat"_qs};
        // The new row reports a change for each column from Title to Keep, hidden ones included,
        // which makes eight. The row-number column reports none. With the question before and the
        // added signal after, ten events are expected.
        for (int column = Title; column <= Keep; ++column)
            expected << u"change 0"_qs;
        expected << u"added Heat"_qs;
        EXPECT_EQ(events, expected) << c.name;
        EXPECT_EQ(grid.cellText(Title, 0), u"Heat"_qs);
        EXPECT_EQ(grid.cellInt(Count, 0), 4);
        EXPECT_EQ(grid.cellInt(Medium, 0), 0);
        EXPECT_EQ(grid.cellDate(Added, 0), kDesignDate);
        EXPECT_EQ(grid.cellText(LentTo, 0), QString());
        // After acceptance the input values are invalid again, so the next entry starts empty and
        // does not inherit the count of 4.
        EXPECT_FALSE(grid.inputValue(Title).isValid()) << c.name;
        EXPECT_FALSE(grid.inputValue(Count).isValid()) << c.name;
        EXPECT_EQ(inputModel->index(0, Title).data().toString(), u"Click here to add new Film"_qs);
    }
}

TEST_F(FilmGridTest, CodedComboShowsItemTextAndKeepsCodesOutsideItsItems)
{
    showGrid(grid);
    const int row = addFilm(grid, u"Heat"_qs);
    // The index is used to the end of the test, which works because no row is added, removed or
    // moved after this point.
    const QModelIndex cell = modelOf(grid)->index(0, Medium);

    grid.setCell(Medium, row, 1);
    EXPECT_EQ(grid.displayText(Medium, row), u"VHS"_qs);
    EXPECT_EQ(cell.data().toString(), u"VHS"_qs);
    EXPECT_EQ(cell.data(Qt::DecorationRole).value<QPixmap>().size(), QSize(27, 16));
    // Text assigned to a coded combo is looked up among the items and stored as its position, here
    // 2.
    grid.setCell(Medium, row, u"Blu-ray"_qs);
    EXPECT_EQ(grid.cellInt(Medium, row), 2);

    // The codes of the items run from 0 to 2. A 7 shows neither text nor picture, yet the cell has
    // to keep it.
    grid.setCell(Medium, row, 7);
    EXPECT_EQ(grid.displayText(Medium, row), QString());
    EXPECT_EQ(cell.data().toString(), QString());
    EXPECT_FALSE(cell.data(Qt::DecorationRole).isValid());

    // An editor opened on it and confirmed without a choice writes the code back.
    QSignalSpy changes(&grid, &FilmGrid::cellChanged);
    viewOf(grid)->edit(cell);
    QWidget* editor = viewOf(grid)->indexWidget(cell);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(grid.cellInt(Medium, row), 7);

    // Eight items give the codes 0 to 7, so the stored 7 gains a text without being assigned
    // again.
    QStringList items;
    for (int code = 0; code < 8; ++code)
        items << u"Item %1"_qs.arg(code);
    grid.setColumnItems(Medium, items);
    EXPECT_EQ(cell.data().toString(), u"Item 7"_qs);

    grid.setCell(Medium, row, 1);
    // Affects what the model hands to the view; displayText goes on returning the item's text.
    grid.setCellDisplay(Medium, GridDisplay::ImageOnly);
    EXPECT_FALSE(cell.data().isValid());
    EXPECT_EQ(grid.displayText(Medium, row), u"Item 1"_qs);
}

TEST_F(FilmGridTest, GeometryFollowsScrollingColumnOrderAndTheInputRow)
{
    // The shown columns need at least 625 pixels, so a width of 400 leaves enough range to scroll
    // by 100.
    showGrid(grid, {400, 300});
    addFilms(grid, {u"a"_qs, u"b"_qs, u"c"_qs});
    QScrollBar* scroll = viewOf(grid)->horizontalScrollBar();
    scroll->setValue(100);
    EXPECT_EQ(grid.horizontalScroll(), 100);
    // columnLeft is measured from the start of the columns and ignores scrolling. Subtracting
    // horizontalScroll turns it into a position in the cell area: for Rating, 285 - 100 = 185.
    EXPECT_EQ(grid.columnLeft(Title), 25);
    EXPECT_EQ(grid.columnLeft(Rating), 25 + 120 + 90 + 50);

    const QTableView* view = viewOf(grid);
    const int rowOneY = view->rowViewportPosition(1) + 2;
    const int inRating = grid.columnLeft(Rating) - grid.horizontalScroll() + 5;
    FilmGrid::CellRef ref = grid.cellAt({inRating, rowOneY});
    EXPECT_EQ(ref.column, Rating);
    EXPECT_EQ(ref.row, 1);
    // Below the last row the column is still found, while the row is -1.
    ref = grid.cellAt({inRating, view->rowViewportPosition(2) + view->rowHeight(2) + 5});
    EXPECT_EQ(ref.column, Rating);
    EXPECT_EQ(ref.row, -1);

    // The input row's cells move with the scrolled header.
    QWidget* area = grid.inputRowArea();
    // Count starts at 25 + 120 + 90 = 235, so after scrolling by 100 its input cell and the editor
    // opened in it begin at 135.
    QTest::mouseClick(area, Qt::LeftButton, {}, {grid.columnLeft(Count) - grid.horizontalScroll() + 5, 5});
    auto* countEditor = area->findChild<QSpinBox*>();
    ASSERT_NE(countEditor, nullptr);
    EXPECT_EQ(countEditor->x(), grid.columnLeft(Count) - grid.horizontalScroll());

    // With Rating moved to position 1 and Medium hidden, the order is No, Rating, Title, Count.
    // Hidden columns add no width, so Count starts at 315.
    scroll->setValue(0);
    grid.setColumnPosition(Rating, 1);
    grid.setColumnVisible(Medium, false);
    EXPECT_EQ(grid.columnPosition(Rating), 1);
    EXPECT_EQ(grid.columnLeft(Rating), 25);
    EXPECT_EQ(grid.columnLeft(Count), 25 + 170 + 120);
    ref = grid.cellAt({30, rowOneY});
    EXPECT_EQ(ref.column, Rating);

    for (int row = 0; row < 60; ++row)
        addFilm(grid, u"more"_qs);
    // Contains the whole rectangle, so a row cut off at the top or bottom edge does not count as
    // shown.
    const auto shownWhole = [&](int shownRow) {
        return grid.cellArea()->rect().contains(view->visualRect(modelOf(grid)->index(shownRow, Title)));
    };
    grid.scrollToRow(50);
    EXPECT_TRUE(shownWhole(50));
    // A scroll requested inside a bracket has to hold after it closes, with the row counted after
    // the deletion: row 10 here was row 11 before.
    grid.beginUpdate();
    grid.deleteRow(0);
    grid.scrollToRow(10);
    grid.endUpdate();
    EXPECT_TRUE(shownWhole(10));

    // Mapped to the grid, because the cell area's own origin does not change when the input row
    // above it disappears and the cells move up.
    const int top = grid.cellArea()->mapTo(&grid, QPoint()).y();
    grid.setInputRowEnabled(false);
    EXPECT_FALSE(area->isVisible());
    EXPECT_LT(grid.cellArea()->mapTo(&grid, QPoint()).y(), top);
}

TEST_F(FilmGridTest, CellClickFollowsPressMoveAndReleaseOverACell)
{
    showGrid(grid);
    addFilms(grid, {u"a"_qs, u"b"_qs});
    QStringList events;
    QObject::connect(&grid, &FilmGrid::mousePressed, [&](QMouseEvent* event) {
        events << u"press %1,%2"_qs.arg(event->position().x()).arg(event->position().y());
    });
    QObject::connect(&grid, &FilmGrid::mouseMoved, [&](QMouseEvent*) { events << u"move"_qs; });
    QObject::connect(&grid, &FilmGrid::cellClicked,
                     [&](int column, int row) { events << u"click %1 %2"_qs.arg(column).arg(row); });

    QWidget* area = grid.cellArea();
    // The Rating column is 170 wide, so the start at 20 and the release at 60 lie in the same
    // cell.
    const QPoint start(grid.columnLeft(Rating) + 20, cellCentre(grid, Rating, 1).y());
    QTest::mousePress(area, Qt::LeftButton, {}, start);
    QTest::mouseMove(area, start + QPoint(40, 0));
    QTest::mouseRelease(area, Qt::LeftButton, {}, start + QPoint(40, 0));
    // A move between press and release does not cancel the click; the order press, move, click is
    // part of what callers may rely on.
    EXPECT_EQ(events, (QStringList{u"press %1,%2"_qs.arg(start.x()).arg(start.y()), u"move"_qs,
                                   u"click %1 1"_qs.arg(Rating)}));

    events.clear();
    // Lands past the last row. The press is still reported, but no cell is clicked.
    const QPoint below(start.x(), viewOf(grid)->rowViewportPosition(1) + 60);
    QTest::mouseClick(area, Qt::LeftButton, {}, below);
    EXPECT_EQ(events, QStringList{u"press %1,%2"_qs.arg(below.x()).arg(below.y())});

    // The rating column never opens an editor.
    doubleClick(area, start);
    EXPECT_EQ(viewOf(grid)->indexWidget(modelOf(grid)->index(1, Rating)), nullptr);
    // The first check asks for an editor on this cell; this one makes sure that no widget at all
    // was opened in the cell area.
    EXPECT_TRUE(area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
}

TEST_F(FilmGridTest, HeaderClickSortsAscendingThenTogglesKeepingTies)
{
    showGrid(grid);
    // Enough rows with equal counts for an unstable sort to show.
    QStringList byCount[3];
    // Counts cycle through 0, 1, 2 while the titles fall from t39 to t00. Each list therefore
    // holds its titles in the order they were added, which is the opposite of alphabetical, and a
    // tie broken by title would show.
    for (int row = 0; row < 40; ++row) {
        const QString title = u"t%1"_qs.arg(39 - row, 2, 10, QChar(u'0'));
        addFilm(grid, title, row * 7 % 3);
        byCount[row * 7 % 3] << title;
    }
    QHeaderView* header = headerOf(grid);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerPoint(grid, Count));
    EXPECT_EQ(titles(grid), byCount[0] + byCount[1] + byCount[2]);
    EXPECT_EQ(header->sortIndicatorSection(), Count);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // A second click reverses the groups but not the rows within them, so the result is not simply
    // the ascending list read backwards.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerPoint(grid, Count));
    EXPECT_EQ(titles(grid), byCount[2] + byCount[1] + byCount[0]);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // A click on another column starts with ascending order again, although the last one sorted
    // descending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerPoint(grid, Title));
    QStringList sorted = titles(grid);
    // The numbers in the titles are padded to two digits, so plain string order is the expected
    // order.
    sorted.sort();
    EXPECT_EQ(titles(grid), sorted);
    EXPECT_EQ(shownTitles(grid), sorted);
    EXPECT_EQ(header->sortIndicatorSection(), Title);
}

TEST(FilmGridSortTest, ComparesByTheColumnKind)
{
    struct Case {
        const char* name;
        Column column;
        QVariantList values; // of rows titled r0, r1, ...
        QStringList ascending;
        QStringList descending;
    };
    // In the coded combo case the codes 0, 2, 7, 1 show as DVD, Blu-ray, nothing and VHS. Sorted
    // by text this gives r2, r1, r0, r3, where sorting by code would give r0, r3, r1, r2.
    const std::vector<Case> cases = {
        {"text, letter case aside",
         Title,
         {u"b"_qs, u"A"_qs, u"c"_qs},
         {u"A"_qs, u"b"_qs, u"c"_qs},
         {u"c"_qs, u"b"_qs, u"A"_qs}},
        {"number, not as text",
         Count,
         {10, 9, 100},
         {u"r1"_qs, u"r0"_qs, u"r2"_qs},
         {u"r2"_qs, u"r0"_qs, u"r1"_qs}},
        {"coded combo by its shown text",
         Medium,
         {0, 2, 7, 1},
         {u"r2"_qs, u"r1"_qs, u"r0"_qs, u"r3"_qs},
         {u"r3"_qs, u"r0"_qs, u"r1"_qs, u"r2"_qs}},
        {"free text combo",
         LentTo,
         {u"Bob"_qs, QString(), u"Ann"_qs},
         {u"r1"_qs, u"r2"_qs, u"r0"_qs},
         {u"r0"_qs, u"r2"_qs, u"r1"_qs}},
        {"date", Added, {3.5, 1.25, 2.0}, {u"r1"_qs, u"r2"_qs, u"r0"_qs}, {u"r0"_qs, u"r2"_qs, u"r1"_qs}},
        {"check box, ties kept",
         Keep,
         {true, false, true},
         {u"r1"_qs, u"r0"_qs, u"r2"_qs},
         {u"r0"_qs, u"r2"_qs, u"r1"_qs}},
    };
    for (const Case& c : cases) {
        FilmGrid grid;
        addFilmColumns(grid);
        // The grid is new for each case, so the row number in the title equals the grid row when
        // the value is set.
        for (int row = 0; row < c.values.size(); ++row) {
            addFilm(grid, u"r%1"_qs.arg(row));
            grid.setCell(c.column, row, c.values[row]);
        }
        grid.sortByColumn(c.column, Qt::AscendingOrder);
        EXPECT_EQ(titles(grid), c.ascending) << c.name;
        // Sorts what the ascending pass left. For the check boxes that is r1, r0, r2, and since
        // ties keep their order the result is r0, r2, r1.
        grid.sortByColumn(c.column, Qt::DescendingOrder);
        EXPECT_EQ(titles(grid), c.descending) << c.name;
    }
}

TEST_F(FilmGridTest, HiddenRowsKeepTheirIndicesAndAreLeftOutOfTheView)
{
    showGrid(grid);
    addFilms(grid, {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs});
    grid.setRowVisible(1, false);
    grid.setRowVisible(3, false);
    EXPECT_EQ(shownTitles(grid), (QStringList{u"a"_qs, u"c"_qs, u"e"_qs}));
    EXPECT_EQ(grid.cellText(Title, 3), u"d"_qs);
    EXPECT_FALSE(grid.rowVisible(3));
    // The second shown row is c, whose grid row is 2: cellAt translates a point back to grid rows.
    EXPECT_EQ(grid.cellAt(cellCentre(grid, Title, 1)).row, 2);

    grid.setRowSelected(2, true);
    grid.setRowSelected(3, true); // hidden: cannot be selected
    EXPECT_EQ(grid.selectedRows(), std::vector<int>{2});
    EXPECT_FALSE(grid.rowSelected(3));

    // Inside the bracket the grid already answers with the new visibility, while the model still
    // has its three rows until endUpdate.
    grid.beginUpdate();
    grid.setRowVisible(1, true);
    EXPECT_TRUE(grid.rowVisible(1));
    EXPECT_EQ(modelOf(grid)->rowCount(), 3);
    grid.endUpdate();
    EXPECT_EQ(shownTitles(grid), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"e"_qs}));
    // The row that reappears lies above the selected one in the view, and the selection must stay
    // with c, not with a position in the view.
    EXPECT_EQ(grid.selectedRows(), std::vector<int>{2});
}

TEST_F(FilmGridTest, RowsLeaveInOnePassAndTheSelectionStaysWithItsRows)
{
    addFilms(grid, {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs});
    grid.setRowSelected(1, true);
    grid.setRowSelected(4, true);

    std::vector<int> asked;
    // The predicate sees the row numbers from before the deletion, once each and in rising order,
    // so it can look things up by the old indices.
    grid.deleteRowsWhere([&](int row) {
        asked.push_back(row);
        return row == 0 || row == 2 || row == 5;
    });
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(titles(grid), (QStringList{u"b"_qs, u"d"_qs, u"e"_qs}));
    // Of a to f, the rows b, d and e remain. The selected b and e move from 1 and 4 to 0 and 2.
    EXPECT_EQ(grid.selectedRows(), (std::vector<int>{0, 2}));

    // Deleting b takes its selection along, and e moves to row 1. The selection can be read and
    // changed before the bracket closes, even for g, which was added inside it.
    grid.beginUpdate();
    grid.deleteRow(0);
    const int added = addFilm(grid, u"g"_qs);
    EXPECT_EQ(grid.selectedRows(), std::vector<int>{1});
    EXPECT_TRUE(grid.rowSelected(1));
    grid.setRowSelected(added, true);
    grid.endUpdate();
    EXPECT_EQ(titles(grid), (QStringList{u"d"_qs, u"e"_qs, u"g"_qs}));
    EXPECT_EQ(grid.selectedRows(), (std::vector<int>{1, 2}));

    // Sorting moves the selection with its rows: e and g were at 1 and 2 and are now at 1 and 0,
    // and selectedRows lists them in rising order.
    grid.sortByColumn(Title, Qt::DescendingOrder);
    EXPECT_EQ(titles(grid), (QStringList{u"g"_qs, u"e"_qs, u"d"_qs}));
    EXPECT_EQ(grid.selectedRows(), (std::vector<int>{0, 1}));
}

TEST(FilmGridColumnTest, MovesAndResizesAreReported)
{
    struct Case {
        const char* name;
        std::function<void(FilmGrid&)> act;
        QStringList events;
    };
    // Moves in two steps: the first 12 pixels get past the distance at which the header starts a
    // drag, the second goes to the target. This is also why dragging an edge reports two resizes.
    const auto dragOnHeader = [](FilmGrid& grid, QPoint from, QPoint to) {
        QWidget* header = headerOf(grid)->viewport();
        QTest::mousePress(header, Qt::LeftButton, {}, from);
        QTest::mouseMove(header, from + QPoint(to.x() > from.x() ? 12 : -12, 0));
        QTest::mouseMove(header, to);
        QTest::mouseRelease(header, Qt::LeftButton, {}, to);
    };
    // A move is reported as column, old position, new position. The column keeps its own index, so
    // Title dragged behind Count gives 1 1 3, and Rating moved to the front gives 4 4 0.
    const std::vector<Case> cases = {
        {"the user drags a header section",
         [&](FilmGrid& grid) { dragOnHeader(grid, headerPoint(grid, Title), headerPoint(grid, Count, 5)); },
         {u"moved 1 1 3"_qs}},
        {"the program moves a column",
         [](FilmGrid& grid) { grid.setColumnPosition(Rating, 0); },
         {u"moved 4 4 0"_qs}},
        {"the user drags a section edge",
         [&](FilmGrid& grid) {
             // One pixel inside the right end of Title, at 25 + 120 - 1 = 144, where the header
             // takes a press as a resize. Dragging by 30 makes the width 150.
             const QPoint edge(grid.columnLeft(Title) + grid.columnWidth(Title) - 1, 4);
             dragOnHeader(grid, edge, edge + QPoint(30, 0));
             EXPECT_EQ(grid.columnWidth(Title), 150);
         },
         {u"resized 1"_qs, u"resized 1"_qs}},
        {"the program sets a width",
         [](FilmGrid& grid) { grid.setColumnWidth(Title, 200); },
         {u"resized 1"_qs}},
        {"the program hides and shows a column",
         [](FilmGrid& grid) {
             // Hiding and showing a column must not be reported as a resize, and the column must
             // come back with its former width of 50.
             grid.setColumnVisible(Count, false);
             EXPECT_FALSE(grid.columnVisible(Count));
             grid.setColumnVisible(Count, true);
             EXPECT_EQ(headerOf(grid)->sectionSize(Count), 50);
         },
         {}},
    };
    for (const Case& c : cases) {
        FilmGrid grid;
        addFilmColumns(grid);
        // Wide enough for the shown columns without scrolling, so columnLeft can serve directly as
        // a header position. The signals are connected after this, which keeps resizes from the
        // first layout out of the list.
        showGrid(grid, {800, 300});
        QStringList events;
        QObject::connect(&grid, &FilmGrid::columnMoved, [&](int column, int from, int to) {
            events << u"moved %1 %2 %3"_qs.arg(column).arg(from).arg(to);
        });
        QObject::connect(&grid, &FilmGrid::columnResized,
                         [&](int column) { events << u"resized %1"_qs.arg(column); });
        c.act(grid);
        EXPECT_EQ(events, c.events) << c.name;
    }
}

namespace {

// Records the drags it is asked to run instead of running them.
class DragRecordingGrid : public FilmGrid {
public:
    // Holds a copy of the format names, so nothing here depends on the drag object or its data
    // staying alive.
    struct Drag {
        QStringList formats;
        QObject* source;
    };
    std::vector<Drag> drags;

protected:
    // Takes the place of running the drag, which would wait for a real pointer to drop it and hold
    // up the test.
    void execRowDrag(QDrag* drag) override { drags.push_back({drag->mimeData()->formats(), drag->source()}); }
};

} // namespace

TEST(FilmGridDragTest, StartsOnlyOnceThePointerHasMovedTheDragDistance)
{
    struct Case {
        const char* name;
        Column pressed;
        // Added to the platform's start distance, so -1 is one pixel short of it and 0 is exactly
        // enough. With a distance of 10 the cases move 9, 10 and 30 pixels.
        int distance; // relative to the platform's drag distance
        bool starts;
    };
    const std::vector<Case> cases = {
        {"row number, short of the distance", No, -1, false},
        {"row number, the whole distance", No, 0, true},
        {"other column, far", Title, 20, false},
    };
    for (const Case& c : cases) {
        DragRecordingGrid grid;
        addFilmColumns(grid);
        showGrid(grid);
        addFilms(grid, {u"a"_qs, u"b"_qs, u"c"_qs});
        // As the program does: the row-number column arms a drag, any other ends it.
        QObject::connect(&grid, &FilmGrid::cellSelected, [&](int column, int) {
            if (column == No)
                grid.beginDrag();
            else
                grid.endDrag();
        });
        // Rows 0 and 2 are selected and the press goes to row 2. A press that reduced the
        // selection to its own row would lose row 0 from the drag.
        grid.setRowSelected(0, true);
        grid.setRowSelected(2, true);

        QWidget* area = grid.cellArea();
        const QPoint from(grid.columnLeft(c.pressed) + 4, cellCentre(grid, c.pressed, 2).y());
        const QPoint to = from + QPoint(QApplication::startDragDistance() + c.distance, 0);
        QTest::mousePress(area, Qt::LeftButton, {}, from);
        QTest::mouseMove(area, to);
        // A started drag is recorded during the move, so that branch sends no release. The other
        // branch releases first and then makes sure that nothing was started late.
        if (c.starts) {
            ASSERT_EQ(grid.drags.size(), 1u) << c.name;
            EXPECT_TRUE(grid.drags[0].formats.contains(FilmGrid::dragMimeType()));
            EXPECT_EQ(grid.drags[0].source, &grid);
            // The rows selected before the press are the ones dragged.
            EXPECT_EQ(grid.selectedRows(), (std::vector<int>{0, 2})) << c.name;
        } else {
            QTest::mouseRelease(area, Qt::LeftButton, {}, to);
            EXPECT_TRUE(grid.drags.empty()) << c.name;
        }
    }
}

TEST_F(FilmGridTest, AnOpenEditorOutlivesAChangeOfTheRows)
{
    showGrid(grid);
    // The focus widget is known to the application only for an active window, and both editorOpen
    // and the typed keys depend on it.
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    addFilms(grid, {u"a"_qs, u"b"_qs, u"c"_qs});
    doubleClick(grid.cellArea(), cellCentre(grid, Title, 1));
    // An editor counts as open when the focus is on a widget inside the cell area, but not on the
    // area itself.
    const auto editorOpen = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus != grid.cellArea() && grid.cellArea()->isAncestorOf(focus);
    };
    ASSERT_TRUE(editorOpen());
    KeyboardInput::type(u"Ro"_qs);

    // Rows come and go above the edited one, in a bracket that ends with a model reset.
    grid.beginUpdate();
    // The edited row b moves from 1 to 0 when a is deleted. The typing so far must survive this,
    // and the rest must go to the same film: Ro and nin end up as Ronin in row 0.
    grid.deleteRow(0);
    addFilm(grid, u"d"_qs);
    grid.endUpdate();
    ASSERT_TRUE(editorOpen());
    KeyboardInput::type(u"nin"_qs);
    KeyboardInput::sendKey(Qt::Key_Return);
    EXPECT_SOON(!editorOpen());
    EXPECT_EQ(titles(grid), (QStringList{u"Ronin"_qs, u"c"_qs, u"d"_qs}));

    // An editor whose row goes is closed with it.
    doubleClick(grid.cellArea(), cellCentre(grid, Title, 2));
    KeyboardInput::type(u"x"_qs);
    ASSERT_TRUE(editorOpen());
    // Row 2 is the one being edited. Its editor closes, the typed x is written to no other row,
    // and the focus returns to the view so that the keyboard goes on working there.
    grid.deleteRowsWhere([](int row) { return row == 2; });
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(QApplication::focusWidget(), viewOf(grid));
    EXPECT_EQ(titles(grid), (QStringList{u"Ronin"_qs, u"c"_qs}));
}

TEST_F(FilmGridTest, ColumnsAreAtLeastAsWideAsTheirValues)
{
    showGrid(grid);
    const QFontMetrics metrics = viewOf(grid)->fontMetrics();
    EXPECT_EQ(grid.columnWidth(No), 25); // wide enough for two digits already
    // The column was made 50 wide, but it has to fit its largest allowed value, even though no row
    // holds that value.
    EXPECT_GT(grid.columnWidth(Count), metrics.horizontalAdvance(u"1000"_qs));
    EXPECT_GE(grid.columnWidth(Title), 120);

    // Row numbers that gain digits widen their column; a few rows more keep it.
    grid.beginUpdate();
    // Rows are appended in one bracket, so the view is updated once instead of 10000 times.
    for (int row = 0; row < 10000; ++row)
        grid.appendRow();
    grid.endUpdate();
    const int wide = grid.columnWidth(No);
    EXPECT_GT(wide, metrics.horizontalAdvance(u"10000"_qs));
    // Row 10001 has five digits like row 10000, so the width has no reason to change.
    addFilm(grid, u"one more"_qs);
    EXPECT_EQ(grid.columnWidth(No), wide);

    // Longer items widen a coded column; a width set by the user or a layout stays as set.
    grid.setColumnItems(Medium, {u"DVD"_qs, u"A much longer medium than the column was made for"_qs});
    EXPECT_GT(grid.columnWidth(Medium),
              metrics.horizontalAdvance(u"A much longer medium than the column was made for"_qs));
    grid.setColumnWidth(Medium, 30);
    EXPECT_EQ(grid.columnWidth(Medium), 30);
    // The width needed by the values is still reported after a smaller one has been set; the set
    // width takes precedence without replacing it.
    EXPECT_GT(grid.columnMinimumWidth(Medium), 30);
}

namespace {

// How far a cell's pixels stand out from its background, on average, where two pictures of
// the same size differ: the parts the second one has of its own.
double prominenceWhereTheyDiffer(const QImage& cell, const QImage& other)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            ++counts[cell.pixel(x, y)];
    const QRgb background =
        std::max_element(counts.keyValueBegin(), counts.keyValueEnd(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    double sum = 0;
    int n = 0;
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            if (cell.pixel(x, y) == other.pixel(x, y))
                continue;
            sum += std::abs(qGray(cell.pixel(x, y)) - qGray(background));
            ++n;
        }
    }
    return n > 0 ? sum / n : 0;
}

} // namespace

TEST(FilmGridPaintTest, ASelectedRowShowsItsRating)
{
    FilmGrid grid;
    GridColumn rating;
    rating.name = u"NxRateFilm"_qs;
    rating.kind = GridColumnKind::Image;
    rating.width = 170;
    rating.images = GridPictures::ratingStrips();
    rating.defaultValue = 0;
    grid.addColumn(rating);
    // Rows 0 to 2 selected, 3 to 5 the same ratings unselected.
    const QList<int> ratings{0, 3, 10, 0, 3, 10};
    for (int stars : ratings)
        grid.setCell(0, grid.appendRow(), stars);
    showGrid(grid);
    for (int row = 0; row < 3; ++row)
        grid.setRowSelected(row, true);

    const QImage shot = grid.cellArea()->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const auto cell = [&](int row) {
        const QRect r = viewOf(grid)->visualRect(modelOf(grid)->index(row, 0));
        return shot.copy(QRect(r.topLeft() * ratio, r.size() * ratio));
    };
    // The selection shows.
    EXPECT_NE(cell(1), cell(4));
    for (int first : {0, 3}) {
        const char* const state = first == 0 ? "selected" : "not selected";
        const QImage none = cell(first), three = cell(first + 1), ten = cell(first + 2);
        EXPECT_NE(three, ten) << state;
        EXPECT_NE(none, three) << state;
        // Of the rating 3's stars, the three lit ones (where it differs from rating 0) stand out
        // more than the seven others (where rating 10 differs from it).
        const double lit = prominenceWhereTheyDiffer(three, none);
        const double unlit = prominenceWhereTheyDiffer(three, ten);
        EXPECT_GT(lit, unlit) << state;
    }
}

TEST_F(FilmGridTest, DatesSpeakTheLanguageChosenNotTheDefaultLocale)
{
    const QLocale defaultLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto languageOf = [](int languageId) {
        return Language(LanguageFile::parse(u"[Language]\nLangId=%1\n"_qs.arg(languageId).toUtf8()));
    };
    showGrid(grid);
    const int row = addFilm(grid, u"Heat"_qs);
    const QDate date(2026, 12, 31);
    grid.setCell(Added, row, toPlatformDateTime(date.startOfDay()));

    const struct {
        int languageId;
        QLocale locale;
    } cases[] = {
        {1049, QLocale(QLocale::Russian, QLocale::Russia)},
        {1033, QLocale(QLocale::English, QLocale::UnitedStates)},
        {1049, QLocale(QLocale::Russian, QLocale::Russia)},
    };
    for (const auto& c : cases) {
        setCurrentLanguage(0, languageOf(c.languageId));
        viewOf(grid)->viewport()->update();
        const QString format = c.locale.dateFormat(QLocale::ShortFormat);
        EXPECT_EQ(modelOf(grid)->index(0, Added).data().toString(), c.locale.toString(date, format))
            << c.languageId;

        doubleClick(grid.cellArea(), cellCentre(grid, Added, 0));
        auto* editor = qobject_cast<QDateEdit*>(viewOf(grid)->indexWidget(modelOf(grid)->index(0, Added)));
        ASSERT_NE(editor, nullptr) << c.languageId;
        EXPECT_EQ(editor->displayFormat(), format) << c.languageId;
        EXPECT_EQ(editor->locale(), c.locale) << c.languageId;
        EXPECT_EQ(editor->text(), c.locale.toString(date, format)) << c.languageId;
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_SOON(viewOf(grid)->indexWidget(modelOf(grid)->index(0, Added)) == nullptr);
    }
    // The stored value is the same whatever the language shows.
    EXPECT_EQ(grid.cellDate(Added, row), toPlatformDateTime(date.startOfDay()));

    resetCurrentLanguage();
    QLocale::setDefault(defaultLocale);
}

TEST_F(FilmGridTest, ASortedGridPutsRowsWrittenInABracketInTheirPlaces)
{
    struct Case {
        const char* name;
        Column column;
        Qt::SortOrder order;
        std::function<QVariant(int seed)> value;
    };
    const std::vector<Case> cases = {
        {"title ascending", Title, Qt::AscendingOrder,
         [](int s) { return QVariant(u"t%1"_qs.arg(s * 37 % 101)); }},
        {"title descending", Title, Qt::DescendingOrder,
         [](int s) { return QVariant(s % 3 ? u"Ä%1"_qs.arg(s * 37 % 101) : u"a%1"_qs.arg(s)); }},
        {"title ascending, mixed case", Title, Qt::AscendingOrder,
         [](int s) {
             return QVariant(s % 2 ? u"STRASSE %1"_qs.arg(s * 37 % 101) : u"Solaris %1"_qs.arg(s));
         }},
        {"count descending, many ties", Count, Qt::DescendingOrder,
         [](int s) { return QVariant(1 + s * 7 % 4); }},
        {"date ascending", Added, Qt::AscendingOrder,
         [](int s) { return QVariant(kDesignDate + s * 13 % 29); }},
        {"coded combo by its text", Medium, Qt::AscendingOrder, [](int s) { return QVariant(s * 5 % 3); }},
    };
    for (const Case& c : cases) {
        FilmGrid grid;
        addFilmColumns(grid);
        QAbstractItemModelTester tester(modelOf(grid),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        int seed = 0;
        const auto add = [&] {
            const int row = addFilm(grid, u"r%1"_qs.arg(seed));
            grid.setCell(c.column, row, c.value(seed));
            ++seed;
            return row;
        };
        for (int i = 0; i < 30; ++i)
            add();
        grid.sortByColumn(c.column, c.order);
        const QString selected = grid.cellText(Title, 4);
        grid.setRowSelected(4, true);
        {
            FilmGridUpdate update(grid);
            for (int i = 0; i < 12; ++i)
                add();
            grid.setCell(c.column, 0, c.value(seed++)); // an existing row's value changes
            grid.setCell(c.column, 9, c.value(seed++));
            grid.deleteRow(3);
        }
        {
            FilmGridUpdate update(grid); // rows a merge appends, and nothing else
            for (int i = 0; i < 5; ++i)
                add();
        }
        EXPECT_EQ(grid.rowCount(), 46) << c.name;
        EXPECT_EQ(grid.sortIndicatorColumn(), c.column) << c.name;
        EXPECT_EQ(headerOf(grid)->sortIndicatorSection(), c.column) << c.name;
        // In order already: sorting again, which keeps ties in place, moves nothing.
        const QStringList placed = titles(grid);
        grid.sortByColumn(c.column, c.order);
        EXPECT_EQ(titles(grid), placed) << c.name;
        EXPECT_EQ(shownTitles(grid), placed) << c.name;
        ASSERT_EQ(grid.selectedRows().size(), 1u) << c.name;
        EXPECT_EQ(grid.cellText(Title, grid.selectedRows().front()), selected) << c.name;
    }
}

TEST_F(FilmGridTest, AChangeOutsideBracketsThatBreaksTheOrderEndsTheSort)
{
    showGrid(grid);
    addFilms(grid, {u"c"_qs, u"a"_qs, u"e"_qs});
    QTest::mouseClick(headerOf(grid)->viewport(), Qt::LeftButton, {}, headerPoint(grid, Title));
    ASSERT_EQ(titles(grid), (QStringList{u"a"_qs, u"c"_qs, u"e"_qs}));

    grid.setCell(Title, 1, u"b"_qs); // still between its neighbours
    grid.setCell(Count, 0, 9);       // not the sort column
    EXPECT_EQ(grid.sortIndicatorColumn(), Title);
    EXPECT_EQ(headerOf(grid)->sortIndicatorSection(), Title);

    grid.setCell(Title, 0, u"z"_qs);
    EXPECT_EQ(titles(grid), (QStringList{u"z"_qs, u"b"_qs, u"e"_qs}))
        << "the row stays where the user sees it";
    EXPECT_EQ(grid.sortIndicatorColumn(), -1);
    EXPECT_EQ(headerOf(grid)->sortIndicatorSection(), -1);
    {
        FilmGridUpdate update(grid);
        addFilm(grid, u"a"_qs);
    }
    EXPECT_EQ(titles(grid), (QStringList{u"z"_qs, u"b"_qs, u"e"_qs, u"a"_qs}));

    // The next click sorts ascending again, and an append out of order ends it too.
    QTest::mouseClick(headerOf(grid)->viewport(), Qt::LeftButton, {}, headerPoint(grid, Title));
    EXPECT_EQ(titles(grid), (QStringList{u"a"_qs, u"b"_qs, u"e"_qs, u"z"_qs}));
    EXPECT_EQ(headerOf(grid)->sortIndicatorOrder(), Qt::AscendingOrder);
    addFilm(grid, u"m"_qs);
    EXPECT_EQ(titles(grid).back(), u"m"_qs);
    EXPECT_EQ(headerOf(grid)->sortIndicatorSection(), -1);
}

TEST_F(FilmGridTest, TheInputRowsRowIsLastForItsHandlersThenTakesItsPlace)
{
    showGrid(grid);
    addFilms(grid, {u"c"_qs, u"a"_qs});
    grid.sortByColumn(Title, Qt::DescendingOrder);
    QString lastSeen;
    QObject::connect(&grid, &FilmGrid::inputAdded,
                     [&] { lastSeen = grid.cellText(Title, grid.rowCount() - 1); });
    QWidget* area = grid.inputRowArea();
    QTest::mouseClick(area, Qt::LeftButton, {}, {grid.columnLeft(Title) + 10, area->height() / 2});
    const auto target = [area] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == area || area->isAncestorOf(focus)) ? focus : area;
    };
    QTest::keyClick(target(), 'b');
    QTest::keyClick(target(), Qt::Key_Return);
    ASSERT_SOON(grid.rowCount() == 3);
    EXPECT_EQ(lastSeen, u"b"_qs);
    EXPECT_EQ(titles(grid), (QStringList{u"c"_qs, u"b"_qs, u"a"_qs}));
    EXPECT_EQ(shownTitles(grid), titles(grid));
    EXPECT_EQ(headerOf(grid)->sortIndicatorSection(), Title);
    EXPECT_EQ(headerOf(grid)->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(FilmGridTest, TheDesignIndicatorAloneKeepsNoOrder)
{
    addFilms(grid, {u"b"_qs, u"c"_qs});
    grid.setSortIndicator(Title, Qt::DescendingOrder);
    {
        FilmGridUpdate update(grid);
        addFilm(grid, u"z"_qs);
        grid.setCell(Title, 0, u"a"_qs);
    }
    EXPECT_EQ(titles(grid), (QStringList{u"a"_qs, u"c"_qs, u"z"_qs}));
    EXPECT_EQ(headerOf(grid)->sortIndicatorSection(), Title);
}

// Texts written over and over, one longer than any block of texts, and numbers that outgrow 16
// bits: every cell keeps what was last written, through sorts and deletions.
TEST(FilmGridCellsTest, TextsWrittenOverAndNumbersOfAnySizeKeepTheirValues)
{
    FilmGrid grid;
    GridColumn text;
    text.name = u"text"_qs;
    text.kind = GridColumnKind::Text;
    GridColumn number;
    number.name = u"number"_qs;
    number.kind = GridColumnKind::Number;
    number.defaultValue = 0;
    const int texts = grid.addColumn(text);
    const int numbers = grid.addColumn(number);
    const int count = 300;
    std::vector<QString> expectedTexts(count);
    std::vector<int> expectedNumbers(count);
    for (int row = 0; row < count; ++row) {
        grid.appendRow();
        expectedNumbers[static_cast<size_t>(row)] = row % 7;
        grid.setCell(numbers, row, row % 7);
    }
    // Far more text written than kept: the texts no cell holds are dropped along the way.
    for (int round = 0; round < 12; ++round) {
        for (int row = 0; row < count; ++row) {
            const QString value = QString(1000, QChar(u'a' + round)) + QString::number(row);
            grid.setCell(texts, row, value);
            expectedTexts[static_cast<size_t>(row)] = value;
        }
    }
    const QString longText = QString((1 << 20) + 5, u'Ж');
    grid.setCell(texts, 5, longText);
    expectedTexts[5] = longText;
    grid.setCell(texts, 6, QString());
    expectedTexts[6].clear();
    const std::vector<int> large = {100000, -40000, 32768, -32769, 2147483647};
    for (size_t i = 0; i < large.size(); ++i) {
        grid.setCell(numbers, static_cast<int>(10 + i), large[i]);
        expectedNumbers[10 + i] = large[i];
    }
    const auto expectCells = [&](const char* after) {
        ASSERT_EQ(grid.rowCount(), static_cast<int>(expectedTexts.size()));
        for (int row = 0; row < grid.rowCount(); ++row) {
            EXPECT_EQ(grid.cellText(texts, row), expectedTexts[static_cast<size_t>(row)])
                << after << " " << row;
            EXPECT_EQ(grid.cellInt(numbers, row), expectedNumbers[static_cast<size_t>(row)])
                << after << " " << row;
        }
    };
    expectCells("written");

    grid.sortByColumn(numbers, Qt::DescendingOrder);
    std::vector<size_t> order(expectedTexts.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return expectedNumbers[a] > expectedNumbers[b]; });
    std::vector<QString> sortedTexts;
    std::vector<int> sortedNumbers;
    for (size_t at : order) {
        sortedTexts.push_back(expectedTexts[at]);
        sortedNumbers.push_back(expectedNumbers[at]);
    }
    expectedTexts = sortedTexts;
    expectedNumbers = sortedNumbers;
    expectCells("sorted");
    EXPECT_EQ(grid.cellInt(numbers, 0), 2147483647);

    grid.deleteRowsWhere([&](int row) { return row % 3 == 0; });
    grid.deleteRow(0);
    std::vector<QString> keptTexts;
    std::vector<int> keptNumbers;
    for (size_t row = 0; row < expectedTexts.size(); ++row) {
        if (row % 3 != 0) {
            keptTexts.push_back(expectedTexts[row]);
            keptNumbers.push_back(expectedNumbers[row]);
        }
    }
    keptTexts.erase(keptTexts.begin());
    keptNumbers.erase(keptNumbers.begin());
    expectedTexts = keptTexts;
    expectedNumbers = keptNumbers;
    expectCells("deleted");
}
