// A first upload of 10,000 films by the program's scheduler to a server in the same process,
// against the server's store alone storing the same 197 batches.

#include "BenchCatalogue.h"
#include "LocalServer.h"
#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "exchange/TMessagesDispatcher.h"
#include "exchange/TSendOwmListThread.h"
#include "server/CatalogueServer.h"
#include "server/ServerDatabase.h"
#include "store/CatalogueDatabase.h"
#include "store/ServerAddress.h"
#include "store/StoredVariables.h"
#include "store/TransactionGuard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {
constexpr int kFilms = 10000;
constexpr int kBatchSize = 51;

struct Batch {
    QList<TFilm> titles;
    QList<TFilmProperties> copies;
};

// The batches the upload sends, made by the upload's own steps as a run of batches that follow
// one another makes them: two batches collected in one transaction, and the check and mark of
// every row of two batches stored in another.
QList<Batch> readBatches()
{
    TMessagesDispatcher dispatcher;
    QList<Batch> batches;
    int32_t after = 0;
    for (bool more = true; more;) {
        const std::vector<std::unique_ptr<TSendOwmListThread>> collected =
            TSendOwmListThread::collectAhead(dispatcher, LoginBlock{}, QString(), after, 2);
        ScopedCommit mark(catalogue().transaction);
        for (const auto& worker : collected) {
            if (worker->batch().properties.isEmpty()) {
                more = false;
                break;
            }
            Batch batch;
            for (const TPropertiesSend& c : worker->batch().properties)
                batch.copies.append(c.toCopy());
            for (const TFilmSend& t : worker->batch().films)
                batch.titles.append(t.toTitle());
            batches.append(batch);
            worker->UpdateSendStatus();
            catalogue().query.close();
            after = worker->lastScanned();
            if (!worker->full()) {
                more = false;
                break;
            }
        }
        mark.commit();
    }
    return batches;
}
// Seconds a first upload of the bench catalogue takes through the scheduler, set up afresh;
// none when not every film arrived.
std::optional<double> firstUploadSeconds()
{
    BenchCatalogue bench;
    bench.fill(kFilms);
    LocalServer server;
    SetVar(QStringLiteral("login"), QString::number(server.account));
    SetVar(QStringLiteral("password"), LocalServer::kPassword);
    SetVar(QStringLiteral("UseInternet"), QStringLiteral("1"));
    setServerAddress(QStringLiteral("127.0.0.1:%1").arg(server.port));
    // The local server talks plain: the figure is the upload's, not the handshakes'.
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::ServerTls, 0, rtDWord);
    TMessagesDispatcher dispatcher;
    int errors = 0;
    dispatcher.setLogWriter([&](const QString&) { ++errors; });

    QElapsedTimer clock;
    clock.start();
    // Sleeps until the next event as the program's event loop does; the timer only makes
    // sure that a wait ends now and then.
    QTimer wake;
    wake.start(100);
    dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
    dispatcher.Tick();
    const QDeadlineTimer deadline(600000);
    while ((dispatcher.busy() || dispatcher.pending(TMessagesDispatcher::kUploadOwnList) > 0) &&
           !deadline.hasExpired()) {
        if (!dispatcher.busy())
            dispatcher.Tick();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (server.copies() != kFilms || errors > 0)
        return std::nullopt;
    return seconds;
}

// Seconds the server's store alone takes for the same batches, into a fresh server.
std::optional<double> serverStoreSeconds(const QList<Batch>& batches)
{
    LocalServer server;
    QElapsedTimer clock;
    clock.start();
    bool refused = false;
    for (const Batch& batch : batches)
        refused =
            refused ||
            server.store->storeOwnBatch(server.account, batch.titles, batch.copies).outcome != Outcome::Done;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (refused || server.copies() != kFilms)
        return std::nullopt;
    return seconds;
}

// The 197 batches of the bench catalogue, read once.
const QList<Batch>& benchBatches()
{
    static const QList<Batch> batches = [] {
        BenchCatalogue bench;
        bench.fill(kFilms);
        return readBatches();
    }();
    return batches;
}
} // namespace

static void BM_FirstUpload10000(benchmark::State& state)
{
    for (auto _ : state) {
        const std::optional<double> seconds = firstUploadSeconds();
        if (!seconds) {
            state.SkipWithError("the upload did not store every film");
            break;
        }
        state.SetIterationTime(*seconds);
    }
    state.SetItemsProcessed(state.iterations() * kFilms);
}
BENCHMARK(BM_FirstUpload10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

static void BM_ServerStores197Batches(benchmark::State& state)
{
    if (benchBatches().size() != 197) {
        state.SkipWithError("not 197 batches");
        return;
    }
    for (auto _ : state) {
        const std::optional<double> seconds = serverStoreSeconds(benchBatches());
        if (!seconds) {
            state.SkipWithError("not every batch was stored");
            break;
        }
        state.SetIterationTime(*seconds);
    }
    state.SetItemsProcessed(state.iterations() * kFilms);
}
BENCHMARK(BM_ServerStores197Batches)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The two above in turns, so that a machine whose speed drifts slows both alike: the counter
// "ratio" is the upload's time over the server's.
static void BM_FirstUploadOverServerStore(benchmark::State& state)
{
    if (benchBatches().size() != 197) {
        state.SkipWithError("not 197 batches");
        return;
    }
    double upload = 0;
    double store = 0;
    for (auto _ : state) {
        const std::optional<double> stored = serverStoreSeconds(benchBatches());
        const std::optional<double> uploaded = firstUploadSeconds();
        if (!stored || !uploaded) {
            state.SkipWithError("not every film was stored");
            break;
        }
        store += *stored;
        upload += *uploaded;
        state.SetIterationTime(*uploaded);
    }
    if (store > 0) {
        state.counters["server_ms"] = benchmark::Counter(store * 1000 / double(state.iterations()));
        state.counters["ratio"] = benchmark::Counter(upload / store);
    }
}
BENCHMARK(BM_FirstUploadOverServerStore)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The catalogue's side of the same batches (collect, check and mark sent; no network): with the
// server's share above, what a first upload cannot go below.
static void BM_CatalogueSide197Batches(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        BenchCatalogue bench;
        bench.fill(kFilms);
        state.ResumeTiming();
        if (readBatches().size() != 197) {
            state.SkipWithError("not 197 batches");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFilms);
}
BENCHMARK(BM_CatalogueSide197Batches)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
