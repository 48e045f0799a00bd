// What the import wizard does before it shows its preview of an IMDb file: the file found,
// read and planned against a catalogue of 10,000 titles, half of them linked to films of the
// file. Nothing is written.
#include "BenchCatalogue.h"
#include "BenchMemory.h"
#include "ImdbBenchFile.h"
#include "store/CatalogueDatabase.h"
#include "store/CatalogueFile.h"
#include "store/CatalogueImport.h"
#include "transfer/FormatDetection.h"
#include "transfer/ImdbReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kCatalogueTitles = 10000;
constexpr double kGoalMs = 2000;

} // namespace

static void BM_ImportPreview(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"ratings.csv"_qs);
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(imdbRatingsFile(count)) < 0) {
            state.SkipWithError("the file cannot be written");
            return;
        }
    }
    BenchCatalogue target;
    target.fillWithDetails(kCatalogueTitles);
    // Every other title is linked to a film of the file (tt0100000 on, every 20th).
    ExecuteDDL("update ALL_FILMS set ARCHIV_ID = 1, ID_IN_ARCHIV = 100000 + ID * 10 where mod(ID, 2) = 0");

    double seconds = 0;
    double readSeconds = 0; // of seconds, the file found and read
    double peak = 0;
    double growth = 0;
    ImportPlan plan;
    for (auto _ : state) {
        state.PauseTiming();
        plan = {};
        resetPeak();
        const double start = peakSinceResetMegabytes();
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        QFile input(file);
        if (!input.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the file cannot be read");
            break;
        }
        if (detectTransferFormat(u"ratings.csv"_qs, input.peek(kFormatDetectionBytes)) !=
            TransferFormat::Imdb) {
            state.SkipWithError("the file is not found to be IMDb's");
            break;
        }
        TransferBatch batch = readImdb(input.readAll(), file);
        const qint64 read = clock.nsecsElapsed();
        plan = planImport(std::move(batch), ImportMatches::Skip);
        seconds += static_cast<double>(clock.nsecsElapsed()) / 1e9;
        readSeconds += static_cast<double>(read) / 1e9;

        state.PauseTiming();
        peak = std::max(peak, peakSinceResetMegabytes());
        growth = std::max(growth, peak - start);
        state.ResumeTiming();
    }
    if (plan.added() + plan.matched() != count)
        state.SkipWithError("not every row was planned");
    const double ms = seconds * 1000 / static_cast<double>(state.iterations());
    state.counters["preview_ms"] = ms;
    state.counters["ratio_to_goal"] = ms / kGoalMs;
    state.counters["read_ms"] = readSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["matched"] = plan.matched();
    // The peak while the file was read and planned (the process and the catalogue's cache
    // included), and what the preview added to it.
    state.counters["preview_peak_rss_mb"] = peak;
    state.counters["preview_growth_mb"] = growth;
    state.counters["peak_rss_mb"] = peakMegabytes();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ImportPreview)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
