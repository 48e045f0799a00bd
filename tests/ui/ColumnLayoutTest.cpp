#include "ui/ColumnLayout.h"
#include "core/SettingKeys.h"
#include "lang/Language.h"
#include "lang/LanguageFile.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/WaitFor.h"
#include "ui/FilmGrid.h"
#include "ui/FriendsMoviesColumns.h"
#include "ui/OwnMoviesColumns.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace OwnColumn;

namespace {

QHeaderView* headerOf(const FilmGrid& grid)
{
    // Relies on the cell area being the table view's viewport, so that its parent is the view
    // itself.
    return qobject_cast<QTableView*>(grid.cellArea()->parentWidget())->horizontalHeader();
}

QSettings settings()
{
    // QSettings cannot be copied; returning the temporary directly works because it is constructed
    // in the caller's place.
    return QSettings(QStringLiteral("Tallowmere"), QStringLiteral("Reelbook"));
}

// Every value in the settings, as stored.
std::map<QString, QString> storedValues()
{
    std::map<QString, QString> values;
    QSettings s = settings();
    for (const QString& key : s.allKeys())
        values[key] = s.value(key).toString();
    return values;
}

std::optional<int> stored(const QString& name, int column)
{
    // Keys are the name followed by the column number, such as "ColumnPos13". The result is empty
    // when nothing is stored, which the tests tell apart from a stored -1 for a hidden column.
    return storedInteger(name + QString::number(column));
}

// The two grids, the Columns menu in the menu bar and the switch on a toolbar, started as the
// main window starts them: menus built, switch restored, then the layout ready.
struct Window {
    QMainWindow window;
    FilmGrid* own = nullptr;
    FilmGrid* friends = nullptr;
    QMenu* columns = nullptr;
    QMenu* ownMenu = nullptr;
    QMenu* friendsMenu = nullptr;
    QToolBar* toolbar = nullptr;
    QAction* hideCaptions = nullptr;
    // Declared last because the layout works on the grids, menus and action above.
    std::unique_ptr<ColumnLayout> layout;

    Window()
    {
        auto* client = new QWidget;
        auto* row = new QHBoxLayout(client);
        own = new FilmGrid;
        friends = new FilmGrid;
        addOwnMoviesColumns(*own);
        addFriendsMoviesColumns(*friends);
        // Of the two grids, just the friends one goes without an input row.
        friends->setInputRowEnabled(false);
        row->addWidget(own, 3);
        row->addWidget(friends, 2);
        window.setCentralWidget(client);
        // The placeholder texts and the disabled switch must be gone once the layout has started;
        // the first test checks for the real titles and an enabled switch.
        columns = window.menuBar()->addMenu(QStringLiteral("placeholder"));
        ownMenu = columns->addMenu(QStringLiteral("placeholder"));
        friendsMenu = columns->addMenu(QStringLiteral("placeholder"));
        hideCaptions = new QAction(QStringLiteral("placeholder"), &window);
        hideCaptions->setEnabled(false);
        toolbar = window.addToolBar(QStringLiteral("Movies Toolbar"));
        toolbar->addAction(hideCaptions);

        layout =
            std::make_unique<ColumnLayout>(*own, *ownMenu, *friends, *friendsMenu, *columns, *hideCaptions);
        // Restoring the switch before the layout is ready lets the widths be applied for the right
        // view from the start. A stored compact view must come up with its compact widths.
        layout->BuildColumnMenus();
        layout->restoreCaptions();
        layout->setLayoutReady(true);
        // The drag helpers press at viewport positions, so the sections they use must not be
        // scrolled out of sight. Split 3 to 2, this width gives the own grid about 1900 pixels.
        window.resize(3200, 500);
        window.show();
        // EXPECT rather than ASSERT, since a constructor cannot use the fatal form, which returns
        // a value-less result from the function.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The layout goes while the widgets it refers to still exist. A width still waiting to be
    // written is expected in the settings after this.
    ~Window() { layout.reset(); }

    QAction* item(QMenu* menu, int column) const
    {
        // Items are found by the column number in their data, not by place or text, as some
        // columns have no item and two headers may be equal. An action without data reads as 0, so
        // it would pass for column 0 if it stood before that column's own item.
        for (QAction* action : menu->actions()) {
            if (action->data().toInt() == column)
                return action;
        }
        return nullptr;
    }

    // Columns, then the grid's submenu, then the column's item, with the mouse.
    void pickWithMouse(QMenu* submenu, int column)
    {
        QMenuBar* bar = window.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(columns->menuAction()).center());
        // A failed ASSERT in this helper returns from the helper alone; the calling test goes on
        // and fails at its own checks.
        ASSERT_SOON(columns->isVisible());
        const QPoint entry = columns->actionGeometry(submenu->menuAction()).center();
        QTest::mouseMove(columns, entry);
        QTest::mouseClick(columns, Qt::LeftButton, {}, entry);
        ASSERT_SOON(submenu->isVisible());
        QAction* chosen = item(submenu, column);
        ASSERT_NE(chosen, nullptr);
        const QPoint at = submenu->actionGeometry(chosen).center();
        QTest::mouseMove(submenu, at);
        QTest::mouseClick(submenu, Qt::LeftButton, {}, at);
        ASSERT_SOON(!columns->isVisible() && !submenu->isVisible());
    }

