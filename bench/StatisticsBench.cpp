#include "BenchCatalogue.h"
#include "exchange/TMessagesDispatcher.h"
#include "ui/FilmGrid.h"
#include "ui/OwnMoviesGrid.h"
#include "ui/StatisticsWindow.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

struct StatisticsBench {
    explicit StatisticsBench(int films)
    {
        bench.fill(films);
        bench.fillDetails();
        own.PrepereNextGridExecute();
        own.RefreshGrid(0, true, true);
    }
    BenchCatalogue bench;
    TMessagesDispatcher dispatcher;
    FilmGrid grid;
    OwnMoviesGrid own{grid, dispatcher};
};

} // namespace

// Opening the window on a loaded grid: every shown row counted, the charts built, the window
// shown and painted (offscreen), the reading of the titles' details begun. Compare with
// BM_RefreshGrid at the same size.
static void BM_StatisticsOpen(benchmark::State& state)
{
    StatisticsBench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        StatisticsWindow window(b.own);
        window.open();
        window.repaint();
        if (window.counts().titles != state.range(0))
            state.SkipWithError("wrong counts");
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StatisticsOpen)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The titles' details read in slices between events after an opening, to the counts drawn
// with them; the longest slice is the longest the program waits for it.
static void BM_StatisticsDetails(benchmark::State& state)
{
    StatisticsBench b(static_cast<int>(state.range(0)));
    qint64 longest = 0;
    for (auto _ : state) {
        StatisticsWindow window(b.own);
        window.open();
        QElapsedTimer slice;
        while (window.readingDetails()) {
            slice.start();
            QApplication::processEvents();
            longest = std::max(longest, slice.nsecsElapsed());
        }
        if (window.counts().topDirectors.size() != kTopDirectors || window.counts().titlesWithoutYear != 0)
            state.SkipWithError("wrong counts");
    }
    state.counters["longest_step_ms"] = static_cast<double>(longest) / 1e6;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StatisticsDetails)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The open window after a row was hidden: counting and drawing again, nothing read.
static void BM_StatisticsRecount(benchmark::State& state)
{
    StatisticsBench b(static_cast<int>(state.range(0)));
    StatisticsWindow window(b.own);
    window.open();
    while (window.readingDetails())
        QApplication::processEvents();
    int row = 0;
    for (auto _ : state) {
        b.grid.setRowVisible(row, !b.grid.rowVisible(row));
        window.open(); // shown already: counts and draws, the details still current
        row = (row + 1) % static_cast<int>(state.range(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StatisticsRecount)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
