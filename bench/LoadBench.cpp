// Many clients against the catalogue server in the same process, over TLS on 127.0.0.1, each
// exchange on a connection of its own, each client paced by a 4-second tick as the program is.
// Per tick a client sends one exchange, in turn: status, upload of 51 rows, status, download of
// a 250-row part, status. Each client's first exchange, a contact list, pays for Argon2id and
// is counted apart (a few at a time); the ticks are measured from one tick after every first
// exchange has been answered. Then one client alone polls the status every 20 ms, for the
// ratio.
//
// REELBOOK_LOAD_SECONDS sets the measured time (default 15); REELBOOK_PG_URL a PostgreSQL
// database for the PostgreSQL runs, emptied first (tests/server/pg/with-postgres.sh gives one).
// The two-server runs start two reelbook-server processes on that database and spread the
// clients over both; the single client polls the first. REELBOOK_LOAD_SERVER names another
// server program for them (another build, to compare). Their accounts' hashes are made at the
// smallest Argon2id cost, or making and first checking 5,000 would take minutes: after its first
// exchange a client's login is checked from the server's cache, and status polls have none.

#include "messaging/ContactListRecords.h"
#include "messaging/Frame.h"
#include "messaging/FriendFilmsRecords.h"
#include "messaging/MessagingClient.h"
#include "messaging/MessagingError.h"
#include "messaging/OwnListRecords.h"
#include "messaging/ServerStatusRecord.h"
#include "server/CatalogueServer.h"
#include "server/ServerDatabase.h"
#include "server/ServerStore.h"
#include "tests/support/TestCertificates.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Also the upper bound of a client's random first delay and the longest settling time. A thousand
// clients at one exchange per 4 s make about 250 exchanges a second: by the mix, 150 statuses, 50
// uploads and 50 downloads.
constexpr int kTickMs = 4000;
// At most this many first exchanges at once: a thousand clients starting within one tick
// would ask for more Argon2id than the server runs at once, their requests would time out and
// be retried, each paying again.
constexpr int kFirstsAtOnce = 8;
// Used for the clients' uploads and for filling the libraries' lists alike.
constexpr int kBatchRows = 51;
// A download counts as answered well when it brings exactly this many copies, so a library must
// hold at least as many.
constexpr int kPartRows = 250;
// Accounts whose lists the clients download: each has more than a part's rows and about
// fifty clients as friends.
constexpr int kLibraries = 20;
// 6 batches of 51 rows give a library 306 rows, more than the 250 of one part.
constexpr int kLibraryBatches = 6;
// Cut down to the number of clients when there are fewer. With 8 threads each loop gets one slot
// for first exchanges, 8 in total.
constexpr int kClientThreads = 8;
constexpr int kSinglePollMs = 20;
const QString kPassword = QStringLiteral("load-password");

// The values index kKindNames and the latency arrays, so the names must keep this order. kKinds is
// the number of kinds and is not sent as an exchange.
enum Kind { kStatus, kUpload, kDownload, kFirst, kKinds };
const char* const kKindNames[kKinds] = {"status", "upload", "download", "first"};
// Indexed by a client's tick count modulo 5. The first exchange already counts as tick 0, so a
// client's paced exchanges begin at index 1, an upload, and reach index 0 on the fifth.
constexpr Kind kMix[] = {kStatus, kUpload, kStatus, kDownload, kStatus};

// The steady clock does not jump with the wall clock, and the samples and the window's bounds both
// use it, so times taken on different threads can be compared.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int measuredSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("REELBOOK_LOAD_SECONDS", &ok);
    // Unset, not a number, zero or negative: 15 seconds. The rates are divided by this value, so
    // it must stay above zero.
    return ok && seconds > 0 ? seconds : 15;
}

