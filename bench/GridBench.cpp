#include "ui/FilmGrid.h"

#include <QAbstractItemView>
#include <QPixmap>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

namespace {

// Column indexes in the order in which ownGrid adds the columns. Moving an entry here without
// moving its addColumn call makes fill write to the wrong column.
enum Column {
    Increment,
    FilmName,
    DeviceType,
    FilmQuality,
    FilmsCount,
    RateFilm,
    AccessRights,
    Market,
    DateAdded,
    See,
    FriendName,
    DateFriend,
    Description,
    Delete,
    BaseId,
    Priznak,
};

// Rows that one pass of BM_GridData reads.
constexpr int kScreenRows = 40;

// Hues step by 30 degrees and wrap after twelve pictures, so the eleven rating pictures all differ
// in colour.
QList<QPixmap> pictures(int count, int width)
{
    QList<QPixmap> result;
    for (int i = 0; i < count; ++i) {
        QPixmap pixmap(width, 16);
        pixmap.fill(QColor::fromHsv(i * 30 % 360, 200, 200));
        result.append(pixmap);
    }
    return result;
}

// Cells hold an index into `items`, and itemImages gets one picture for each item. Pictures are 27
// pixels wide in columns wider than 30, otherwise 16.
GridColumn combo(const QString& name, const QStringList& items, int width, GridDisplay display)
{
    GridColumn column;
    column.name = name;
    column.kind = GridColumnKind::ComboBox;
    column.width = width;
    column.editable = true;
    column.items = items;
    column.itemImages = pictures(static_cast<int>(items.size()), width > 30 ? 27 : 16);
    column.cellDisplay = display;
    column.defaultValue = 0;
    return column;
}

GridColumn typed(const QString& name, GridColumnKind kind, int width, const QVariant& defaultValue = {})
{
    GridColumn column;
    column.name = name;
    column.kind = kind;
    column.width = width;
    column.defaultValue = defaultValue;
    return column;
}

// The sixteen columns of the own movies grid.
std::unique_ptr<FilmGrid> ownGrid()
{
    auto grid = std::make_unique<FilmGrid>();
    grid->addColumn(typed(u"NxIncrement"_qs, GridColumnKind::Increment, 25));
    GridColumn name = typed(u"NxTextFilmName"_qs, GridColumnKind::Text, 159);
    name.editable = true;
    name.inputCaption = u"Click here to add new Film"_qs;
    grid->addColumn(name);
    grid->addColumn(combo(u"NxComboBoxDeviceType"_qs, {u"DVD"_qs, u"CD"_qs, u"VHS"_qs, u"Blu-ray"_qs}, 73,
                          GridDisplay::TextAndImage));
    grid->addColumn(combo(u"NxComboBoxFilmQuality"_qs, {u"Q1"_qs, u"Q2"_qs, u"Q3"_qs, u"Q4"_qs, u"Q5"_qs},
                          108, GridDisplay::TextAndImage));
    // The counts fill writes, 1 to 3, stay inside this range.
    GridColumn count = typed(u"NxNumberFilmsCount"_qs, GridColumnKind::Number, 19, 1);
    count.minimum = 1;
    count.maximum = 1000;
    grid->addColumn(count);
    GridColumn rate = typed(u"NxRateFilm"_qs, GridColumnKind::Image, 164, 0);
    // Eleven pictures, one for each of the values 0 to 10 that fill writes as i % 11.
    rate.images = pictures(11, 160);
    grid->addColumn(rate);
    grid->addColumn(
        combo(u"NxComboBoxAccess_Rights"_qs, {u"A1"_qs, u"A2"_qs, u"A3"_qs}, 65, GridDisplay::TextAndImage));
    grid->addColumn(
        combo(u"NxComboBoxMarket"_qs, {u"M1"_qs, u"M2"_qs, u"M3"_qs}, 69, GridDisplay::TextAndImage));
    grid->addColumn(typed(u"NxDateAdded"_qs, GridColumnKind::Date, 106, 38594.0));
    grid->addColumn(combo(u"NxComboBoxSee"_qs, {u"Seen"_qs, u"Not seen"_qs}, 87, GridDisplay::ImageOnly));
    GridColumn friendName = typed(u"NxComboBoxFriendName"_qs, GridColumnKind::ComboBox, 88);
    friendName.codedItems = false;
    grid->addColumn(friendName);
    grid->addColumn(typed(u"NxDateFriend"_qs, GridColumnKind::Date, 106, 0.0));
    GridColumn description = typed(u"NxImageDescription"_qs, GridColumnKind::Image, 100, 0);
    description.images = pictures(3, 16);
    description.visible = false;
    grid->addColumn(description);
    GridColumn remove = typed(u"NxImageDelete"_qs, GridColumnKind::Image, 69, 1);
    // Takes the same three pictures as the description column; fill writes picture 1 here and 0
    // there.
    remove.images = description.images;
    grid->addColumn(remove);
    GridColumn id = typed(u"NxNumberBaseId"_qs, GridColumnKind::Number, 100, 0);
    id.visible = false;
    grid->addColumn(id);
    GridColumn keep = typed(u"NxCheckPriznak"_qs, GridColumnKind::CheckBox, 100, false);
    keep.visible = false;
    grid->addColumn(keep);
    return grid;
}

// Each call draws one number from 0 to 9,999,999, so titles vary in length and are in no order.
QString title(QRandomGenerator& random)
{
    return u"Film title %1"_qs.arg(random.bounded(10'000'000));
}

// Appends `rows` rows and writes the thirteen cells a refresh writes, in one bracket.
void fill(FilmGrid& grid, int rows)
{
    // A fixed seed makes each fill of the same size write the same cells, which keeps iterations
    // and runs comparable.
    QRandomGenerator random(42);
    grid.beginUpdate();
    for (int i = 0; i < rows; ++i) {
        // Row 12, for example, gets device type 0, quality 2, count 1, rating 1 and date 38606.
        // The increment, friend name and friend date columns are not written.
        const int row = grid.appendRow();
        grid.setCell(BaseId, row, static_cast<int>(random.bounded(1'000'000)));
        grid.setCell(FilmName, row, title(random));
        grid.setCell(DeviceType, row, i % 4);
        grid.setCell(FilmQuality, row, i % 5);
        grid.setCell(FilmsCount, row, 1 + i % 3);
        grid.setCell(RateFilm, row, i % 11);
        grid.setCell(AccessRights, row, i % 3);
        grid.setCell(Market, row, i % 3);
        grid.setCell(DateAdded, row, 38594.0 + i % 5000);
        grid.setCell(See, row, i % 2);
        grid.setCell(Description, row, 0);
        grid.setCell(Delete, row, 1);
        grid.setCell(Priznak, row, true);
    }
    grid.endUpdate();
}

// Bytes malloc has handed out and not yet got back. Only the difference between two readings is
// used, so whatever was allocated earlier cancels out.
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Goes through the widget tree: the parent of cellArea() must be the item view itself, because the
// result of the cast is dereferenced at once.
QAbstractItemModel* modelOf(const FilmGrid& grid)
{
    return qobject_cast<QAbstractItemView*>(grid.cellArea()->parentWidget())->model();
}

} // namespace

