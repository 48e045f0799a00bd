#include "BenchCatalogue.h"
#include "store/CatalogueFile.h"
#include "store/FilmOperations.h"
#include "store/TransactionGuard.h"
#include "store/UploadOperations.h"

#include <benchmark/benchmark.h>

#include <optional>

// The upload's collect, titles included, on a large catalogue in which only the last rows are
// unsent: a collect from the first row on (as at every request for an upload) passes every row.
static void BM_UploadCollect(benchmark::State& state)
{
    BenchCatalogue bench;
    bench.fill(static_cast<int>(state.range(0)));
    ExecuteDDL(QByteArrayLiteral("update FILM_PROPERTIES set SEND_STATUS=1 where PROPERTIES_ID <= "
                                 "(select max(PROPERTIES_ID) - 51 from FILM_PROPERTIES)"));
    for (auto _ : state) {
        ScopedCommit step(catalogue().transaction);
        const UnsentOwnCopies unsent = ReadUnsentOwnCopies(51);
        benchmark::DoNotOptimize(unsent.titles);
        if (unsent.copies.size() != 51)
            state.SkipWithError("wrong batch size");
    }
}
BENCHMARK(BM_UploadCollect)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The film insert inside an open transaction, each on a savepoint of its own.
static void BM_InsertFilmInsideStep(benchmark::State& state)
{
    std::optional<BenchCatalogue> bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.reset();
        bench.emplace();
        state.ResumeTiming();
        ScopedCommit step(catalogue().transaction);
        for (int i = 0; i < state.range(0); ++i) {
            TFilm film;
            film.name = QStringLiteral("Inserted film %1").arg(i);
            TFilmProperties props;
            props.mediaCount = 1;
            props.dateAdded = platformNow();
            InsertFilm(film, props);
        }
        step.commit();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertFilmInsideStep)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
