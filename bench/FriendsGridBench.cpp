#include "BenchCatalogue.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueDatabase.h"
#include "store/FriendsTabOperations.h"
#include "store/TransactionGuard.h"
#include "ui/FilmGrid.h"
#include "ui/FriendsTab.h"

#include <QMainWindow>

#include <benchmark/benchmark.h>

namespace {

// Runs one statement in a transaction of its own, so the next statement sees its result committed.
void execute(const QString& sql)
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    c.query.setSql(sql);
    c.query.execute();
    commit.commit();
}

// Every copy of the catalogue belongs to one confirmed friend.
struct FriendsGridBench {
    // fill makes the copies with friend 0, so the update has to follow it to hand them all to
    // friend 5.
    explicit FriendsGridBench(int films)
    {
        bench.fill(films);
        execute(
            QStringLiteral("INSERT INTO FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) VALUES (5, 'friend', 2)"));
        execute(QStringLiteral("UPDATE FILM_PROPERTIES SET FRIEND_ID_LNK=5"));
        window.setCentralWidget(client);
        tab.PrepereNextGridExecute();
        tab.RefreshFriends();
    }
    // Declared first, so the catalogue is open before the tab is built and outlives it.
    BenchCatalogue bench;
    TMessagesDispatcher dispatcher;
    QMainWindow window;
    // Stands before tab, whose initializer dereferences it; setCentralWidget later passes
    // ownership to the window.
    QWidget* client = new QWidget;
    FriendsTab tab{window, *client, dispatcher};
};

} // namespace

// A refresh after a rebuild: every row merged in place.
static void BM_RefreshFriendsGrid(benchmark::State& state)
{
    FriendsGridBench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        b.tab.RefreshFriendsGrid(false);
        if (b.tab.NextGrid2->rowCount() != state.range(0))
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefreshFriendsGrid)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The read of the same rows alone.
static void BM_ReadFriendsFilmList(benchmark::State& state)
{
    FriendsGridBench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The list is also freed inside the timed loop.
        const QList<FilmListRow> rows = readFriendsFilmList({});
        if (rows.size() != state.range(0))
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadFriendsFilmList)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