static void BM_GridAppend(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    double bytesPerRow = 0;
    for (auto _ : state) {
        // Building the grid is neither timed nor counted: the heap is read after ownGrid, so only
        // what fill allocates enters the figure.
        state.PauseTiming();
        auto grid = ownGrid();
        const size_t before = heapInUse();
        state.ResumeTiming();
        fill(*grid, rows);
        state.PauseTiming();
        // Read while the grid still holds its rows. Each iteration overwrites the value, so the
        // counter reports the last one.
        bytesPerRow = static_cast<double>(heapInUse() - before) / rows;
        // Destroyed with the clock stopped, so that freeing the rows does not count as appending.
        grid.reset();
        state.ResumeTiming();
    }
    // The titles alone, to tell the text from the rest.
    const size_t before = heapInUse();
    // The titles have the same form and number as those in the grid but other values, since fill
    // draws an identifier before each title.
    QRandomGenerator random(42);
    std::vector<QString> titles;
    // Reserved after the first heap reading, so the QString objects count along with their
    // characters.
    titles.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        titles.push_back(title(random));
    const double textPerRow = static_cast<double>(heapInUse() - before) / rows;
    state.counters["bytes_per_row"] = bytesPerRow;
    state.counters["text_bytes_per_row"] = textPerRow;
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_GridAppend)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_GridData(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    auto grid = ownGrid();
    fill(*grid, rows);
    const QAbstractItemModel* model = modelOf(*grid);
    // Hidden columns are left out, as a view does not ask for their data when it paints.
    std::vector<int> shownColumns;
    for (int column = 0; column < grid->columnCount(); ++column) {
        if (grid->columnVisible(column))
            shownColumns.push_back(column);
    }
    // Starts in the middle: 1,000 rows give rows 500 to 539. The row count must be at least 80, or
    // the pass would run beyond the last row.
    const int top = rows / 2;
    for (auto _ : state) {
        for (int row = top; row < top + kScreenRows; ++row) {
            for (int column : shownColumns) {
                const QModelIndex index = model->index(row, column);
                // DoNotOptimize keeps the compiler from dropping reads whose results nobody uses.
                benchmark::DoNotOptimize(index.data(Qt::DisplayRole));
                benchmark::DoNotOptimize(index.data(Qt::DecorationRole));
                benchmark::DoNotOptimize(index.data(Qt::CheckStateRole));
            }
        }
    }
    // An item here is one cell with its three roles, not one row.
    state.SetItemsProcessed(state.iterations() * kScreenRows * static_cast<int64_t>(shownColumns.size()));
}
BENCHMARK(BM_GridData)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