    // The same with the keys: Down to the submenu, Right into it, Down to the item, Return;
    // a bare Shift on the way does nothing.
    void pickWithKeys(QMenu* submenu, int column)
    {
        QMenuBar* bar = window.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(columns->menuAction()).center());
        ASSERT_SOON(columns->isVisible());
        const int entry = static_cast<int>(columns->actions().indexOf(submenu->menuAction()));
        // The menu opens with no active entry, so the first Down reaches entry 0 and entry n takes
        // n + 1 presses: two for the second submenu.
        for (int down = 0; down <= entry; ++down)
            KeyboardInput::sendKey(Qt::Key_Down);
        KeyboardInput::sendKey(Qt::Key_Right);
        ASSERT_SOON(submenu->isVisible());
        // Right opens the submenu with its first item active, so from here an item takes exactly
        // as many presses as its index. Waiting for that state keeps the first Down from being
        // lost or sent to the parent menu.
        ASSERT_SOON(submenu->activeAction() == submenu->actions().value(0));
        // The index in the menu can differ from the column number: in the own grid column 13 is at
        // index 12, because column 12 has no item. A column without an item gives -1 and stops at
        // the next check.
        const int target = static_cast<int>(submenu->actions().indexOf(item(submenu, column)));
        ASSERT_GE(target, 0);
        for (int down = 0; down < target; ++down)
            KeyboardInput::sendKey(Qt::Key_Down);
        KeyboardInput::sendKey(Qt::Key_Shift);
        ASSERT_TRUE(submenu->isVisible());
        KeyboardInput::sendKey(Qt::Key_Return);
        ASSERT_SOON(!columns->isVisible() && !submenu->isVisible());
    }

    QWidget* switchButton() const { return toolbar->widgetForAction(hideCaptions); }
    void clickSwitch() { QTest::mouseClick(switchButton(), Qt::LeftButton); }
};

QPoint sectionCentre(const FilmGrid& grid, int column, int dx = 0)
{
    // The point is in the header viewport's coordinates, 4 pixels below its top; `dx` shifts it
    // sideways from the middle.
    const QHeaderView* header = headerOf(grid);
    return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2 + dx, 4};
}

// A header section dragged by the mouse onto the right half of another.
void dragColumn(FilmGrid& grid, int column, int onto)
{
    QWidget* header = headerOf(grid)->viewport();
    const QPoint from = sectionCentre(grid, column);
    // A quarter of the width past the middle: on a section 100 pixels wide starting at 200, the
    // drop is at 275. Both points are taken before the press, while the sections are still in
    // place.
    const QPoint to = sectionCentre(grid, onto, headerOf(grid)->sectionSize(onto) / 4);
    QTest::mousePress(header, Qt::LeftButton, {}, from);
    // A first step of 12 pixels in the direction of the drag passes the distance Qt requires
    // before it starts moving a section.
    QTest::mouseMove(header, from + QPoint(to.x() > from.x() ? 12 : -12, 0));
    QTest::mouseMove(header, to);
    QTest::mouseRelease(header, Qt::LeftButton, {}, to);
}

// A column's right edge dragged by the mouse.
void dragEdge(FilmGrid& grid, int column, int dx)
{
    QWidget* header = headerOf(grid)->viewport();
    // The last pixel of the section lies within the header's resize grip; the drag changes the
    // width by `dx`.
    const QPoint edge(headerOf(grid)->sectionViewportPosition(column) + grid.columnWidth(column) - 1, 4);
    QTest::mousePress(header, Qt::LeftButton, {}, edge);
    QTest::mouseMove(header, edge + QPoint(dx / 2, 0));
    QTest::mouseMove(header, edge + QPoint(dx, 0));
    QTest::mouseRelease(header, Qt::LeftButton, {}, edge + QPoint(dx, 0));
}

