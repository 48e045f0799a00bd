// A friend's whole list downloaded by the program's scheduler from a server in the same process,
// against the sum of the server's own work for the same parts and the catalogue's apply of them.

#include "BenchCatalogue.h"
#include "LocalServer.h"
#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueDatabase.h"
#include "store/CatalogueFile.h"
#include "store/FriendFilmsOperations.h"
#include "store/ServerAddress.h"
#include "store/StoredVariables.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>

namespace {

constexpr int kBatchSize = 51;

// The server, the user's account and a confirmed friend whose list holds `films` copies, every
// third of them hidden from friends.
struct FriendOnServer {
    explicit FriendOnServer(int films)
    {
        friendCode =
            server.store->registerAccount(QStringLiteral("Friend"), LocalServer::kPassword, QString(), false)
                .code;
        server.store->addFriend(server.account, friendCode);
        server.store->addFriend(friendCode, server.account);
        for (int first = 1; first <= films; first += kBatchSize) {
            QList<TFilm> titles;
            QList<TFilmProperties> copies;
            for (int id = first; id < std::min(first + kBatchSize, films + 1); ++id) {
                TFilm title;
                title.id = id;
                title.name = QStringLiteral("Friend's film %1").arg(id);
                title.rating = static_cast<int16_t>(id % 11);
                title.review = QStringLiteral("A review");
                titles.append(title);
                TFilmProperties copy;
                copy.propertiesId = id;
                copy.titleId = id;
                copy.accessRights = static_cast<int16_t>(id % 3 == 0 ? 2 : 0);
                copy.quality = static_cast<int16_t>(id % 5);
                copy.mediaCount = 1;
                copy.dateAdded = 45000 + id % 300;
                copies.append(copy);
            }
            server.store->storeOwnBatch(friendCode, titles, copies);
        }
    }

    LocalServer server;
    qint32 friendCode = 0;
};

void addConfirmedFriend(qint32 code)
{
    ExecuteDDL(QStringLiteral("insert into FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) values (%1, 'f', 2)")
                   .arg(code)
                   .toUtf8());
}

qint64 friendCopies(qint32 code)
{
    CatalogueQuery& q = catalogue().query;
    q.setSql(QStringLiteral("select count(*) from FILM_PROPERTIES where FRIEND_ID_LNK=:val1"));
    q.bind(0, code);
    q.open();
    const qint64 count = q.field(0).toLongLong();
    q.close();
    return count;
}

struct Reference {
    double serverSeconds = 0;
    double applySeconds = 0;
    qint64 copies = 0;
};

// The server's own time for every part of the list, asked one after another, and the
// catalogue's time to apply them into an empty catalogue.
Reference reference(FriendOnServer& f)
{
    Reference r;
    QList<FriendFilmsPart> parts;
    qint32 lastId = 0;
    double updateDate = 0;
    QElapsedTimer clock;
    clock.start();
    do {
        const FriendListPart part =
            f.server.store->friendFilms(f.server.account, f.friendCode, lastId, updateDate);
        if (part.outcome != Outcome::Done)
            return {};
        parts.append(part.films);
        lastId = part.films.lastId;
        updateDate = part.films.updateDate;
    } while (lastId > 0);
    r.serverSeconds = double(clock.nsecsElapsed()) / 1e9;

    BenchCatalogue bench;
    addConfirmedFriend(f.friendCode);
    clock.restart();
    for (const FriendFilmsPart& films : parts) {
        ReceivedFriendPart part;
        part.lastId = films.lastId;
        part.updateDate = films.updateDate;
        part.copies = films.copies;
        part.titles = films.titles;
        ApplyFriendPart(f.friendCode, part);
    }
    r.applySeconds = double(clock.nsecsElapsed()) / 1e9;
    r.copies = friendCopies(f.friendCode);
    return r;
}

struct Download {
    double seconds = 0;
    double longestStepMs = 0;
    qint64 copies = 0;
};

// The whole list through the scheduler, with the program's 500 ms and 4 s timers, from one poll.
std::optional<Download> download(FriendOnServer& f)
{
    BenchCatalogue bench;
    addConfirmedFriend(f.friendCode);
    SetVar(QStringLiteral("login"), QString::number(f.server.account));
    SetVar(QStringLiteral("password"), LocalServer::kPassword);
    SetVar(QStringLiteral("UseInternet"), QStringLiteral("1"));
    setServerAddress(QStringLiteral("127.0.0.1:%1").arg(f.server.port));
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::ServerTls, 0, rtDWord);
    TMessagesDispatcher dispatcher;
    int errors = 0;
    dispatcher.setLogWriter([&](const QString&) { ++errors; });

    QTimer timer2;
    timer2.setInterval(500);
    QObject::connect(&timer2, &QTimer::timeout, [&] { dispatcher.Tick(); });
    QTimer timer3;
    timer3.setInterval(4000);
    QObject::connect(&timer3, &QTimer::timeout,
                     [&] { dispatcher.raise(TMessagesDispatcher::kUploadOwnList); });
    // How late a 5 ms timer comes: the longest time the main thread was held.
    QElapsedTimer sinceProbe;
    qint64 longestNs = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestNs = std::max(longestNs, sinceProbe.nsecsElapsed() - 5'000'000);
        sinceProbe.restart();
    });

    QElapsedTimer clock;
    clock.start();
    sinceProbe.start();
    timer2.start();
    timer3.start();
    probe.start();
    dispatcher.pollFriendFilms();
    const QDeadlineTimer deadline(900000);
    while ((dispatcher.busy() || dispatcher.pending(TMessagesDispatcher::kFriendFilms) > 0) &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Download d;
    d.seconds = double(clock.nsecsElapsed()) / 1e9;
    d.longestStepMs = double(longestNs) / 1e6;
    d.copies = friendCopies(f.friendCode);
    if (errors > 0)
        return std::nullopt;
    return d;
}

} // namespace

// The counter "ratio" is the download's time over the server's own plus the apply's, each
// measured in the same iteration; "longest_step_ms" the longest hold of the main thread.
static void BM_FriendDownloadOverApply(benchmark::State& state)
{
    FriendOnServer f(static_cast<int>(state.range(0)));
    double downloaded = 0;
    double referenced = 0;
    double longest = 0;
    for (auto _ : state) {
        const Reference r = reference(f);
        const std::optional<Download> d = download(f);
        if (!d || r.copies == 0 || d->copies != r.copies) {
            state.SkipWithError("the download did not store every shared film");
            break;
        }
        downloaded += d->seconds;
        referenced += r.serverSeconds + r.applySeconds;
        longest = std::max(longest, d->longestStepMs);
        state.counters["server_ms"] = benchmark::Counter(r.serverSeconds * 1000);
        state.counters["apply_ms"] = benchmark::Counter(r.applySeconds * 1000);
        state.SetIterationTime(d->seconds);
    }
    if (referenced > 0) {
        state.counters["ratio"] = benchmark::Counter(downloaded / referenced);
        state.counters["longest_step_ms"] = benchmark::Counter(longest);
    }
}
BENCHMARK(BM_FriendDownloadOverApply)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
