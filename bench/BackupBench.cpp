#include "BenchCatalogue.h"
#include "store/CatalogueBackup.h"
#include "store/CatalogueDatabase.h"
#include "store/CatalogueFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

// The backup the program makes as it leaves a changed catalogue (the title count, the detach, the
// flushed copy under a temporary name, the side file, the rename, the pruning), against a plain
// copy of the same file made in the same run.
static void BM_Backup(benchmark::State& state)
{
    BenchCatalogue bench;
    bench.fill(static_cast<int>(state.range(0)));
    QTemporaryDir folder;
    const QString plainCopy = QDir(folder.path()).filePath(QStringLiteral("plain.cgdb"));
    const QString backups = QDir(folder.path()).filePath(QStringLiteral("backups"));
    double backupSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const QString backup = backUpAttachedCatalogue(backups);
        const auto backedUp = std::chrono::steady_clock::now();
        state.PauseTiming();
        backupSeconds += std::chrono::duration<double>(backedUp - started).count();
        const auto copyStarted = std::chrono::steady_clock::now();
        if (!QFile::copy(bench.file(), plainCopy))
            state.SkipWithError("the plain copy failed");
        copySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - copyStarted).count();
        QFile::remove(plainCopy);
        QFile::remove(backup);
        QFile::remove(backup + QStringLiteral(".info"));
        AttachBase(bench.file());
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["backup_ms"] = backupSeconds / n * 1000;
    state.counters["copy_ms"] = copySeconds / n * 1000;
    state.counters["ratio_to_copy"] = copySeconds > 0 ? backupSeconds / copySeconds : 0;
}
BENCHMARK(BM_Backup)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
