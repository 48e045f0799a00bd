#include "BenchCatalogue.h"
#include "exchange/TMessagesDispatcher.h"
#include "ui/AddMoviesCommand.h"
#include "ui/FilmGrid.h"
#include "ui/OwnMoviesColumns.h"
#include "ui/OwnMoviesGrid.h"
#include "ui/TAddMovie.h"

#include <benchmark/benchmark.h>

namespace {

struct OwnGridBench {
    explicit OwnGridBench(int films)
    {
        bench.fill(films);
        own.PrepereNextGridExecute();
    }
    // Members are built in this order and destroyed in reverse. The grid and the dispatcher must
    // stay above own, which is constructed from both.
    BenchCatalogue bench;
    TMessagesDispatcher dispatcher;
    FilmGrid grid;
    OwnMoviesGrid own{grid, dispatcher};
};

} // namespace

static void BM_RefreshGrid(benchmark::State& state)
{
    OwnGridBench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        b.own.RefreshGrid(0, true, true);
        if (b.grid.rowCount() != state.range(0))
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefreshGrid)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_RefreshGridMerge(benchmark::State& state)
{
    OwnGridBench b(static_cast<int>(state.range(0)));
    // Loads the rows first, so that the timed calls, which pass false as the last argument, meet a
    // grid that is already full.
    b.own.RefreshGrid(0, true, true);
    for (auto _ : state) {
        b.own.RefreshGrid(0, true, false);
        if (b.grid.rowCount() != state.range(0))
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefreshGridMerge)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// One change event: the row saved through the film update, and the upload asked for.
static void BM_EditSave(benchmark::State& state)
{
    OwnGridBench b(static_cast<int>(state.range(0)));
    b.own.RefreshGrid(0, true, true);
    const int row = static_cast<int>(state.range(0)) / 2;
    int type = 0;
    for (auto _ : state) {
        // Runs 1, 2, 3, 0 and round again, so two passes in a row never write the same value to
        // the cell.
        type = (type + 1) % 4;
        b.grid.setCell(OwnColumn::NxComboBoxDeviceType, row, type);
    }
    if (b.dispatcher.pending(TMessagesDispatcher::kUploadOwnList) != state.iterations())
        state.SkipWithError("the upload was not asked for");
}
BENCHMARK(BM_EditSave)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The add movies command's insert loop: 1,000 titles into a catalogue of 100,000 films, and
// the one refresh that follows (arguments: titles, films already there).
static void BM_AddMovies(benchmark::State& state)
{
    OwnGridBench b(static_cast<int>(state.range(1)));
    b.own.RefreshGrid(0, true, true);
    AddMoviesCommand command(b.own, b.dispatcher);
    QStringList titles;
    for (int i = 0; i < state.range(0); ++i)
        titles << QStringLiteral("Added film %1").arg(i);
    // Answers in place of the user: it fills in the titles and accepts, so the command runs
    // through without waiting for input.
    command.showDialog = [&titles](TAddMovie& dialog) {
        dialog.titles = titles;
        return int(QDialog::Accepted);
    };
    for (auto _ : state)
        command.AddOneMovieExecute(nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddMovies)
    ->Args({100, 1000})
    ->Args({1000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
