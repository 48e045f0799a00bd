#include "BenchCatalogue.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueFile.h"
#include "ui/FriendsTab.h"

#include <QListWidget>
#include <QMainWindow>

#include <benchmark/benchmark.h>

namespace {

// `count` friends, confirmed, sent and pending in turn, with no films.
void addFriends(int count)
{
    // Run unprepared: the block's own colons are not placeholders.
    ExecuteDDL(QStringLiteral("execute block as\n"
                              "declare n integer = %1;\n"
                              "declare i integer = 1;\n"
                              "begin\n"
                              "  while (i <= n) do begin\n"
                              "    insert into FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED)\n"
                              "      values (:i + 1000, 'Friend number ' || :i, mod(:i, 3));\n"
                              "    i = i + 1;\n"
                              "  end\n"
                              "end")
                   .arg(count)
                   .toUtf8());
}

} // namespace

// The friends list built from the catalogue, with the all-friends entry first.
static void BM_RefreshFriendsList(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    BenchCatalogue bench;
    addFriends(count);
    TMessagesDispatcher dispatcher;
    QMainWindow window;
    auto* client = new QWidget;
    window.setCentralWidget(client);
    FriendsTab tab{window, *client, dispatcher};
    tab.PrepereNextGridExecute();
    for (auto _ : state) {
        tab.RefreshFriends();
        if (tab.ListViewFriends->count() != count + 1)
            state.SkipWithError("wrong entry count");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefreshFriendsList)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
