// The server's TLS as an OpenSSL client of the test's own sees it: the bytes on the wire are
// the test's to cut up, and the client can offer the session of an earlier connection.

#include "RawClient.h"
#include "messaging/Frame.h"
#include "messaging/MessagingServer.h"
#include "tests/support/TestCertificates.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace {

constexpr int kWaitMs = 10'000;

struct FreeContext {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct FreeSsl {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct FreeSession {
    void operator()(SSL_SESSION* session) const { SSL_SESSION_free(session); }
};
using Session = std::unique_ptr<SSL_SESSION, FreeSession>;

// What one exchange came to.
struct Outcome {
    std::optional<Frame> answer;
    bool resumed = false;
    Session session;
};

// One exchange over TLS on a blocking socket, OpenSSL working on memory buffers so that what it
// sends can go out a byte at a time.
class OpenSslClient {
public:
    OpenSslClient()
        : m_context(SSL_CTX_new(TLS_client_method()))
    {
    }
    ~OpenSslClient()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    OpenSslClient(const OpenSslClient&) = delete;
    OpenSslClient& operator=(const OpenSslClient&) = delete;

    // `offered`: a session of an earlier exchange to resume. `bytewise`: every byte in a send
    // of its own.
    Outcome exchange(quint16 port, const QByteArray& request, SSL_SESSION* offered, bool bytewise)
    {
        Outcome outcome;
        if (!connectTo(port) || !m_context)
            return outcome;
        m_ssl.reset(SSL_new(m_context.get()));
        BIO* in = BIO_new(BIO_s_mem());
        BIO* out = BIO_new(BIO_s_mem());
        BIO_set_mem_eof_return(in, -1);
        SSL_set_bio(m_ssl.get(), in, out);
        m_in = in;
        m_out = out;
        SSL_set_connect_state(m_ssl.get());
        if (offered)
            SSL_set_session(m_ssl.get(), offered);

        const QDeadlineTimer deadline(kWaitMs);
        int done = 0;
        while ((done = SSL_do_handshake(m_ssl.get())) != 1) {
            if (SSL_get_error(m_ssl.get(), done) != SSL_ERROR_WANT_READ || !send(bytewise) ||
                !receive(deadline))
                return outcome;
        }
        outcome.resumed = SSL_session_reused(m_ssl.get()) == 1;
        if (SSL_write(m_ssl.get(), request.constData(), int(request.size())) != int(request.size()) ||
            !send(bytewise))
            return outcome;

        QByteArray received;
        char chunk[4096];
        for (;;) {
            const int got = SSL_read(m_ssl.get(), chunk, sizeof chunk);
            if (got > 0) {
                received.append(chunk, got);
                continue;
            }
            const int error = SSL_get_error(m_ssl.get(), got);
            if (error != SSL_ERROR_WANT_READ || !receive(deadline))
                break;
        }
        try {
            outcome.answer = decodeFrame(received);
        } catch (...) {
        }
        // Freed without its close_notify sent, a session is marked as not to be resumed.
        SSL_shutdown(m_ssl.get());
        outcome.session.reset(SSL_get1_session(m_ssl.get()));
        ERR_clear_error();
        return outcome;
    }

private:
    bool connectTo(quint16 port)
    {
        m_descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    // What OpenSSL has made, onto the socket.
    bool send(bool bytewise)
    {
        char chunk[4096];
        int got = 0;
        while ((got = BIO_read(m_out, chunk, sizeof chunk)) > 0) {
            const int step = bytewise ? 1 : got;
            for (int at = 0; at < got; at += step) {
                if (::send(m_descriptor, chunk + at, size_t(std::min(step, got - at)), MSG_NOSIGNAL) <= 0)
                    return false;
            }
        }
        return true;
    }

    // What the server sends next, into OpenSSL; false when it has closed or the time is up.
    bool receive(const QDeadlineTimer& deadline)
    {
        pollfd wanted{m_descriptor, POLLIN, 0};
        if (::poll(&wanted, 1, int(std::max<qint64>(deadline.remainingTime(), 0))) != 1)
            return false;
        char chunk[4096];
        const ssize_t got = ::recv(m_descriptor, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        BIO_write(m_in, chunk, int(got));
        return true;
    }

    std::unique_ptr<SSL_CTX, FreeContext> m_context;
    std::unique_ptr<SSL, FreeSsl> m_ssl;
    BIO* m_in = nullptr;
    BIO* m_out = nullptr;
    int m_descriptor = -1;
};

Outcome exchangeWith(quint16 port, const QByteArray& request, SSL_SESSION* offered = nullptr,
                     bool bytewise = false)
{
    OpenSslClient client;
    return client.exchange(port, request, offered, bytewise);
}

class ServerTlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setHandler(QStringLiteral("Main"), [](const Message& m) {
            return Reply{m.code + 1000, m.data + "!"};
        });
        const TestCertificate& pair = TestCertificates::get(0);
        server.setTls(pair.certificate, pair.key);
        port = server.listen();
    }

    MessagingServer server;
    quint16 port = 0;
};

} // namespace

TEST_F(ServerTlsTest, RecordsCutIntoSingleBytesStillMakeTheExchange)
{
    // Larger than one TLS record, so that the request spans several, each arriving in pieces.
    const QByteArray payload(40 * 1024, 'p');
    const Outcome outcome = exchangeWith(port, requestFrame(4, payload), nullptr, true);
    ASSERT_TRUE(outcome.answer.has_value());
    EXPECT_EQ(outcome.answer->kind, FrameKind::Reply);
    EXPECT_EQ(outcome.answer->code, 1004);
    EXPECT_EQ(outcome.answer->payload, payload + "!");
}

TEST_F(ServerTlsTest, EveryConnectionIsServedFromOneContext)
{
    // A session is only resumed by the context that made it: a context made for each
    // connection would turn every offered session down.
    Outcome first = exchangeWith(port, requestFrame(1, "first"));
    ASSERT_TRUE(first.answer.has_value());
    EXPECT_EQ(first.answer->code, 1001);
    ASSERT_TRUE(first.session);
    EXPECT_FALSE(first.resumed);
    // Each connection offers the session of the one before (a TLS 1.3 ticket is meant for one use).
    Session offered = std::move(first.session);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Outcome next = exchangeWith(port, requestFrame(2, "next"), offered.get());
        ASSERT_TRUE(next.answer.has_value());
        EXPECT_EQ(next.answer->code, 1002);
        EXPECT_TRUE(next.resumed);
        ASSERT_TRUE(next.session);
        offered = std::move(next.session);
    }

    // A context set anew (the same certificate) serves the next listen: the old sessions go.
    const TestCertificate& pair = TestCertificates::get(0);
    server.setTls(pair.certificate, pair.key);
    port = server.listen();
    const Outcome after = exchangeWith(port, requestFrame(3, "after"), offered.get());
    ASSERT_TRUE(after.answer.has_value());
    EXPECT_EQ(after.answer->code, 1003);
    EXPECT_FALSE(after.resumed);
}