// Each exchange a client makes needs a descriptor on both sides.
void raiseDescriptorLimit()
{
    rlimit limit{};
    // A process may raise its soft limit up to the hard one without privileges. If either call
    // fails the run goes on with the limit it has.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The first field of /proc/loadavg is the one-minute average. It is -1 where the file cannot be
// opened.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

// Builds the bytes of one request to the queue "Main". The codes used here are 3 for contacts, 5
// for an upload, 6 for a download and 7 for the status.
QByteArray requestFrame(qint32 code, const QByteArray& payload)
{
    Frame frame;
    frame.kind = FrameKind::Request;
    frame.replyData = true;
    frame.code = code;
    frame.queue = QStringLiteral("Main");
    frame.payload = payload;
    return encodeFrame(frame);
}

// Makes copies and titles with the ids first to first + 50, each copy pointing to the title of the
// same id. batch(1) covers 1 to 51 and batch(52) goes on with 52 to 102, so calls a batch apart do
// not overlap.
TAllFilms batch(int first)
{
    TAllFilms films;
    for (int i = first; i < first + kBatchRows; ++i) {
        TPropertiesSend copy;
        copy.propertiesId = i;
        copy.titleId = i;
        copy.mediaCount = 1;
        copy.quality = 2;
        copy.dateAdded = 45000.5;
        films.properties.append(copy);
        TFilmSend title;
        title.id = i;
        title.name = QStringLiteral("Film number %1").arg(i);
        title.review = QStringLiteral("A review of film %1, long enough to weigh something.").arg(i);
        films.films.append(title);
    }
    return films;
}

// One finished exchange. Its times are relative to startedNs, and a step that was not reached
// stays 0, so the steps mean something only when ok is true.
struct Sample {
    Kind kind;
    qint64 startedNs;
    qint64 latencyNs;
    bool ok;
    // From the start: the connection made, the handshake done.
    qint64 connectedNs = 0;
    qint64 encryptedNs = 0;
};

// What the client threads share with the bench's thread.
struct Shared {
    // At the maximum no start time lies in the window, so paced exchanges before the bench sets
    // the bounds leave no sample.
    std::atomic<qint64> windowStartNs{std::numeric_limits<qint64>::max()};
    std::atomic<qint64> windowEndNs{std::numeric_limits<qint64>::max()};
    // Set to false, it stops new exchanges; those under way still finish.
    std::atomic<bool> ticking{true};
    std::atomic<int> firstsAnswered{0};
    // Exchanges under way over all the loops. The bench waits for 0 before it takes the loops
    // down, so that the last replies are still recorded.
    std::atomic<int> busy{0};
    std::atomic<int> skippedTicks{0};
    // Guards samples alone, which the loops fill once, as they end.
    std::mutex mutex;
    std::vector<Sample> samples;
};

struct Client {
    quint16 port = 0;
    qint32 code = 0;
    qint32 library = 0;
    // Used for the single client's polls; in the mixed run the first delay is random.
    int startMs = 0;
    int ticks = 0;
    int uploads = 0;
    bool busy = false;
    QTimer* timer = nullptr;
};

// The clients of one thread on its event loop, each exchange a QSslSocket of its own.
class ClientLoop : public QObject {
public:
    // intervalMs and kind for the single client's polls; kinds in turn otherwise.
    ClientLoop(Shared& shared, std::vector<Client> clients, int intervalMs, std::optional<Kind> only,
               int firstSlots)
        : m_shared(shared)
        , m_clients(std::move(clients))
        , m_intervalMs(intervalMs)
        , m_only(only)
        , m_firstSlots(firstSlots)
    {
        // The status request carries no login and is the same for each client, so it is encoded
        // once.
        m_status = requestFrame(7, TServerStatus().encode());
        // The server's certificate is not checked: the clients' TLS contexts need no CA
        // certificates.
        m_tls = QSslConfiguration::defaultConfiguration();
        m_tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_tls.setCaCertificates({});
    }

    // On the loop's thread.
    void start()
    {
        // The timers are made here and not in the constructor, because they must belong to the
        // thread that starts them, and the constructor runs before the move. Their handlers hold
        // references into m_clients, so that vector must not change size from here on.
        for (Client& client : m_clients) {
            client.timer = new QTimer(this);
            client.timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(client.timer, &QTimer::timeout, this, [this, &client] { tick(client); });
            // The first timeout comes after a delay of its own, not the interval; tick() then
            // turns the timer into a repeating one.
            client.timer->setSingleShot(true);
            if (m_only)
                client.timer->start(client.startMs);
        }
        // In the mixed run no timer is started yet. Each client's timer starts when its first
        // exchange ends, and that end also starts the next client's first exchange, so each slot
        // keeps one under way.
        if (!m_only)
            for (int i = 0; i < m_firstSlots; ++i)
                startNextFirst();
    }

    // Samples gather in the loop without a lock and are handed over at the end, so the client
    // threads do not wait for each other while measuring. Call it on the loop's thread.
    void flush()
    {
        std::lock_guard lock(m_shared.mutex);
        m_shared.samples.insert(m_shared.samples.end(), m_samples.begin(), m_samples.end());
        m_samples.clear();
    }

private:
    void tick(Client& client)
    {
        if (!m_shared.ticking.load())
            return;
        // The interval is counted again from this tick, so a late tick moves the later ones too.
        client.timer->setSingleShot(false);
        client.timer->start(m_intervalMs);
        // A tick that finds the last exchange unfinished is counted and dropped, not queued. With
        // 20 ms polls and a reply after 50 ms, the ticks at 20 and 40 are skipped and the next
        // poll starts at 60. The tick count stays, so no kind in the turn is lost.
        if (client.busy) {
            ++m_shared.skippedTicks;
            return;
        }
        // A client with ticks at 3 sends kMix[3], a download; at 7 it is kMix[2], a status.
        const Kind kind = m_only ? *m_only : kMix[client.ticks % std::size(kMix)];
        ++client.ticks;
        exchange(client, kind);
    }

    void startNextFirst()
    {
        // The slot ends when the clients run out or the run is stopping.
        if (m_nextFirst >= m_clients.size() || !m_shared.ticking.load())
            return;
        Client& client = m_clients[m_nextFirst++];
        ++client.ticks;
        exchange(client, kFirst);
    }

    QByteArray frameFor(Client& client, Kind kind)
    {
        const LoginBlock login{client.code, kPassword};
        switch (kind) {
        case kStatus:
            return m_status;
        case kUpload:
            // The count goes up with each upload, so a client's first brings the ids 1 to 51 and
            // its second 52 to 102: no upload repeats the rows of an earlier one.
            return requestFrame(5, encodeOwnListBatch(login, batch(1 + kBatchRows * client.uploads++)));
        case kDownload: {
            TFriendFilmsHeader header;
            header.login = login;
            header.friendId = client.library;
            return requestFrame(6, header.encode());
        }
        case kFirst:
        case kKinds:
            break;
        }
        // Reached for kFirst: the contact list is the exchange that stands for a client's first
        // login.
        TMM_GetContactList contacts;
        contacts.login = login;
        return requestFrame(3, contacts.encode());
    }

    void exchange(Client& client, Kind kind)
    {
        client.busy = true;
        ++m_shared.busy;
        const qint64 started = nowNs();
        auto* socket = new QSslSocket(this);
        socket->setSslConfiguration(m_tls);
        auto reply = std::make_shared<QByteArray>();
        auto size = std::make_shared<qsizetype>(0);
        auto done = std::make_shared<bool>(false);
        auto steps = std::make_shared<std::pair<qint64, qint64>>(0, 0);
        auto finish = [this, &client, kind, started, socket, done, steps](bool ok) {
            if (*done)
                return;
            *done = true;
            const qint64 ended = nowNs();
            const Sample sample{kind, started, ended - started, ok, steps->first, steps->second};
            if (kind == kFirst) {
                m_samples.push_back(sample);
                ++m_shared.firstsAnswered;
                // The ticks go on from a moment of the tick's length at random, as the
                // program's clients are spread.
                client.timer->start(int(QRandomGenerator::global()->bounded(m_intervalMs)));
                QTimer::singleShot(0, this, [this] { startNextFirst(); });
            } else if (started >= m_shared.windowStartNs.load() && started < m_shared.windowEndNs.load()) {
                m_samples.push_back(sample);
            }
            client.busy = false;
            --m_shared.busy;
            socket->abort();
            socket->deleteLater();
        };
        const QByteArray frame = frameFor(client, kind);
        QObject::connect(socket, &QAbstractSocket::connected, socket,
                         [steps, started] { steps->first = nowNs() - started; });
        QObject::connect(socket, &QSslSocket::encrypted, socket, [socket, frame, steps, started] {
            steps->second = nowNs() - started;
            socket->write(frame);
        });
        QObject::connect(socket, &QSslSocket::readyRead, socket, [socket, reply, size, kind, finish] {
            *reply += socket->readAll();
            try {
                if (*size == 0 && reply->size() >= kFrameHeaderSize)
                    *size = frameSizeFromHeader(QByteArrayView(*reply).first(kFrameHeaderSize));
                if (*size == 0 || reply->size() < *size)
                    return;
                const Frame answer = decodeFrame(QByteArrayView(*reply).first(*size));
                bool ok = answer.kind == FrameKind::Reply && answer.code == 1;
                if (ok && kind == kDownload)
                    ok = decodeFriendFilmsReply(answer.payload).copies.size() == kPartRows;
                finish(ok);
            } catch (const std::exception&) {
                finish(false);
            }
        });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [finish] { finish(false); });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, [finish] { finish(false); });
        QTimer::singleShot(60000, socket, [finish] { finish(false); });
        socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), client.port);
    }

    Shared& m_shared;
    std::vector<Client> m_clients;
    const int m_intervalMs;
    const std::optional<Kind> m_only;
    QByteArray m_status;
    QSslConfiguration m_tls;
    // Touched on the loop's thread only, until flush() hands them over.
    std::vector<Sample> m_samples;
    const int m_firstSlots;
    std::size_t m_nextFirst = 0;
};

