// What reading the page inventory adds to opening a catalogue of 100,000 films: the opening's
// catalogue work (attach, read-through, the grid's full read) against the inventory read alone,
// each repetition on a fresh attachment. The counters give both times and their ratio.

#include "BenchCatalogue.h"
#include "store/CatalogueCheck.h"
#include "store/CatalogueFile.h"
#include "store/FilmList.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

static void BM_PageInventoryShareOfOpening(benchmark::State& state)
{
    BenchCatalogue bench;
    bench.fill(static_cast<int>(state.range(0)));
    double inventory = 0;
    double opening = 0;
    for (auto _ : state) {
        DetachBase();
        const auto start = std::chrono::steady_clock::now();
        AttachBase(bench.file());
        const auto beforeInventory = std::chrono::steady_clock::now();
        ReadPageInventory();
        inventory = secondsSince(beforeInventory);
        ReadCatalogueThrough();
        const QList<FilmListRow> rows = readFilmList(0);
        opening = secondsSince(start);
        if (rows.size() != state.range(0))
            state.SkipWithError("wrong row count");
        state.SetIterationTime(opening);
    }
    state.counters["inventory_ms"] = inventory * 1000;
    state.counters["opening_ms"] = opening * 1000;
    state.counters["ratio"] = inventory / opening;
}
BENCHMARK(BM_PageInventoryShareOfOpening)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
