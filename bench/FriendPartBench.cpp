#include "BenchCatalogue.h"
#include "store/CatalogueDatabase.h"
#include "store/CatalogueFile.h"
#include "store/FriendFilmsOperations.h"
#include "store/TransactionGuard.h"

#include <benchmark/benchmark.h>

// One received part of 250 copies with their titles, half of them already stored and half new,
// applied to a catalogue holding `range(0)` of the friend's rows.
static void BM_ApplyFriendPart(benchmark::State& state)
{
    const int stored = static_cast<int>(state.range(0));
    BenchCatalogue bench;
    bench.fill(stored);
    ExecuteDDL(
        QByteArrayLiteral("insert into FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) values (77, 'f', 2)"));
    ExecuteDDL(QByteArrayLiteral("update ALL_FILMS set UNICK_GLOBAL_ID=ID"));
    ExecuteDDL(
        QByteArrayLiteral("update FILM_PROPERTIES set UNICK_GLOBAL_ID=ALL_FILMS_ID, FRIEND_ID_LNK=77"));
    // The two updates leave an old version of every row, which a catalogue filled by downloads
    // does not have: reading the tables once lets the engine collect them before the timing,
    // instead of within the lookups of the parts.
    {
        ScopedCommit sweep(catalogue().transaction);
        for (const char* table : {"ALL_FILMS", "FILM_PROPERTIES"}) {
            catalogue().query.setSql(QStringLiteral("select count(*) from ") + QLatin1String(table));
            catalogue().query.open();
            catalogue().query.close();
        }
        sweep.commit();
    }
    int32_t fresh = 100'000'000;
    for (auto _ : state) {
        state.PauseTiming();
        ReceivedFriendPart part;
        for (int i = 0; i < 250; ++i) {
            // Stored identifiers spread over the whole table; new ones never seen before.
            const int32_t id = i % 2 == 0 ? 2 + (i / 2) * (stored / 125) : ++fresh;
            TFilm title;
            title.id = id;
            title.name = QStringLiteral("Received film %1").arg(id);
            title.rating = 2;
            TFilmProperties copy;
            copy.propertiesId = id;
            copy.titleId = id;
            copy.quality = static_cast<int16_t>(i % 5);
            copy.mediaCount = 1;
            copy.dateAdded = 45000;
            part.titles.append(title);
            part.copies.append(copy);
        }
        state.ResumeTiming();
        ApplyFriendPart(77, part);
    }
    state.SetItemsProcessed(state.iterations() * 250);
}
BENCHMARK(BM_ApplyFriendPart)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);
