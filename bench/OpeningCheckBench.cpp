// What reading the page inventory adds to opening a catalogue of 100,000 films: the opening's
// catalogue work (attach, read-through, the grid's full read) against the inventory read alone,
// each repetition on a fresh attachment. The counters give both times and their ratio.

#include "BenchCatalogue.h"
#include "store/CatalogueCheck.h"
#include "store/CatalogueFile.h"
#include "store/FilmList.h"
#include "store/ReadThroughSlices.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The read-through of the large tables that follows the window, a slice at a time, against the
// counts of the same tables that the opening once ran before it: what the check costs in all,
// and its longest read.
static void BM_LargeTablesReadThrough(benchmark::State& state)
{
    BenchCatalogue bench;
    bench.fill(static_cast<int>(state.range(0)));
    double counts = 0;
    double slices = 0;
    double longestRead = 0;
    for (auto _ : state) {
        DetachBase();
        AttachBase(bench.file());
        CheckCatalogueAtOpening();
        auto start = std::chrono::steady_clock::now();
        ReadCatalogueThrough();
        counts = secondsSince(start);
        DetachBase();
        AttachBase(bench.file());
        CheckCatalogueAtOpening();
        ReadThroughSlices reader;
        start = std::chrono::steady_clock::now();
        longestRead = 0;
        for (bool more = true; more;) {
            const auto readStart = std::chrono::steady_clock::now();
            more = reader.read();
            longestRead = std::max(longestRead, secondsSince(readStart));
        }
        slices = secondsSince(start);
        if (reader.rowsRead() != 2 * state.range(0))
            state.SkipWithError("wrong row count");
        state.SetIterationTime(slices);
    }
    state.counters["counts_ms"] = counts * 1000;
    state.counters["slices_ms"] = slices * 1000;
    state.counters["longest_read_ms"] = longestRead * 1000;
}
BENCHMARK(BM_LargeTablesReadThrough)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