static void BM_GridPaint(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    auto grid = ownGrid();
    // Size, rows and scroll position are settled before the canvas is made, since it takes its
    // size from the cell area. Only render is timed.
    grid->resize(1400, 900);
    grid->show();
    fill(*grid, rows);
    grid->scrollToRow(rows / 2);
    QPixmap canvas(grid->cellArea()->size());
    for (auto _ : state)
        grid->cellArea()->render(&canvas);
}
BENCHMARK(BM_GridPaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_GridSort(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    auto grid = ownGrid();
    fill(*grid, rows);
    for (auto _ : state) {
        state.PauseTiming();
        // Puts the rows out of title order again with the clock stopped. Without it, every
        // iteration after the first would sort rows that are already sorted.
        grid->sortByColumn(BaseId, Qt::AscendingOrder); // random with respect to the titles
        state.ResumeTiming();
        grid->sortByColumn(FilmName, Qt::AscendingOrder);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_GridSort)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Rows arriving into a grid sorted by title, as a merge brings them: appended and written in
// one bracket (arguments: rows that arrive, rows already there).
static void BM_GridMergeIntoSorted(benchmark::State& state)
{
    const int arriving = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    auto grid = ownGrid();
    fill(*grid, rows);
    grid->sortByColumn(FilmName, Qt::AscendingOrder);
    QRandomGenerator random(7);
    for (auto _ : state) {
        {
            FilmGridUpdate update(*grid);
            for (int i = 0; i < arriving; ++i) {
                const int row = grid->appendRow();
                grid->setCell(BaseId, row, -1);
                grid->setCell(FilmName, row, title(random));
                grid->setCell(Priznak, row, true);
            }
        }
        state.PauseTiming();
        grid->deleteRowsWhere([&](int row) { return grid->cellInt(BaseId, row) == -1; });
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * arriving);
}
BENCHMARK(BM_GridMergeIntoSorted)
    ->Args({1, 100000})
    ->Args({100, 100000})
    ->Args({1000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5);
