// The program's opening, timed on the real program: the window with its first screenful against
// an empty catalogue's window, and a whole opening (every own film in and painted) beyond an
// empty catalogue's against the engine's bare fetch of the same rows. Each repetition measures
// its references in the same run, as the machine's speed drifts. REELBOOK_BENCH_BEFORE names
// another build of the program (an older one, say), timed in the same repetitions: its
// counters start with before_.

#include "BenchCatalogue.h"
#include "store/CatalogueDatabase.h"
#include "store/CatalogueFile.h"
#include "store/FilmList.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// The catalogues the runs open, made once per size.
struct Catalogues {
    QTemporaryDir dir;
    std::map<int, QString> files;

    const QString& file(int films)
    {
        auto found = files.find(films);
        if (found != files.end())
            return found->second;
        const QString path = dir.filePath(QStringLiteral("films%1.cgdb").arg(films));
        {
            BenchCatalogue made(path);
            // REELBOOK_BENCH_DETAILS=1: every title has details.
            if (films > 0 && qEnvironmentVariableIntValue("REELBOOK_BENCH_DETAILS") == 1)
                made.fillWithDetails(films);
            else if (films > 0)
                made.fill(films);
        }
        return files.emplace(films, path).first->second;
    }
};

Catalogues& catalogues()
{
    static Catalogues each;
    return each;
}

struct Run {
    double seconds = 0;
    double maxRssMiB = 0;
    bool ok = false;
};

// Starts the program on `file` in a home of its own and waits for its end.
Run runProgram(const QString& file, bool untilLoaded, const QByteArray& program = REELBOOK_PROGRAM,
               bool untilDetailed = false)
{
    static QTemporaryDir home;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string each(*e);
        if (each.rfind("HOME=", 0) != 0 && each.rfind("XDG_", 0) != 0 && each.rfind("REELBOOK_", 0) != 0 &&
            each.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.push_back(each);
    }
    const std::string h = home.path().toStdString();
    env.push_back("HOME=" + h);
    env.push_back("XDG_CONFIG_HOME=" + h + "/.config");
    env.push_back("XDG_DATA_HOME=" + h + "/.local/share");
    env.push_back("XDG_CACHE_HOME=" + h + "/.cache");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    // An older program knows only the first: it shows its window once every film is in.
    env.push_back("REELBOOK_EXIT_WHEN_IDLE=1");
    if (untilLoaded)
        env.push_back("REELBOOK_EXIT_WHEN_LOADED=1");
    if (untilDetailed)
        env.push_back("REELBOOK_EXIT_WHEN_DETAILED=1");
    std::vector<char*> envp;
    for (std::string& each : env)
        envp.push_back(each.data());
    envp.push_back(nullptr);
    std::string path = file.toStdString();
    std::string prog = program.toStdString();
    char* argv[] = {prog.data(), path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.maxRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The engine's fetch of the own films of `file`, without making rows of them.
double bareFetchSeconds(const QString& file, int films, bool& ok)
{
    CatalogueScope scope;
    AttachBase(file);
    const auto start = std::chrono::steady_clock::now();
    ok = fetchFilmListOnly(0) == films;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    DetachBase();
    return seconds;
}

} // namespace

static void BM_OpeningFirstScreen(benchmark::State& state)
{
    const int films = static_cast<int>(state.range(0));
    const QString empty = catalogues().file(0);
    const QString full = catalogues().file(films);
    const QByteArray before = qgetenv("REELBOOK_BENCH_BEFORE");
    Run emptyRun;
    Run filmsRun;
    Run beforeEmpty;
    Run beforeFilms;
    for (auto _ : state) {
        emptyRun = runProgram(empty, false);
        filmsRun = runProgram(full, false);
        if (!emptyRun.ok || !filmsRun.ok)
            state.SkipWithError("the program did not end well");
        if (!before.isEmpty()) {
            beforeEmpty = runProgram(empty, false, before);
            beforeFilms = runProgram(full, false, before);
        }
        state.SetIterationTime(filmsRun.seconds);
    }
    state.counters["empty_ms"] = emptyRun.seconds * 1000;
    state.counters["films_ms"] = filmsRun.seconds * 1000;
    state.counters["ratio"] = filmsRun.seconds / emptyRun.seconds;
    if (!before.isEmpty()) {
        state.counters["before_empty_ms"] = beforeEmpty.seconds * 1000;
        state.counters["before_films_ms"] = beforeFilms.seconds * 1000;
        state.counters["before_ratio"] = beforeFilms.seconds / beforeEmpty.seconds;
    }
}
BENCHMARK(BM_OpeningFirstScreen)
    ->Arg(1000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

static void BM_OpeningWhole(benchmark::State& state)
{
    const int films = static_cast<int>(state.range(0));
    const QString empty = catalogues().file(0);
    const QString full = catalogues().file(films);
    const QByteArray before = qgetenv("REELBOOK_BENCH_BEFORE");
    Run emptyRun;
    Run filmsRun;
    Run beforeEmpty;
    Run beforeFilms;
    Run detailedRun;
    // With details in the catalogue: also the time until the grid's detail columns are filled.
    const bool details = qEnvironmentVariableIntValue("REELBOOK_BENCH_DETAILS") == 1;
    double fetch = 0;
    for (auto _ : state) {
        emptyRun = runProgram(empty, true);
        filmsRun = runProgram(full, true);
        if (details)
            detailedRun = runProgram(full, true, REELBOOK_PROGRAM, true);
        if (!before.isEmpty()) {
            beforeEmpty = runProgram(empty, true, before);
            beforeFilms = runProgram(full, true, before);
        }
        bool fetched = false;
        fetch = bareFetchSeconds(full, films, fetched);
        if (!emptyRun.ok || !filmsRun.ok || !fetched)
            state.SkipWithError("the program did not end well");
        state.SetIterationTime(filmsRun.seconds);
    }
    state.counters["empty_ms"] = emptyRun.seconds * 1000;
    state.counters["films_ms"] = filmsRun.seconds * 1000;
    state.counters["fetch_ms"] = fetch * 1000;
    state.counters["beyond_empty_per_fetch"] = (filmsRun.seconds - emptyRun.seconds) / fetch;
    state.counters["max_rss_mib"] = filmsRun.maxRssMiB;
    if (details)
        state.counters["detailed_beyond_empty_per_fetch"] = (detailedRun.seconds - emptyRun.seconds) / fetch;
    if (!before.isEmpty()) {
        state.counters["before_beyond_empty_per_fetch"] = (beforeFilms.seconds - beforeEmpty.seconds) / fetch;
        state.counters["before_max_rss_mib"] = beforeFilms.maxRssMiB;
    }
}
BENCHMARK(BM_OpeningWhole)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