std::vector<int> positions(const FilmGrid& grid)
{
    // Indexed by column, with -1 for a hidden one, which is the same form the settings use.
    std::vector<int> result;
    for (int column = 0; column < grid.columnCount(); ++column)
        result.push_back(grid.columnVisible(column) ? grid.columnPosition(column) : -1);
    return result;
}

// The shown columns from left to right.
std::vector<int> shownOrder(const FilmGrid& grid)
{
    std::vector<int> order;
    for (int position = 0; position < grid.columnCount(); ++position) {
        // Walks the places from left to right and asks which column is there, the reverse of
        // positions(): with column 13 moved to place 2, the list begins 0, 1, 13, 2.
        const int column = headerOf(grid)->logicalIndex(position);
        if (grid.columnVisible(column))
            order.push_back(column);
    }
    return order;
}

std::vector<int> widths(const FilmGrid& grid)
{
    // Hidden columns are included, so the index is the column number.
    std::vector<int> result;
    for (int column = 0; column < grid.columnCount(); ++column)
        result.push_back(grid.columnWidth(column));
    return result;
}

QString shownHeader(const FilmGrid& grid, int column)
{
    // What the header displays, which is empty in the compact view, while the grid's
    // column().header keeps the text.
    return headerOf(grid)->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

} // namespace

class ColumnLayoutTest : public CatalogueFixture {};

TEST_F(ColumnLayoutTest, AFirstStartKeepsTheDesignedLayoutAndWritesNothing)
{
    Window w;
    struct Grid {
        FilmGrid* grid;
        QMenu* menu;
        std::vector<int> itemColumns;
        std::span<const int> wide;
    };
    const std::vector<Grid> grids = {
        {w.own,
         w.ownMenu,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 17, 18, 19, 20, 21},
         kOwnWideWidths},
        {w.friends, w.friendsMenu, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14}, kFriendsWideWidths},
    };
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.grid->column(1).name.toStdString());
        std::vector<int> itemColumns;
        for (QAction* item : g.menu->actions()) {
            const int column = item->data().toInt();
            itemColumns.push_back(column);
            EXPECT_EQ(item->text(), g.grid->column(column).header);
            EXPECT_TRUE(item->isCheckable());
            // The detail columns but the year are offered hidden.
            const bool offeredHidden = g.grid == w.own && column > NxNumberYear;
            EXPECT_EQ(item->isChecked(), !offeredHidden);
            EXPECT_EQ(g.grid->columnVisible(column), !offeredHidden);
        }
        EXPECT_EQ(itemColumns, g.itemColumns);
        EXPECT_TRUE(g.menu->actions().front()->text().isEmpty()); // the row number column has no header text
        for (int column = 0; column < g.grid->columnCount(); ++column) {
            SCOPED_TRACE(column);
            // The year comes after the title; the designed columns keep their order.
            const int designed = g.grid != w.own || column <= NxTextFilmName ? column
                                 : column == NxNumberYear                    ? NxTextFilmName + 1
                                 : column < NxNumberYear                     ? column + 1
                                                                             : column;
            EXPECT_EQ(g.grid->columnPosition(column), designed);
            EXPECT_GE(g.grid->columnWidth(column), g.wide[static_cast<size_t>(column)]);
            EXPECT_GE(g.grid->columnWidth(column), g.grid->columnMinimumWidth(column));
            if (column > 0) {
                EXPECT_EQ(shownHeader(*g.grid, column), g.grid->column(column).header);
            }
            if (g.grid->column(column).kind == GridColumnKind::ComboBox) {
                EXPECT_EQ(g.grid->column(column).cellDisplay, GridDisplay::TextAndImage);
            }
        }
    }
    // The widths are minimums: the header and the widest value fit.
    const QFontMetrics cells = headerOf(*w.own)->fontMetrics();
    EXPECT_GT(w.own->columnWidth(NxNumberFilmsCount), cells.horizontalAdvance(u"1000"_qs));
    EXPECT_GT(w.own->columnWidth(NxComboBoxSee),
              cells.horizontalAdvance(w.own->column(NxComboBoxSee).header));
    EXPECT_EQ(w.own->columnWidth(NxTextFilmName), 159);

    EXPECT_EQ(w.columns->title(), u"Columns"_qs);
    EXPECT_EQ(w.ownMenu->title(), u"Own Movies"_qs);
    EXPECT_EQ(w.friendsMenu->title(), u"Friends Movies"_qs);
    EXPECT_EQ(w.hideCaptions->text(), u"Hide Captions"_qs);
    EXPECT_TRUE(w.hideCaptions->isEnabled());
    EXPECT_FALSE(w.hideCaptions->isChecked());
    EXPECT_TRUE(storedValues().empty());

    // The grid widening a column for its own contents is no width the user chose.
    const int rowNumbers = w.own->columnWidth(NxIncrement);
    {
        FilmGridUpdate update(*w.own);
        for (int row = 0; row < 100000; ++row)
            w.own->appendRow();
    }
    EXPECT_GT(w.own->columnWidth(NxIncrement), rowNumbers);
    w.layout->saveWidths();
    EXPECT_TRUE(storedValues().empty());
}

