#include "BenchCatalogue.h"
#include "app/ExchangeTimers.h"
#include "app/FriendRequests.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueDatabase.h"
#include "store/ServerAddress.h"
#include "store/StoredVariables.h"
#include "store/TransactionGuard.h"
#include "ui/FilmGrid.h"
#include "ui/FriendsTab.h"
#include "ui/OwnMoviesGrid.h"

#include <QApplication>
#include <QMainWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

void execute(const QString& sql)
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    c.query.setSql(sql);
    c.query.execute();
    commit.commit();
}

// The main thread's processor time, in milliseconds.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The windows a catalogue opens into: the own grid and the friends tab.
struct Windows {
    explicit Windows(TMessagesDispatcher& dispatcher)
        : own(grid, dispatcher)
        , tab(window, *client, dispatcher)
    {
        window.setCentralWidget(client);
        own.PrepereNextGridExecute();
        tab.PrepereNextGridExecute();
    }
    FilmGrid grid;
    OwnMoviesGrid own;
    QMainWindow window;
    QWidget* client = new QWidget;
    FriendsTab tab;
};

} // namespace

// A catalogue of N own and N friend's films, everything sent and an account set, left alone
// for a minute: the timers' handlers called as the timers would call them in 60 s (Timer2
// every 0.5 s, Timer3 every 4 s, Timer4 once), the exchanges finding no server. Beside it, in
// the same run, the opening's reads of the same catalogue (the own grid and the friends tab).
// Second argument 0: the friends tab re-read at every tick, as before the write serial.
static void BM_IdleMinute(benchmark::State& state)
{
    const int films = static_cast<int>(state.range(0));
    const bool everyTick = state.range(1) == 0;
    BenchCatalogue bench;
    bench.fill(2 * films);
    execute(QStringLiteral("INSERT INTO FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) VALUES (5, 'friend', 2)"));
    execute(QStringLiteral("UPDATE FILM_PROPERTIES SET FRIEND_ID_LNK=5 WHERE MOD(PROPERTIES_ID, 2)=0"));
    execute(QStringLiteral("UPDATE FILM_PROPERTIES SET SEND_STATUS=1"));
    execute(QStringLiteral("UPDATE ALL_FILMS SET SEND_STATUS=1"));
    SetVar(QStringLiteral("UseInternet"), QStringLiteral("1"));
    SetVar(QStringLiteral("login"), QStringLiteral("123"));
    SetVar(QStringLiteral("password"), QStringLiteral("secret"));
    // Refused at once: no exchange waits on the network.
    setServerAddress(QStringLiteral("127.0.0.1:1"));

    double openingTotal = 0;
    double minuteTotal = 0;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TMessagesDispatcher dispatcher;
        auto windows = std::make_unique<Windows>(dispatcher);
        FriendsTab& tab = windows->tab;
        const auto refresh = [&tab, everyTick] {
            if (everyTick)
                tab.RefreshFriends();
            else
                tab.RefreshFriendsIfChanged();
        };
        dispatcher.setContactListRefresher(refresh);
        setFriendsRefresher(refresh);
        ExchangeTimers timers(dispatcher);
        state.ResumeTiming();

        const double openStart = threadMs();
        windows->own.RefreshGrid(0, true, true);
        tab.RefreshFriends();
        const double opening = threadMs() - openStart;
        if (windows->grid.rowCount() != films || tab.NextGrid2->rowCount() != films)
            state.SkipWithError("wrong row count");

        double minute = 0;
        const auto tick = [&](auto handler) {
            const double start = threadMs();
            (timers.*handler)();
            QApplication::processEvents();
            const double spent = threadMs() - start;
            minute += spent;
            longest = std::max(longest, spent);
        };
        for (int ms = 500; ms <= 60000; ms += 500) {
            tick(&ExchangeTimers::Timer2Timer);
            if (ms % 4000 == 0)
                tick(&ExchangeTimers::Timer3Timer);
            if (ms == 60000)
                tick(&ExchangeTimers::Timer4Timer);
        }
        openingTotal += opening;
        minuteTotal += minute;

        state.PauseTiming();
        dispatcher.shutdown();
        setFriendsRefresher({});
        windows.reset();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["opening_ms"] = openingTotal / n;
    state.counters["minute_ms"] = minuteTotal / n;
    state.counters["longest_tick_ms"] = longest;
    // The goal: 40 idle seconds cost at most a quarter of the opening.
    state.counters["idle40s_per_opening"] = (minuteTotal * 40.0 / 60.0) / openingTotal;
}
BENCHMARK(BM_IdleMinute)
    ->Args({1000, 1})
    ->Args({20000, 1})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
