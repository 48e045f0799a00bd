#include "BenchCatalogue.h"
#include "store/FilmList.h"
#include "store/FilmOperations.h"

#include <benchmark/benchmark.h>

#include <optional>

static void BM_InsertFilm(benchmark::State& state)
{
    std::optional<BenchCatalogue> bench;
    for (auto _ : state) {
        // Each pass gets a new catalogue while the clock is stopped. Without this, later passes
        // would insert into one already grown by the earlier ones.
        state.PauseTiming();
        bench.reset();
        bench.emplace();
        state.ResumeTiming();
        for (int i = 0; i < state.range(0); ++i) {
            TFilm film;
            film.name = QStringLiteral("Inserted film %1").arg(i);
            TFilmProperties props;
            props.mediaCount = 1;
            props.dateAdded = platformNow();
            InsertFilm(film, props);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertFilm)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_StoreRead(benchmark::State& state)
{
    BenchCatalogue bench;
    bench.fill(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QList<FilmListRow> rows = readFilmList(0);
        if (rows.size() != state.range(0))
            state.SkipWithError("wrong row count");
        // Makes the result count as used, so the compiler cannot drop work whose outcome nobody
        // looks at.
        benchmark::DoNotOptimize(rows.constData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreRead)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