// Client loops on threads of their own.
class ClientThreads {
public:
    ClientThreads(Shared& shared, const std::vector<Client>& clients, int threads, int intervalMs,
                  std::optional<Kind> only)
    {
        // At least one thread, even for no clients, and no more threads than clients.
        threads = std::clamp(threads, 1, std::max<int>(clients.size(), 1));
        for (int t = 0; t < threads; ++t) {
            std::vector<Client> own;
            // Deals the clients out in turn: with 8 threads, thread 0 gets clients 0, 8, 16 and so
            // on, and 1000 clients make 125 for each.
            for (std::size_t i = t; i < clients.size(); i += threads)
                own.push_back(clients[i]);
            auto thread = std::make_unique<QThread>();
            // The loop has no parent, as an object with one cannot be moved to another thread. The
            // slots are shared out rounded down: one thread gets all 8, three get 2 each.
            auto* loop = new ClientLoop(shared, std::move(own), intervalMs, only,
                                        std::max(kFirstsAtOnce / threads, 1));
            loop->moveToThread(thread.get());
            thread->start();
            // The loop now lives on the other thread, so the call is queued and start() runs
            // there.
            QMetaObject::invokeMethod(loop, [loop] { loop->start(); });
            m_loops.push_back(loop);
            m_threads.push_back(std::move(thread));
        }
    }
    // Ends the loops one by one and returns when their samples are in Shared, which must outlive
    // this object. The bench reads the samples only after this.
    ~ClientThreads()
    {
        for (std::size_t i = 0; i < m_loops.size(); ++i) {
            ClientLoop* loop = m_loops[i];
            // The loop is deleted on its own thread, where its timers and sockets live. The
            // blocking call makes sure this is done before the thread's event loop is told to
            // quit.
            QMetaObject::invokeMethod(
                loop,
                [loop] {
                    loop->flush();
                    delete loop;
                },
                Qt::BlockingQueuedConnection);
            m_threads[i]->quit();
            m_threads[i]->wait();
        }
    }

private:
    std::vector<ClientLoop*> m_loops;
    std::vector<std::unique_ptr<QThread>> m_threads;
};

