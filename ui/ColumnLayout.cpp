#include "ColumnLayout.h"

#include "FilmGrid.h"
#include "FriendsMoviesColumns.h"
#include "OwnMoviesColumns.h"
#include "core/HandlerGuard.h"
#include "core/SettingKeys.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>

#include <algorithm>

namespace {

// Wider than any screen: a stored width beyond it is no width the user dragged.
constexpr int kWidestColumn = 10000;
// Where dragging a column's edge stops for this long, its width is stored.
constexpr int kWidthSaveDelayMs = 300;

// A menu takes a single ampersand as the mark of a shortcut key, so a header "A & B" is passed as
// "A && B" to show as written.
QString itemCaption(const QString& header)
{
    QString caption = header;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

struct ColumnLayout::Grid {
    FilmGrid& grid;
    QMenu& menu;
    std::span<const int> wideWidths;
    std::span<const int> compactWidths;
    const SettingFamily<int>& positions;
    const SettingFamily<int>& wideSettings;
    const SettingFamily<int>& compactSettings;
    int titleColumn;
    std::span<const int> offeredHidden; // hidden at first, yet in the menu

    bool offered(int column) const
    {
        return grid.columnVisible(column) ||
               std::find(offeredHidden.begin(), offeredHidden.end(), column) != offeredHidden.end();
    }

    // The stored position of a column, when there is one that can be applied: -1 (hidden) up
    // to the last position; the title column is never hidden by what is stored.
    std::optional<int> storedPosition(int column) const
    {
        const std::optional<int> position = positions[column].stored();
        if (!position || *position < -1 || *position >= grid.columnCount())
            return std::nullopt;
        if (*position < 0 && column == titleColumn)
            return std::nullopt;
        return position;
    }

    std::optional<int> storedWidth(int column, bool wide) const
    {
        const std::optional<int> width = (wide ? wideSettings : compactSettings)[column].stored();
        if (!width || *width < 1 || *width > kWidestColumn)
            return std::nullopt;
        return width;
    }
};

ColumnLayout::ColumnLayout(FilmGrid& NextGrid1, QMenu& TBXOwnMovies, FilmGrid& NextGrid2,
                           QMenu& TBXFriendsMovies, QMenu& TBSIColumns, QAction& TBXHideCaptions,
                           QObject* parent)
    : QObject(parent)
    , m_own(new Grid{NextGrid1, TBXOwnMovies, kOwnWideWidths, kOwnCompactWidths, Settings::ColumnPos,
                     Settings::LongColumnWidth, Settings::ShortColumnWidth, OwnColumn::NxTextFilmName,
                     OwnColumn::kOwnOfferedHidden})
    , m_friends(new Grid{NextGrid2,
                         TBXFriendsMovies,
                         kFriendsWideWidths,
                         kFriendsCompactWidths,
                         Settings::G2ColumnPos,
                         Settings::G2LongColumnWidth,
                         Settings::G2ShortColumnWidth,
                         FriendsColumn::NxTextFilmName2,
                         {}})
    , m_columnsMenu(TBSIColumns)
    , m_hideCaptions(TBXHideCaptions)
{
    m_widthTimer.setSingleShot(true);
    m_widthTimer.setInterval(kWidthSaveDelayMs);
    connect(&m_widthTimer, &QTimer::timeout, this, guardedSlot([this] { saveWidths(); }));

    connect(&NextGrid1, &FilmGrid::columnMoved, this, guardedSlot([this] { NextGrid1ColumnMove(); }));
    connect(&NextGrid2, &FilmGrid::columnMoved, this, guardedSlot([this] { NextGrid2ColumnMove(); }));
    connect(&NextGrid1, &FilmGrid::columnResized, this,
            guardedSlot([this](int column) { NextGrid1ColumnResize(column); }));
    connect(&NextGrid2, &FilmGrid::columnResized, this,
            guardedSlot([this](int column) { NextGrid2ColumnResize(column); }));

    m_hideCaptions.setCheckable(true);
    m_hideCaptions.setEnabled(true);
    connect(&m_hideCaptions, &QAction::triggered, this, guardedSlot([this] { TBXHideCaptionsClick(); }));
    applyTexts();
}

ColumnLayout::~ColumnLayout()
{
    // A resize made within the timer's delay is still waiting here and would be lost with the
    // object.
    guarded([this] { saveWidths(); });
}

void ColumnLayout::applyTexts(const Language& language)
{
    // [Menu] 3
    m_columnsMenu.setTitle(language.text(u"Menu", 3, QStringLiteral("Columns")));
    // [const] 1
    m_own->menu.setTitle(language.text(u"const", 1, QStringLiteral("Own Movies")));
    // [const] 2
    m_friends->menu.setTitle(language.text(u"const", 2, QStringLiteral("Friends Movies")));
    // [Other] 4
    m_hideCaptions.setText(language.text(u"Other", 4, QStringLiteral("Hide Captions")));
    // Each item names its column by its tag, whatever its caption was.
    for (Grid* grid : {m_own.get(), m_friends.get()}) {
        for (QAction* item : grid->menu.actions()) {
            // An item whose data is no number keeps its text; without this check it would pass for
            // column 0.
            bool tagged = false;
            const int column = item->data().toInt(&tagged);
            if (tagged && column >= 0 && column < grid->grid.columnCount())
                item->setText(itemCaption(grid->grid.column(column).header));
        }
    }
}

void ColumnLayout::BuildColumnMenus()
{
    buildColumnMenu(*m_own);
    buildColumnMenu(*m_friends);
}

void ColumnLayout::buildColumnMenu(Grid& g)
{
    FilmGrid& grid = g.grid;
    for (int column = 0; column < grid.columnCount(); ++column) {
        if (!g.offered(column))
            continue; // hidden as designed: no item
        auto* item = new QAction(itemCaption(grid.column(column).header), &g.menu);
        item->setObjectName(grid.column(column).name);
        item->setData(column);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, guardedSlot([this, &g, item] {
                    if (&g == m_own.get())
                        ClickColumnsGrid1Menu(item);
                    else
                        ClickColumnsGrid2Menu(item);
                }));
        const std::optional<int> stored = g.storedPosition(column);
        const int position = stored ? *stored : grid.columnVisible(column) ? grid.columnPosition(column) : -1;
        if (position < 0) {
            grid.setColumnVisible(column, false);
            item->setChecked(false);
        } else {
            if (!grid.columnVisible(column))
                grid.setColumnVisible(column, true);
            // The grid shifts the others; positions are applied in index order.
            grid.setColumnPosition(column, position);
            item->setChecked(true);
        }
        g.menu.addAction(item);
    }
}

bool ColumnLayout::compact() const
{
    return m_hideCaptions.isChecked();
}

void ColumnLayout::restoreCaptions()
{
    const bool hide = Settings::HideCaptions.get();
    m_hideCaptions.setChecked(hide);
    TogleCaptions(!hide);
}

void ColumnLayout::TogleCaptions(bool show)
{
    // setColumnWidth makes the grid report a resize for a column whose width changes. Without the
    // flag those widths would be stored as if the user had dragged them; the scope guard lowers it
    // even when an exception leaves the function.
    m_applying = true;
    const auto applied = qScopeGuard([this] { m_applying = false; });
    applyView(*m_own, show);
    applyView(*m_friends, show);
}

void ColumnLayout::applyView(Grid& g, bool wide)
{
    FilmGrid& grid = g.grid;
    const GridDisplay display = wide ? GridDisplay::TextAndImage : GridDisplay::ImageOnly;
    const std::span<const int> widths = wide ? g.wideWidths : g.compactWidths;
    FilmGridUpdate update(grid);
    for (int column = 0; column < grid.columnCount(); ++column) {
        // The row number column shows its picture only, in either view.
        if (column != 0)
            grid.setHeaderDisplay(column, display);
        if (grid.column(column).kind == GridColumnKind::ComboBox)
            grid.setCellDisplay(column, display);
        if (static_cast<size_t>(column) < widths.size())
            grid.setColumnDesignWidth(column, widths[static_cast<size_t>(column)]);
        // A stored width wins; without one, a fill column takes the room the others leave.
        if (const std::optional<int> stored = g.storedWidth(column, wide))
            grid.setColumnWidth(column, *stored);
        else if (column == grid.fillColumn())
            grid.setFillColumn(column);
        else
            grid.setColumnWidth(column, grid.columnMinimumWidth(column));
    }
}

void ColumnLayout::TBXHideCaptionsClick()
{
    // Resizes still waiting belong to the view they were made in.
    saveWidths();
    const bool hide = m_hideCaptions.isChecked();
    Settings::HideCaptions.set(hide);
    TogleCaptions(!hide);
}

void ColumnLayout::ClickColumnsGrid1Menu(QAction* item)
{
    toggleColumn(*m_own, item);
}

void ColumnLayout::ClickColumnsGrid2Menu(QAction* item)
{
    toggleColumn(*m_friends, item);
}

void ColumnLayout::toggleColumn(Grid& g, QAction* item)
{
    // Stored with the next move of a column of this grid, not now.
    const int column = item->data().toInt();
    // The grid decides, not the item, whose mark Qt has already flipped on the click; setting the
    // mark below brings the two together.
    const bool show = !g.grid.columnVisible(column);
    g.grid.setColumnVisible(column, show);
    item->setChecked(show);
}

void ColumnLayout::NextGrid1ColumnMove()
{
    columnMoved(*m_own);
}

void ColumnLayout::NextGrid2ColumnMove()
{
    columnMoved(*m_friends);
}

void ColumnLayout::columnMoved(Grid& g)
{
    if (!m_layoutReady)
        return;
    FilmGrid& grid = g.grid;
    for (int column = 0; column < grid.columnCount(); ++column)
        g.positions[column].set(grid.columnVisible(column) ? grid.columnPosition(column) : -1);
    for (QAction* item : g.menu.actions())
        item->setChecked(grid.columnVisible(item->data().toInt()));
}

void ColumnLayout::NextGrid1ColumnResize(int column)
{
    columnResized(*m_own, column);
}

void ColumnLayout::NextGrid2ColumnResize(int column)
{
    columnResized(*m_friends, column);
}

void ColumnLayout::columnResized(Grid& g, int column)
{
    if (!m_layoutReady || m_applying)
        return;
    m_pendingWidths[{compact() ? &g.compactSettings : &g.wideSettings, column}] = g.grid.columnWidth(column);
    m_widthTimer.start();
}

void ColumnLayout::saveWidths()
{
    m_widthTimer.stop();
    const PendingWidths pending = std::move(m_pendingWidths);
    m_pendingWidths.clear();
    for (const auto& [setting, width] : pending)
        (*setting.first)[setting.second].set(width);
}
