#include "BenchCatalogue.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/FilmOperations.h"
#include "ui/FilmGrid.h"
#include "ui/OwnMoviesColumns.h"
#include "ui/OwnMoviesGrid.h"
#include "ui/SearchPanel.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

// The own movies tab as the program builds it, shown, with its search panel.
struct SearchBench {
    explicit SearchBench(int films, bool details = false)
    {
        if (details)
            bench.fillWithDetails(films);
        else
            bench.fill(films);
        window.setCentralWidget(grid);
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        window.resize(1400, 900);
        window.show();
        own.PrepereNextGridExecute();
        own.RefreshGrid(0, true, true);
        while (own.fillingDetails())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents(); // the program is idle before the user types
    }
    BenchCatalogue bench;
    TMessagesDispatcher dispatcher;
    QMainWindow window;
    FilmGrid* grid = new FilmGrid;
    OwnMoviesGrid own{*grid, dispatcher};
    QDockWidget* dock = new QDockWidget(&window);
    OwnMoviesSearchPanel* panel = new OwnMoviesSearchPanel(*dock, own);
};

// The titles are "Film number N of the bench collection": typing this narrows 100,000 rows
// to 1 by tenths, and deleting it widens them again.
const QString kTyped = QStringLiteral("number 12345");

double milliseconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

} // namespace

// Types `typed` into the search box key by key, then deletes it key by key, over and over:
// one iteration a key. (Painting the frame that shows the result is BM_GridPaint's.)
static void typeAndDelete(benchmark::State& state, SearchBench& b, const QString& typed)
{
    QLineEdit& edit = *b.panel->Edit1;
    bool typing = true;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (typing)
            edit.insert(typed.at(edit.text().size()));
        else
            edit.backspace();
        slowest = std::max(slowest, milliseconds(std::chrono::steady_clock::now() - start));
        if (edit.text().size() == typed.size())
            typing = false;
        else if (edit.text().size() == 1)
            typing = true;
    }
    if (b.grid->rowCount() != state.range(0))
        state.SkipWithError("rows were removed");
    state.counters["slowest_ms"] = slowest;
}

static void BM_SearchKeystroke(benchmark::State& state)
{
    SearchBench b(static_cast<int>(state.range(0)));
    typeAndDelete(state, b, kTyped);
}
BENCHMARK(BM_SearchKeystroke)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same with field terms and plain words, every title with details: each key runs every term
// the text holds so far, the names looked up in the catalogue included.
static void BM_SearchKeystrokeTerms(benchmark::State& state)
{
    SearchBench b(static_cast<int>(state.range(0)), true);
    typeAndDelete(state, b, QStringLiteral("genre:genre 7 year:1950..1979 director:director 1 number 1"));
}
BENCHMARK(BM_SearchKeystrokeTerms)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first key after a reload: the titles were folded when the program was idle after it.
static void BM_SearchFirstKeystroke(benchmark::State& state)
{
    SearchBench b(static_cast<int>(state.range(0)));
    QLineEdit& edit = *b.panel->Edit1;
    for (auto _ : state) {
        state.PauseTiming();
        edit.clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        edit.insert(QStringLiteral("5"));
    }
}
BENCHMARK(BM_SearchFirstKeystroke)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Emptying the search text: the rows the search hid are shown again as they are.
static void BM_SearchClear(benchmark::State& state)
{
    SearchBench b(static_cast<int>(state.range(0)));
    QLineEdit& edit = *b.panel->Edit1;
    for (auto _ : state) {
        state.PauseTiming();
        edit.setText(QStringLiteral("number 5"));
        state.ResumeTiming();
        b.panel->bbtnSearchClick();
        if (b.grid->firstVisibleRow() != 0)
            state.SkipWithError("the grid was not shown whole again");
    }
    if (b.grid->rowCount() != state.range(0))
        state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SearchClear)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Emptying the search text after a hidden film was lent elsewhere: that copy is read again.
static void BM_SearchClearAfterChange(benchmark::State& state)
{
    SearchBench b(static_cast<int>(state.range(0)));
    QLineEdit& edit = *b.panel->Edit1;
    const int32_t hidden = b.grid->cellInt(OwnColumn::NxNumberBaseId, 0);
    bool lent = false;
    for (auto _ : state) {
        state.PauseTiming();
        edit.setText(QStringLiteral("number 5"));
        lent = !lent;
        LendFilm(hidden, lent ? QStringLiteral("Somebody") : QString());
        state.ResumeTiming();
        b.panel->bbtnSearchClick();
    }
    if (b.grid->rowCount() != state.range(0) || b.grid->firstVisibleRow() != 0)
        state.SkipWithError("the grid was not shown whole again");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SearchClearAfterChange)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