// Drops everything in the database's public schema, so the URL must name a database kept for the
// bench.
void emptyPostgres(const DatabaseLocation& location)
{
    {
        // The inner block ends the handle's life before removeDatabase, which needs the connection
        // to be out of use.
        QSqlDatabase pg = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("load-empty"));
        pg.setHostName(location.host);
        pg.setPort(location.port);
        pg.setDatabaseName(location.database);
        pg.setUserName(location.user);
        pg.setPassword(location.password);
        if (pg.open()) {
            // Keeps the notices of the cascading drop out of the bench's output.
            QSqlQuery(pg).exec(QStringLiteral("SET client_min_messages TO WARNING"));
            QSqlQuery(pg).exec(QStringLiteral("DROP SCHEMA public CASCADE"));
            QSqlQuery(pg).exec(QStringLiteral("CREATE SCHEMA public"));
            pg.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("load-empty"));
}

// Registers the accounts at the server's own Argon2id cost (or the smallest: the hash is checked
// at the cost it was made with) and makes each client a friend of one library, straight in the
// store, several threads at once.
QString prepareAccounts(const DatabaseLocation& location, int libraries, int clients, bool cheapHashes,
                        std::vector<qint32>& codes)
{
    {
        ServerDatabase schema(location, QStringLiteral("load-schema"));
    }
    ServerStoreOptions options;
    options.concurrentHashing = 16;
    if (cheapHashes)
        options.hashCost = PasswordHashCost::minimum();
    options.dailyAdditionLimit = clients + libraries;
    ServerStoreShared shared(options);
    const int accounts = libraries + clients;
    codes.assign(accounts, 0);
    std::mutex mutex;
    QString error;
    auto inThreads = [&](const std::function<void(ServerStore&, int)>& work) {
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < 16; ++t) {
            threads.emplace_back(QThread::create([&, t] {
                try {
                    ServerDatabase db(location, ServerDatabase::threadConnectionName(QStringLiteral("load")));
                    ServerStore store(db, shared);
                    for (int i = t; i < accounts; i += 16)
                        work(store, i);
                } catch (const std::exception& e) {
                    std::lock_guard lock(mutex);
                    error = QString::fromLocal8Bit(e.what());
                }
            }));
            threads.back()->start();
        }
        for (const auto& thread : threads)
            thread->wait();
    };
    inThreads([&](ServerStore& store, int i) {
        codes[i] = store.registerAccount(QStringLiteral("Load %1").arg(i), kPassword, QString(), false).code;
    });
    if (!error.isEmpty() || std::count(codes.begin(), codes.end(), 0) > 0)
        return error.isEmpty() ? QStringLiteral("an account was not registered") : error;
    inThreads([&](ServerStore& store, int i) {
        if (i < libraries)
            return;
        const qint32 library = codes[(i - libraries) % libraries];
        if (store.addFriend(codes[i], library).outcome != Outcome::Done ||
            store.addFriend(library, codes[i]).outcome != Outcome::Done) {
            std::lock_guard lock(mutex);
            error = QStringLiteral("a friendship was not made");
        }
    });
    return error;
}

