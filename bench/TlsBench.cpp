// TLS handshakes the server takes, each with one exchange on a connection of its own. The
// client is OpenSSL with one context for all its connections, so that what is measured is
// mostly the server's side. "cpu us" is the whole process's (both sides') CPU time per
// exchange, which a busy machine changes less than the rate.

#include "messaging/Frame.h"
#include "messaging/MessagingServer.h"
#include "tests/support/TestCertificates.h"

#include <benchmark/benchmark.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct FreeContext {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct FreeSsl {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// One handshake and exchange; true when the reply came whole.
bool exchange(SSL_CTX* context, quint16 port, const QByteArray& request)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (ok) {
        const std::unique_ptr<SSL, FreeSsl> ssl(SSL_new(context));
        SSL_set_fd(ssl.get(), descriptor);
        ok =
            SSL_connect(ssl.get()) == 1 && SSL_write(ssl.get(), request.constData(), int(request.size())) > 0;
        QByteArray reply;
        char chunk[4096];
        int got = 0;
        while (ok && (got = SSL_read(ssl.get(), chunk, sizeof chunk)) > 0)
            reply.append(chunk, got);
        ok = ok && reply.size() >= kFrameHeaderSize;
        SSL_shutdown(ssl.get());
    }
    ERR_clear_error();
    ::close(descriptor);
    return ok;
}

double processCpuUs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + double(usage.ru_utime.tv_usec) +
           double(usage.ru_stime.tv_usec);
}

} // namespace

// Arg: clients at once, each making its connections one after another.
static void BM_ServerHandshakes(benchmark::State& state)
{
    const int clients = int(state.range(0));
    constexpr int kPerClient = 16;
    MessagingServer server;
    server.setHandler(QStringLiteral("Main"), [](const Message&) { return Reply{1, {}}; });
    const TestCertificate& pair = TestCertificates::get(0);
    server.setTls(pair.certificate, pair.key);
    const quint16 port = server.listen();
    Frame frame;
    frame.queue = QStringLiteral("Main");
    frame.code = 7;
    const QByteArray request = encodeFrame(frame);
    const std::unique_ptr<SSL_CTX, FreeContext> context(SSL_CTX_new(TLS_client_method()));

    std::atomic<int> failed = 0;
    const double cpuBefore = processCpuUs();
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&] {
                for (int i = 0; i < kPerClient; ++i)
                    failed += exchange(context.get(), port, request) ? 0 : 1;
                OPENSSL_thread_stop();
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    if (failed > 0)
        state.SkipWithError("exchanges failed");
    const auto exchanges = state.iterations() * clients * kPerClient;
    state.SetItemsProcessed(exchanges);
    state.counters["cpu us"] = (processCpuUs() - cpuBefore) / double(exchanges);
}
BENCHMARK(BM_ServerHandshakes)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