TEST_F(ColumnLayoutTest, AMoveWritesEveryPositionWithHiddenOnesAsMinusOneAndTheNextStartRestoresThem)
{
    std::vector<int> own;
    std::vector<int> friends;
    std::map<QString, QString> written;
    {
        Window w;
        dragColumn(*w.own, NxTextFilmName, NxNumberFilmsCount);
        // Makes sure the drag took effect, as the comparisons that follow would hold for an
        // unmoved column too.
        ASSERT_NE(w.own->columnPosition(NxTextFilmName), 1);
        for (int column = 0; column < OwnColumn::Count; ++column) {
            SCOPED_TRACE(column);
            EXPECT_EQ(stored(SettingKeys::ColumnPos, column),
                      w.own->columnVisible(column) ? std::optional(w.own->columnPosition(column))
                                                   : std::optional(-1));
        }
        // Columns hidden by design are written like those the user hid.
        for (int hidden : {NxImageDescription, NxNumberBaseId, NxCheckPriznak})
            EXPECT_EQ(stored(SettingKeys::ColumnPos, hidden), -1);
        EXPECT_FALSE(stored(SettingKeys::G2ColumnPos, 0)); // the other grid's layout is its own

        // A column of the friends grid hidden from the menu, then another one moved.
        w.pickWithMouse(w.friendsMenu, FriendsColumn::NxComboBoxMarket2);
        ASSERT_FALSE(w.friends->columnVisible(FriendsColumn::NxComboBoxMarket2));
        dragColumn(*w.friends, FriendsColumn::NxRateFilm2, FriendsColumn::NxComboBoxDeviceType2);
        // Moving one column writes the whole grid's positions, including the -1 of the column
        // hidden just before, which hiding alone does not store.
        for (int column = 0; column < FriendsColumn::Count; ++column)
            EXPECT_TRUE(stored(SettingKeys::G2ColumnPos, column)) << column;
        EXPECT_EQ(stored(SettingKeys::G2ColumnPos, FriendsColumn::NxComboBoxMarket2), -1);
        EXPECT_FALSE(w.item(w.friendsMenu, FriendsColumn::NxComboBoxMarket2)->isChecked());
        own = positions(*w.own);
        friends = positions(*w.friends);
        // Taken while the first window is open and compared after the second has started, so
        // neither closing nor restoring may change a stored value.
        written = storedValues();
    }

    Window w;
    EXPECT_EQ(positions(*w.own), own);
    EXPECT_EQ(positions(*w.friends), friends);
    EXPECT_FALSE(w.item(w.friendsMenu, FriendsColumn::NxComboBoxMarket2)->isChecked());
    EXPECT_TRUE(w.item(w.friendsMenu, FriendsColumn::NxRateFilm2)->isChecked());
    // Restoring the layout moved columns: none of it was written back.
    EXPECT_EQ(storedValues(), written);
}