// reelbook-server processes on one database, over TLS on 127.0.0.1, each on a port of its own.
// Every client comes from 127.0.0.1: the per-address limits are raised past the clients' count.
class ServerProcesses {
public:
    ServerProcesses(int count, const QString& databaseUrl, int clients, const QString& folder)
    {
        for (int i = 0; i < count; ++i) {
            const quint16 port = freePort();
            const QString config = folder + QStringLiteral("/server-%1.conf").arg(i);
            QFile file(config);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
                m_error = QStringLiteral("cannot write ") + config;
                return;
            }
            const TestCertificate& pair = TestCertificates::get(0);
            const int connections = std::max(clients + 64, 1024);
            file.write(
                QStringLiteral("[server]\nmax_connections=%1\nmax_connections_per_address=%1\n"
                               "registrations_per_hour=%1\n[tls]\nenabled=true\ncertificate=%2\nkey=%3\n")
                    .arg(connections)
                    .arg(pair.certificateFile, pair.keyFile)
                    .toUtf8());
            file.close();
            auto process = std::make_unique<QProcess>();
            process->setStandardOutputFile(QProcess::nullDevice());
            process->setStandardErrorFile(folder + QStringLiteral("/server-%1-stderr.txt").arg(i));
            const QString program =
                qEnvironmentVariable("REELBOOK_LOAD_SERVER", QStringLiteral(REELBOOK_SERVER));
            process->start(program,
                           {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                            QStringLiteral("--db"), databaseUrl, QStringLiteral("--config"), config});
            m_ports.push_back(port);
            m_processes.push_back(std::move(process));
        }
        for (std::size_t i = 0; i < m_ports.size() && m_error.isEmpty(); ++i) {
            const QDeadlineTimer deadline(30000);
            while (!accepting(m_ports[i]) && !deadline.hasExpired() &&
                   m_processes[i]->state() != QProcess::NotRunning)
                QThread::msleep(50);
            if (!accepting(m_ports[i]))
                m_error = QStringLiteral("server %1 does not listen; see %2/server-%1-stderr.txt")
                              .arg(i)
                              .arg(folder);
        }
    }
    ~ServerProcesses()
    {
        for (const auto& process : m_processes)
            process->terminate();
        for (const auto& process : m_processes)
            if (!process->waitForFinished(30000)) {
                process->kill();
                process->waitForFinished(5000);
            }
    }
    const std::vector<quint16>& ports() const { return m_ports; }
    QString error() const { return m_error; }

