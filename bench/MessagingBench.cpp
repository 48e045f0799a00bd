#include "messaging/Frame.h"
#include "messaging/LoginBlock.h"
#include "messaging/MessagingClient.h"
#include "messaging/MessagingServer.h"
#include "messaging/Wire.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>

namespace {
// Text of seeded random words, so that it compresses like prose rather than like a repeat.
QString prose(QRandomGenerator& random, int characters)
{
    static const char* const kWords[] = {
        "the",  "a",      "film",    "zone",    "journey", "night",   "river", "slow",    "guard", "writer",
        "room", "memory", "winter",  "station", "camera",  "silence", "story", "through", "and",   "of",
        "with", "long",   "last",    "mirror",  "ocean",   "planet",  "dream", "dog",     "train", "village",
        "war",  "summer", "pianist", "letter",  "garden",  "machine", "city",  "shadow",  "road",  "light",
    };
    QString text;
    while (text.size() < characters) {
        text += QLatin1String(kWords[random.bounded(int(std::size(kWords)))]);
        text += random.bounded(12) == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
    }
    return text.left(characters);
}

// An own-list batch of the largest size: the 60-byte header, 51 copy records of 296 bytes and
// 51 title records of 628 bytes, each title followed by a review of up to 400 characters.
QByteArray uploadBatch()
{
    constexpr int kRecords = 51;
    QRandomGenerator random(2024);
    const QDateTime added(QDate(2023, 3, 14), QTime(20, 15));
    WireWriter out;
    LoginBlock{4711, QStringLiteral("correct horse")}.write(out);
    out.writeInt32(kRecords);
    out.writeInt32(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        out.writeInt32(1000 + i);
        out.writeInt32(2000 + i);
        out.writeInt32(0);
        for (int field : {0, random.bounded(5), random.bounded(3), 1, random.bounded(4)})
            out.writeInt16(static_cast<qint16>(field));
        out.writePadding(2);
        out.writeInt32(random.bounded(7));
        out.writeInt32(0);
        out.writeDateTime(added.addSecs(random.bounded(3'000'000)));
        out.writeDateTime(QDateTime());
        out.writeFixedText(i % 4 == 0 ? prose(random, 12) : QString(), 121);
        out.writeInt16(1);
        out.writePadding(4);
    }
    for (int i = 0; i < kRecords; ++i) {
        out.writeInt32(2000 + i);
        out.writeFixedText(prose(random, 10 + random.bounded(30)), 301);
        out.writeInt16(0);
        out.writeInt32(random.bounded(3));
        out.writeInt32(random.bounded(100000));
        out.writeInt16(static_cast<qint16>(random.bounded(2)));
        out.writeInt16(static_cast<qint16>(random.bounded(11)));
        const QString review = i % 3 == 0 ? QString() : prose(random, 100 + random.bounded(300));
        out.writeInt32(static_cast<qint32>(2 * review.size()));
        out.writePadding(4);
        for (QChar c : review)
            out.writeInt16(static_cast<qint16>(c.unicode()));
    }
    return out.data();
}

// A contact-list request: the login block and two zeros, with the reply wanted.
QByteArray contactRequest()
{
    WireWriter out;
    LoginBlock{4711, QStringLiteral("correct horse")}.write(out);
    out.writeInt32(0);
    out.writeInt32(0);
    return out.data();
}
} // namespace

// Exchanges per second on loopback, one connection each, as the workers make them.
static void BM_MessagingRoundTrip(benchmark::State& state)
{
    const bool upload = state.range(0) == 1;
    const QByteArray replyPayload(2000, 'r');
    MessagingServer server;
    server.setHandler(QStringLiteral("Main"), [&](const Message&) { return Reply{1, replyPayload}; });
    const quint16 port = server.listen();
    const QString destination = QStringLiteral("MCSocketTransport:127.0.0.1:%1|Main").arg(port);
    Message message;
    message.code = upload ? 5 : 3;
    message.replyData = !upload;
    message.data = upload ? uploadBatch() : contactRequest();

    MessagingClient client;
    for (auto _ : state) {
        const Reply reply = client.send(destination, message);
        if (reply.result != 1) {
            state.SkipWithError("unexpected result");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * message.data.size());
    state.SetLabel(upload ? "upload batch" : "contact request");
}
BENCHMARK(BM_MessagingRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The typical payload's size before and after compression, and the time to frame it.
static void BM_CompressPayload(benchmark::State& state)
{
    Frame frame;
    frame.code = 5;
    frame.queue = QStringLiteral("Main");
    frame.payload = uploadBatch();
    qsizetype framed = 0;
    for (auto _ : state) {
        const QByteArray bytes = encodeFrame(frame);
        framed = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(state.iterations() * frame.payload.size());
    state.counters["payload_bytes"] = static_cast<double>(frame.payload.size());
    state.counters["frame_bytes"] = static_cast<double>(framed);
}
BENCHMARK(BM_CompressPayload)->Unit(benchmark::kMicrosecond);

// From asking a thread to stop to its end, while its send waits for a server that never
// answers: what closing the program during an exchange costs.
static void BM_StopAWaitingSend(benchmark::State& state)
{
    // Connections complete in the listen backlog; nothing is ever read or answered.
    QTcpServer silent;
    if (!silent.listen(QHostAddress::LocalHost)) {
        state.SkipWithError("cannot listen");
        return;
    }
    const QString destination =
        QStringLiteral("MCSocketTransport:127.0.0.1:%1|Main").arg(silent.serverPort());
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QThread> sender(QThread::create([&] {
            MessagingClient client;
            try {
                client.send(destination, Message{3, 0, 0, true, contactRequest()});
            } catch (const std::exception&) {
            }
        }));
        sender->start();
        QThread::msleep(30);
        state.ResumeTiming();
        sender->requestInterruption();
        sender->wait();
        state.PauseTiming();
        while (silent.waitForNewConnection(0))
            delete silent.nextPendingConnection();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StopAWaitingSend)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