TEST_F(ColumnLayoutTest, HidingFromTheMenuIsForgottenUnlessAMoveFollows)
{
    struct Case {
        const char* name;
        bool keys;
        bool moveAfter;
        int hidden;
        bool hiddenNextStart;
    };
    // Hiding alone lasts until the window closes; a later move stores the -1 that keeps the column
    // hidden at the next start. The title is the exception: its -1 is stored as well, but the next
    // start shows the column anyway.
    const std::vector<Case> cases = {
        {"hidden with the mouse, nothing moved", false, false, NxComboBoxFilmQuality, false},
        {"hidden with the keys, nothing moved", true, false, NxComboBoxDeviceType, false},
        {"hidden with the mouse, another column moved", false, true, NxComboBoxFilmQuality, true},
        {"hidden with the keys, another column moved", true, true, NxImageDelete, true},
        {"the title hidden, another column moved", false, true, NxTextFilmName, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has to begin as a first start; positions left by the case before would decide
        // what is visible.
        settings().clear();
        {
            Window w;
            if (c.keys)
                w.pickWithKeys(w.ownMenu, c.hidden);
            else
                w.pickWithMouse(w.ownMenu, c.hidden);
            EXPECT_FALSE(w.own->columnVisible(c.hidden));
            EXPECT_FALSE(w.item(w.ownMenu, c.hidden)->isChecked());
            EXPECT_TRUE(storedValues().empty());
            if (c.moveAfter) {
                dragColumn(*w.own, NxDateFriend, NxNumberFilmsCount);
                EXPECT_EQ(stored(SettingKeys::ColumnPos, c.hidden), -1);
            }
        }
        // The first window is gone by now, so this one has just the settings to go by.
        Window w;
        EXPECT_EQ(w.own->columnVisible(c.hidden), !c.hiddenNextStart);
        EXPECT_EQ(w.item(w.ownMenu, c.hidden)->isChecked(), !c.hiddenNextStart);
        // And the item shows it again.
        if (c.hiddenNextStart) {
            w.pickWithMouse(w.ownMenu, c.hidden);
            EXPECT_TRUE(w.own->columnVisible(c.hidden));
            EXPECT_TRUE(w.item(w.ownMenu, c.hidden)->isChecked());
        }
    }
}

TEST_F(ColumnLayoutTest, TheCompactViewKeepsItsOwnWidths)
{
    std::vector<int> wide;
    int compactTitle = 0;
    {
        Window w;
        // The reference for the wide view, which must come back unchanged whenever the switch is
        // turned off again.
        wide = widths(*w.own);
        w.clickSwitch();
        ASSERT_TRUE(w.hideCaptions->isChecked());
        EXPECT_EQ(storedInteger(SettingKeys::HideCaptions), 1);
        for (int column = 0; column < OwnColumn::Count; ++column) {
            SCOPED_TRACE(column);
            EXPECT_TRUE(shownHeader(*w.own, column).isEmpty());
            if (w.own->column(column).kind == GridColumnKind::ComboBox) {
                EXPECT_EQ(w.own->column(column).cellDisplay, GridDisplay::ImageOnly);
            }
            // Compact widths are lower bounds too, here taken from the compact table.
            EXPECT_GE(w.own->columnWidth(column), kOwnCompactWidths[static_cast<size_t>(column)]);
            EXPECT_GE(w.own->columnWidth(column), w.own->columnMinimumWidth(column));
        }
        for (int column = 1; column < FriendsColumn::Count; ++column)
            EXPECT_TRUE(shownHeader(*w.friends, column).isEmpty()) << column;
        // Pictures only: narrower than the wide view's text needs, the title wider.
        EXPECT_LT(w.own->columnWidth(NxComboBoxFilmQuality), wide[NxComboBoxFilmQuality]);
        // The picture columns shrink and the title grows to 201, which the drag below takes as its
        // starting width.
        EXPECT_EQ(w.own->columnWidth(NxTextFilmName), 201);
        // The header still names its column when pointed at.
        EXPECT_EQ(headerOf(*w.own)->model()->headerData(NxTextFilmName, Qt::Horizontal, Qt::ToolTipRole),
                  w.own->column(NxTextFilmName).header);
        // The switch writes the view, nothing else.
        EXPECT_EQ(storedValues().size(), 1u);

        dragEdge(*w.own, NxTextFilmName, 40);
        compactTitle = w.own->columnWidth(NxTextFilmName);
        ASSERT_EQ(compactTitle, 241);
        // The width is written some time after the resize stops, hence the wait. It goes under the
        // compact view's key, and the wide key for the same column stays absent.
        EXPECT_SOON(stored(SettingKeys::ShortColumnWidth, NxTextFilmName) == compactTitle);
        EXPECT_FALSE(stored(SettingKeys::LongColumnWidth, NxTextFilmName));

        w.clickSwitch();
        ASSERT_FALSE(w.hideCaptions->isChecked());
        EXPECT_EQ(storedInteger(SettingKeys::HideCaptions), 0);
        EXPECT_EQ(widths(*w.own), wide);
        EXPECT_EQ(shownHeader(*w.own, NxTextFilmName), w.own->column(NxTextFilmName).header);
        EXPECT_EQ(w.own->column(NxComboBoxSee).cellDisplay, GridDisplay::TextAndImage);

        // A wide resize, stopped and written, leaves the compact width alone.
        dragEdge(*w.own, NxComboBoxDeviceType, 25);
        EXPECT_SOON(stored(SettingKeys::LongColumnWidth, NxComboBoxDeviceType) ==
                    w.own->columnWidth(NxComboBoxDeviceType));
        // The drag changes the reference, so the later comparisons expect this one column at its
        // new width and the rest as before.
        wide[NxComboBoxDeviceType] = w.own->columnWidth(NxComboBoxDeviceType);

        // A quick second click, through the platform as a mouse gives it: both clicks are
        // taken, and the view follows the switch.
        QWidget* button = w.switchButton();
        // Sent to the native window, so the position has to be in window coordinates. Two clicks
        // bring the switch back to off; if one were lost, the compact view would remain on.
        QTest::mouseDClick(w.window.windowHandle(), Qt::LeftButton, {},
                           button->mapTo(&w.window, button->rect().center()));
        EXPECT_FALSE(w.hideCaptions->isChecked());
        EXPECT_EQ(storedInteger(SettingKeys::HideCaptions), 0);
        EXPECT_EQ(widths(*w.own), wide);

        w.clickSwitch();
        EXPECT_EQ(w.own->columnWidth(NxTextFilmName), compactTitle);
        EXPECT_LT(w.own->columnWidth(NxComboBoxDeviceType), wide[NxComboBoxDeviceType]);
        // Dragged and left without waiting: the width is written when the window goes.
        dragEdge(*w.own, NxRateFilm, 30);
        // The delayed write has not happened yet, so the value found after the block was stored as
        // the window closed.
        EXPECT_FALSE(stored(SettingKeys::ShortColumnWidth, NxRateFilm));
    }
    EXPECT_TRUE(stored(SettingKeys::ShortColumnWidth, NxRateFilm));

    // Started again in the compact view, with its widths.
    Window w;
    EXPECT_TRUE(w.hideCaptions->isChecked());
    EXPECT_TRUE(shownHeader(*w.own, NxTextFilmName).isEmpty());
    EXPECT_EQ(w.own->columnWidth(NxTextFilmName), compactTitle);
    EXPECT_EQ(w.own->columnWidth(NxRateFilm), stored(SettingKeys::ShortColumnWidth, NxRateFilm));
    w.clickSwitch();
    // The resize made in the wide view before the restart is part of the reference, so it too has
    // to survive.
    EXPECT_EQ(widths(*w.own), wide);
}

TEST_F(ColumnLayoutTest, StoredValuesThatMakeNoLayoutAreIgnored)
{
    std::vector<int> ownWidths;
    std::vector<int> friendsWidths;
    {
        Window w;
        ownWidths = widths(*w.own);
        friendsWidths = widths(*w.friends);
    }
    ASSERT_TRUE(storedValues().empty());

    // As a hand-edited settings file has them: good values, applied, and bad ones, ignored.
    const QString file = settings().fileName();
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile conf(file);
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write("[General]\n"
                   "ColumnPos13=2\n"
                   "LongColumnWidth4=77\n"
                   "G2LongColumnWidth1=\" 250 \"\n"
                   "ShortColumnWidth1=300\n"
                   "ColumnPos1=-1\n" // the title column
                   "ColumnPos3=x\n"
                   "ColumnPos4=-2\n"
                   "ColumnPos5=23\n"
                   "ColumnPos6=1,2\n"
                   "ColumnPos7=\n"
                   "ColumnPos8=3.5\n"
                   "ColumnPos12=4\n" // hidden as designed: no item, stays hidden
                   "G2ColumnPos1=-1\n"
                   "G2ColumnPos2=15\n"
                   "LongColumnWidth1=0\n"
                   "LongColumnWidth2=-5\n"
                   "LongColumnWidth3=wide\n"
                   "LongColumnWidth5=99999999\n"
                   "G2LongColumnWidth2=1e3\n"
                   "HideCaptions=yes\n");
    }
    const std::map<QString, QString> before = storedValues();
    ASSERT_EQ(before.size(), 20u);

    Window w;
    EXPECT_EQ(shownOrder(*w.own), (std::vector<int>{0, 1, 13, 16, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_FALSE(w.own->columnVisible(NxImageDescription));
    EXPECT_TRUE(w.item(w.ownMenu, NxTextFilmName)->isChecked());
    EXPECT_EQ(shownOrder(*w.friends), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14}));
    EXPECT_TRUE(w.item(w.friendsMenu, FriendsColumn::NxTextFilmName2)->isChecked());
    EXPECT_FALSE(w.hideCaptions->isChecked());

    std::vector<int> ownExpected = ownWidths;
    ownExpected[NxNumberFilmsCount] = 77;
    EXPECT_EQ(widths(*w.own), ownExpected);
    std::vector<int> friendsExpected = friendsWidths;
    friendsExpected[FriendsColumn::NxTextFilmName2] = 250;
    EXPECT_EQ(widths(*w.friends), friendsExpected);
    // Nothing was rewritten on the way.
    EXPECT_EQ(storedValues(), before);

    w.clickSwitch();
    EXPECT_EQ(w.own->columnWidth(NxTextFilmName), 300);
}

// The menus and the switch take the language's keys, a key the file lacks empties its text,
// and each column's item takes its column's header, whatever the caption it had: an
// ampersand stays a character, two columns with one header keep their own items.
TEST_F(ColumnLayoutTest, TheTextsTakeTheLanguageAndEachItemItsColumnsHeader)
{
    Window w;
    // An action without a column number in its data; applying texts must leave it as it is. It is
    // added last, so item() still finds column 0's own item first.
    QAction* foreign = w.ownMenu->addAction(u"not a column"_qs);
    // Supplies the titles of the Columns menu and both submenus but no key for the switch, whose
    // text therefore becomes empty instead of keeping the built-in one.
    const Language language(LanguageFile::parse("[Language]\nLanguage=Test\n[Menu]\n3=&Spalten\n"
                                                "[const]\n1=Eigene Filme\n2=Filme der Freunde\n"));
    w.own->setColumnHeader(NxTextFilmName, u"Title & Year"_qs);
    // Two columns with the same header: if items were matched by caption, the later change to
    // different headers could not tell them apart.
    w.own->setColumnHeader(NxComboBoxDeviceType, u"Kind"_qs);
    w.own->setColumnHeader(NxComboBoxFilmQuality, u"Kind"_qs);
    w.friends->setColumnHeader(FriendsColumn::NxRateFilm2, u"Bewertung"_qs);
    w.layout->applyTexts(language);

    // The language's ampersand stays as written and marks a mnemonic, whereas one in a column
    // header is doubled to be shown as a character.
    EXPECT_EQ(w.columns->title(), u"&Spalten"_qs);
    EXPECT_EQ(w.ownMenu->title(), u"Eigene Filme"_qs);
    EXPECT_EQ(w.friendsMenu->title(), u"Filme der Freunde"_qs);
    EXPECT_EQ(w.hideCaptions->text(), QString());
    EXPECT_EQ(w.item(w.ownMenu, NxTextFilmName)->text(), u"Title && Year"_qs);
    EXPECT_EQ(w.item(w.ownMenu, NxComboBoxDeviceType)->text(), u"Kind"_qs);
    EXPECT_EQ(w.item(w.ownMenu, NxComboBoxFilmQuality)->text(), u"Kind"_qs);
    EXPECT_EQ(w.item(w.friendsMenu, FriendsColumn::NxRateFilm2)->text(), u"Bewertung"_qs);
    EXPECT_EQ(foreign->text(), u"not a column"_qs);

    // Back to the built-in texts: the items follow the headers again, one by one.
    w.own->setColumnHeader(NxComboBoxDeviceType, u"Носитель"_qs);
    w.own->setColumnHeader(NxComboBoxFilmQuality, u"Качество"_qs);
    // A default Language brings back the built-in texts, including the one the previous language
    // had emptied.
    w.layout->applyTexts(Language());
    EXPECT_EQ(w.columns->title(), u"Columns"_qs);
    EXPECT_EQ(w.hideCaptions->text(), u"Hide Captions"_qs);
    EXPECT_EQ(w.item(w.ownMenu, NxComboBoxDeviceType)->text(), u"Носитель"_qs);
    EXPECT_EQ(w.item(w.ownMenu, NxComboBoxFilmQuality)->text(), u"Качество"_qs);
    // The item shows the ampersand, not a mnemonic.
    w.own->setColumnHeader(NxTextFilmName, u"A&B"_qs);
    w.layout->applyTexts(Language());
    // iconText() is derived from the text with the mnemonic markers resolved, so the doubled
    // ampersand reads as a single one here.
    EXPECT_EQ(w.item(w.ownMenu, NxTextFilmName)->iconText(), u"A&B"_qs);
}

TEST_F(ColumnLayoutTest, TheOwnerColumnIsInTheMenuAndItsPlaceAndVisibilityAreKept)
{
    using FriendsColumn::NxTextOwner2;
    settings().clear();
    int placed = -1;
    {
        Window w;
        QAction* item = w.item(w.friendsMenu, NxTextOwner2);
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(item->text(), w.friends->column(NxTextOwner2).header);
        ASSERT_TRUE(w.friends->columnVisible(NxTextOwner2));
        // Moved near the title.
        dragColumn(*w.friends, NxTextOwner2, FriendsColumn::NxComboBoxDeviceType2);
        placed = w.friends->columnPosition(NxTextOwner2);
        EXPECT_GT(placed, FriendsColumn::NxTextFilmName2);
        EXPECT_LT(placed, FriendsColumn::NxNumberFilmsCount2);
        EXPECT_EQ(stored(SettingKeys::G2ColumnPos, NxTextOwner2), placed);
    }
    {
        Window w;
        EXPECT_EQ(w.friends->columnPosition(NxTextOwner2), placed);
        w.pickWithMouse(w.friendsMenu, NxTextOwner2);
        EXPECT_FALSE(w.friends->columnVisible(NxTextOwner2));
        dragColumn(*w.friends, FriendsColumn::NxRateFilm2, FriendsColumn::NxComboBoxFilmQuality2);
        EXPECT_EQ(stored(SettingKeys::G2ColumnPos, NxTextOwner2), -1);
    }
    Window w;
    EXPECT_FALSE(w.friends->columnVisible(NxTextOwner2));
    EXPECT_FALSE(w.item(w.friendsMenu, NxTextOwner2)->isChecked());
    w.pickWithMouse(w.friendsMenu, NxTextOwner2);
    EXPECT_TRUE(w.friends->columnVisible(NxTextOwner2));
}

TEST_F(ColumnLayoutTest, TheDetailColumnsAreOfferedHiddenAndOnceShownKeepTheirPlaceAndWidth)
{
    settings().clear();
    int placed = -1;
    int width = -1;
    {
        Window w;
        for (const int column : kOwnOfferedHidden) {
            SCOPED_TRACE(column);
            QAction* item = w.item(w.ownMenu, column);
            ASSERT_TRUE(item);
            EXPECT_FALSE(item->isChecked());
            EXPECT_EQ(item->text(), w.own->column(column).header);
            EXPECT_FALSE(w.own->columnVisible(column));
        }
        EXPECT_TRUE(w.item(w.ownMenu, NxNumberYear)->isChecked());
        EXPECT_FALSE(w.item(w.ownMenu, NxNumberTitleId)); // a key column, never offered

        w.pickWithMouse(w.ownMenu, NxTextDirector);
        ASSERT_TRUE(w.own->columnVisible(NxTextDirector));
        EXPECT_TRUE(w.item(w.ownMenu, NxTextDirector)->isChecked());
        dragColumn(*w.own, NxTextDirector, NxComboBoxDeviceType);
        dragEdge(*w.own, NxTextDirector, 40);
        placed = w.own->columnPosition(NxTextDirector);
        width = w.own->columnWidth(NxTextDirector);
        EXPECT_LT(placed, w.own->columnPosition(NxNumberFilmsCount));
        EXPECT_EQ(stored(SettingKeys::ColumnPos, NxTextDirector), placed);
        EXPECT_EQ(stored(SettingKeys::ColumnPos, NxTextGenres), -1);
        w.layout->saveWidths();
    }
    Window w;
    EXPECT_TRUE(w.own->columnVisible(NxTextDirector));
    EXPECT_TRUE(w.item(w.ownMenu, NxTextDirector)->isChecked());
    EXPECT_EQ(w.own->columnPosition(NxTextDirector), placed);
    EXPECT_EQ(w.own->columnWidth(NxTextDirector), width);
    EXPECT_FALSE(w.own->columnVisible(NxTextGenres));
    EXPECT_FALSE(w.item(w.ownMenu, NxTextGenres)->isChecked());
}