private:
    static quint16 freePort()
    {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
    }
    static bool accepting(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(1000);
    }

    std::vector<quint16> m_ports;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QString m_error;
};

// Takes the vector by value because it sorts it. The index is p times the count, rounded down:
// 0.99 of 250 values gives 247, the third largest. The cap keeps p = 1 inside the vector, and no
// values give 0.
double percentileMs(std::vector<qint64> latencies, double p)
{
    if (latencies.empty())
        return 0;
    std::sort(latencies.begin(), latencies.end());
    const std::size_t at = std::min(latencies.size() - 1, std::size_t(p * double(latencies.size())));
    return double(latencies[at]) / 1e6;
}

// Looks every 10 ms and does not tell a timeout from success; the callers go on in both cases.
void waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const qint64 end = nowNs() + qint64(timeoutMs) * 1'000'000;
    while (!done() && nowNs() < end)
        QThread::msleep(10);
}

// serverProcesses 0: one server in this process.
void runLoad(benchmark::State& state, const QString& storeName, const QString& url, int serverProcesses = 0)
{
    raiseDescriptorLimit();
    QLoggingCategory::setFilterRules(QStringLiteral("reelbook.server.info=false"));
    const int clients = int(state.range(0));
    const int seconds = measuredSeconds();
    const double load = loadAverage();
    for (auto _ : state) {
        QTemporaryDir dir;
        const DatabaseLocation location = parseDatabaseUrl(
            url.isEmpty() ? QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("server.sqlite")) : url,
            dir.path());
        if (location.kind == DatabaseLocation::Kind::PostgreSQL)
            emptyPostgres(location);
        const qint64 setupStarted = nowNs();
        const int libraries = std::min(kLibraries, clients);
        std::vector<qint32> codes;
        if (const QString error = prepareAccounts(location, libraries, clients, serverProcesses > 0, codes);
            !error.isEmpty()) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }

        // Servers of their own for the run: nothing verified yet.
        std::vector<quint16> ports;
        std::unique_ptr<CatalogueServer> server;
        std::unique_ptr<ServerProcesses> processes;
        if (serverProcesses > 0) {
            processes = std::make_unique<ServerProcesses>(serverProcesses, url, clients, dir.path());
            if (!processes->error().isEmpty()) {
                state.SkipWithError(processes->error().toUtf8().constData());
                return;
            }
            ports = processes->ports();
        } else {
            ServerConfig config;
            config.listenAddress = QHostAddress(QHostAddress::LocalHost);
            config.listenPort = 0;
            config.tlsEnabled = true;
            config.tlsCertificate = TestCertificates::get(0).certificateFile;
            config.tlsKey = TestCertificates::get(0).keyFile;
            // Every client comes from 127.0.0.1.
            config.maxConnections = std::max(clients + 64, 1024);
            config.maxConnectionsPerAddress = config.maxConnections;
            server = std::make_unique<CatalogueServer>(config, location);
            ports.push_back(server->start());
        }
        Shared shared;
        auto destination = [&](int i) {
            return QStringLiteral("MCSocketTransport:127.0.0.1:%1|Main").arg(ports[i % ports.size()]);
        };

        // The libraries' lists, untimed, each on a thread of its own.
        std::atomic<int> refusedBatches{0};
        {
            std::vector<std::unique_ptr<QThread>> uploads;
            for (int l = 0; l < libraries; ++l) {
                uploads.emplace_back(QThread::create([&, l] {
                    MessagingClient uploader;
                    uploader.setTls(true);
                    for (int b = 0; b < kLibraryBatches; ++b) {
                        const QByteArray payload =
                            encodeOwnListBatch({codes[l], kPassword}, batch(1 + b * kBatchRows));
                        try {
                            if (uploader.send(destination(l), Message{5, 0, 0, false, payload}).result != 1)
                                ++refusedBatches;
                        } catch (const MessagingError&) {
                            ++refusedBatches;
                        }
                    }
                }));
                uploads.back()->start();
            }
            for (const auto& thread : uploads)
                thread->wait();
        }
        if (refusedBatches.load() > 0) {
            state.SkipWithError("a library's list was not stored");
            return;
        }

        const qint64 setupEnded = nowNs();
        qint64 firstsEnded = 0;
        std::vector<Client> all;
        for (int i = 0; i < clients; ++i) {
            Client client;
            client.port = ports[i % ports.size()];
            client.code = codes[libraries + i];
            client.library = codes[i % libraries];
            all.push_back(client);
        }
        const int settleMs = std::min(kTickMs, seconds * 1000);
        {
            ClientThreads threads(shared, all, kClientThreads, kTickMs, std::nullopt);
            waitUntil([&] { return shared.firstsAnswered.load() == clients; }, 300'000);
            firstsEnded = nowNs();
            shared.windowStartNs = firstsEnded + qint64(settleMs) * 1'000'000;
            shared.windowEndNs = shared.windowStartNs.load() + qint64(seconds) * 1'000'000'000;
            waitUntil([&] { return nowNs() >= shared.windowEndNs.load(); }, settleMs + seconds * 1000 + 1000);
            shared.ticking = false;
            waitUntil([&] { return shared.busy.load() == 0; }, 60'000);
        }
        std::vector<Sample> loaded = std::exchange(shared.samples, {});

        // One client alone, polling.
        const int singleSeconds = std::min(seconds, 4);
        shared.windowStartNs = nowNs();
        shared.windowEndNs = nowNs() + qint64(singleSeconds) * 1'000'000'000;
        shared.ticking = true;
        {
            Client single = all.front();
            single.startMs = 0;
            ClientThreads threads(shared, {single}, 1, kSinglePollMs, kStatus);
            waitUntil([&] { return nowNs() >= shared.windowEndNs.load(); }, singleSeconds * 1000 + 1000);
            shared.ticking = false;
            waitUntil([&] { return shared.busy.load() == 0; }, 60'000);
        }
        if (server)
            server->stop(10'000);
        processes.reset();

        std::vector<qint64> latencies[kKinds];
        std::vector<qint64> single;
        // The status polls' steps: connecting, the handshake, the request and its reply.
        std::vector<qint64> steps[3];
        int failed = 0;
        for (const Sample& s : loaded) {
            failed += s.ok ? 0 : 1;
            if (!s.ok)
                continue;
            latencies[s.kind].push_back(s.latencyNs);
            if (s.kind == kStatus) {
                steps[0].push_back(s.connectedNs);
                steps[1].push_back(s.encryptedNs - s.connectedNs);
                steps[2].push_back(s.latencyNs - s.encryptedNs);
            }
        }
        for (const Sample& s : shared.samples) {
            failed += s.ok ? 0 : 1;
            if (s.ok)
                single.push_back(s.latencyNs);
        }
        QString line =
            QStringLiteral("%1, %2 servers, %3 clients, %4 s measured, %5 CPUs, load %6 (setup %7 s, first "
                           "exchanges %8 s):")
                .arg(storeName)
                .arg(ports.size())
                .arg(clients)
                .arg(seconds)
                .arg(QThread::idealThreadCount())
                .arg(load)
                .arg(double(setupEnded - setupStarted) / 1e9, 0, 'f', 1)
                .arg(double(firstsEnded - setupEnded) / 1e9, 0, 'f', 1);
        for (int k = 0; k < kKinds; ++k) {
            const double perSecond = k == kFirst ? 0 : double(latencies[k].size()) / seconds;
            const double p99 = percentileMs(latencies[k], 0.99);
            const std::string name = kKindNames[k];
            if (k != kFirst)
                state.counters[name + "/s"] = perSecond;
            state.counters[name + " p99 ms"] = p99;
            line += k == kFirst ? QStringLiteral(" first p50 %1 ms p99 %2 ms (%3);")
                                      .arg(percentileMs(latencies[k], 0.5), 0, 'f', 1)
                                      .arg(p99, 0, 'f', 1)
                                      .arg(latencies[k].size())
                                : QStringLiteral(" %1 %2/s p99 %3 ms;")
                                      .arg(QString::fromStdString(name))
                                      .arg(perSecond, 0, 'f', 1)
                                      .arg(p99, 0, 'f', 1);
        }
        line += QStringLiteral(" status steps p99: connect %1 ms, handshake %2 ms, request %3 ms;")
                    .arg(percentileMs(steps[0], 0.99), 0, 'f', 1)
                    .arg(percentileMs(steps[1], 0.99), 0, 'f', 1)
                    .arg(percentileMs(steps[2], 0.99), 0, 'f', 1);
        const double singleP99 = percentileMs(single, 0.99);
        const double ratio = singleP99 > 0 ? percentileMs(latencies[kStatus], 0.99) / singleP99 : 0;
        state.counters["single status p99 ms"] = singleP99;
        state.counters["status p99 ratio"] = ratio;
        state.counters["failed"] = failed;
        state.counters["skipped ticks"] = shared.skippedTicks.load();
        state.counters["cpus"] = QThread::idealThreadCount();
        state.counters["load"] = load;
        line +=
            QStringLiteral(" one client's status p99 %1 ms (%2 polls), ratio %3; %4 failed, %5 ticks skipped")
                .arg(singleP99, 0, 'f', 2)
                .arg(single.size())
                .arg(ratio, 0, 'f', 2)
                .arg(failed)
                .arg(shared.skippedTicks.load());
        std::fprintf(stderr, "%s\n", qPrintable(line));
        if (failed > 0)
            state.SkipWithError("exchanges failed");
    }
}

} // namespace

static void BM_LoadSQLite(benchmark::State& state)
{
    runLoad(state, QStringLiteral("SQLite"), QString());
}
// One iteration, since a run already measures for a fixed time. Real time, because the work is
// done on other threads than the one the benchmark times.
BENCHMARK(BM_LoadSQLite)->Arg(1)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

static void BM_LoadPostgreSQL(benchmark::State& state)
{
    const QString url = qEnvironmentVariable("REELBOOK_PG_URL");
    if (url.isEmpty()) {
        state.SkipWithError("REELBOOK_PG_URL is not set: SQLite only");
        // After SkipWithError this loop ends without running its body.
        for (auto _ : state) {
        }
        return;
    }
    runLoad(state, QStringLiteral("PostgreSQL"), url);
}
BENCHMARK(BM_LoadPostgreSQL)->Arg(1)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Two server processes sharing one PostgreSQL database, the clients spread over both.
static void BM_LoadTwoServersPostgreSQL(benchmark::State& state)
{
    const QString url = qEnvironmentVariable("REELBOOK_PG_URL");
    if (url.isEmpty()) {
        state.SkipWithError("REELBOOK_PG_URL is not set: SQLite only");
        for (auto _ : state) {
        }
        return;
    }
    runLoad(state, QStringLiteral("PostgreSQL"), url, 2);
}
BENCHMARK(BM_LoadTwoServersPostgreSQL)
    ->Arg(2)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
