#include "server/ServerConfig.h"
#include "server/DatabaseUrl.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QString writeConfig(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString file = dir.filePath(QStringLiteral("server.conf"));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text);
    return file;
}
} // namespace

TEST(ServerConfig, ReadsEveryKeyAndTheCommandLineWins)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeConfig(dir, "[server]\n"
                                          "listen=192.0.2.1:5000\n"
                                          "db=sqlite:/var/lib/films.sqlite\n"
                                          "threads=3\n"
                                          "max_connections=50\n"
                                          "max_message_bytes=600000\n"
                                          "request_time_limit_ms=5000\n"
                                          "[status]\n"
                                          "moved_address=films.example.org:4040\n"
                                          "notice_number=12\n"
                                          "notice_text=\"Новости, #13#10и ещё\"\n"
                                          "notice_page=https://example.org/12\n"
                                          "[tls]\n"
                                          "enabled=false\n"
                                          "certificate=/etc/films/cert.pem\n"
                                          "key=/etc/films/key.pem\n"
                                          "[refusals]\n"
                                          "nickname_taken=Taken.\n");
    const ServerConfig config =
        readServerConfig({QStringLiteral("reelbook-server"), QStringLiteral("--config"), file});
    EXPECT_EQ(config.listenText(), QStringLiteral("192.0.2.1:5000"));
    EXPECT_EQ(config.databaseUrl, QStringLiteral("sqlite:/var/lib/films.sqlite"));
    EXPECT_EQ(config.threads, 3);
    EXPECT_EQ(config.maxConnections, 50);
    EXPECT_EQ(config.maxMessageBytes, 600000);
    EXPECT_EQ(config.requestTimeLimitMs, 5000);
    EXPECT_EQ(config.status.movedAddress, QStringLiteral("films.example.org:4040"));
    EXPECT_EQ(config.status.noticeNumber, 12);
    EXPECT_EQ(config.status.noticeText, QStringLiteral("Новости, #13#10и ещё"));
    EXPECT_EQ(config.status.noticePage, QStringLiteral("https://example.org/12"));
    EXPECT_FALSE(config.tlsEnabled);
    EXPECT_EQ(config.tlsCertificate, QStringLiteral("/etc/films/cert.pem"));
    EXPECT_EQ(config.tlsKey, QStringLiteral("/etc/films/key.pem"));
    EXPECT_EQ(config.refusals.nicknameTaken, QStringLiteral("Taken."));
    EXPECT_EQ(config.refusals.passwordTooShort, RefusalTexts::defaults().passwordTooShort);

    const ServerConfig overridden = readServerConfig(
        {QStringLiteral("reelbook-server"), QStringLiteral("--config=") + file, QStringLiteral("--listen"),
         QStringLiteral("[::1]:0"), QStringLiteral("--db=none")});
    EXPECT_EQ(overridden.listenText(), QStringLiteral("[::1]:0"));
    EXPECT_EQ(overridden.databaseUrl, QStringLiteral("none"));
    EXPECT_EQ(overridden.threads, 3);
}

TEST(ServerConfig, TheConnectionsOfOneAddressAndTheTimeForTheFirstBytesAreBounded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ServerConfig defaults;
    EXPECT_EQ(defaults.maxConnectionsPerAddress, 32);
    EXPECT_EQ(defaults.firstBytesTimeLimitMs, 5000);
    const ServerConfig config = readServerConfig(
        {QStringLiteral("reelbook-server"), QStringLiteral("--config"),
         writeConfig(dir, "[server]\nmax_connections_per_address=4\nfirst_bytes_time_limit_ms=250\n")});
    EXPECT_EQ(config.maxConnectionsPerAddress, 4);
    EXPECT_EQ(config.firstBytesTimeLimitMs, 250);
    for (const char* text :
         {"[server]\nmax_connections_per_address=0\n", "[server]\nfirst_bytes_time_limit_ms=99\n",
          "[server]\nfirst_bytes_time_limit_ms=soon\n"}) {
        const QString file = writeConfig(dir, text);
        EXPECT_THROW(readServerConfig({QStringLiteral("reelbook-server"), QStringLiteral("--config"), file}),
                     ConfigError)
            << text;
    }
}

TEST(ServerConfig, DefaultsListenEverywhereOnTheProgramsPortWithSqliteInTheStateDirectory)
{
    const ServerConfig config = readServerConfig({QStringLiteral("reelbook-server")});
    EXPECT_EQ(config.listenText(), QStringLiteral("0.0.0.0:4038"));
    EXPECT_EQ(config.requestTimeLimitMs, 20000);
    qputenv("STATE_DIRECTORY", "/var/lib/reelbook-server:/var/lib/other");
    const DatabaseLocation location = serverDatabase(config);
    qunsetenv("STATE_DIRECTORY");
    EXPECT_EQ(location.kind, DatabaseLocation::Kind::SQLite);
    EXPECT_EQ(location.path, QStringLiteral("/var/lib/reelbook-server/reelbook-server.sqlite"));
}

TEST(ServerConfig, ANamedPairTurnsTlsOnAndPlainStaysOnLoopbackUnlessAllowed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray pair = "certificate=/etc/films/cert.pem\nkey=/etc/films/key.pem\n";
    const struct {
        QByteArray config;
        QString listen;
        bool tls;
        QString refusal; // empty: the transport is accepted
    } cases[] = {
        {"[tls]\n" + pair, QStringLiteral("0.0.0.0:4038"), true, {}},
        {"[tls]\nenabled=false\n" + pair, QStringLiteral("127.0.0.1:0"), false, {}},
        {"[tls]\nenabled=false\n", QStringLiteral("[::1]:0"), false, {}},
        {"[tls]\nenabled=false\n" + pair, QStringLiteral("0.0.0.0:4038"), false,
         QStringLiteral("tls/allow_plain_on_network")},
        {"[server]\nthreads=2\n", QStringLiteral("*:4038"), false,
         QStringLiteral("tls/allow_plain_on_network")},
        {"[tls]\nenabled=false\nallow_plain_on_network=true\n", QStringLiteral("0.0.0.0:4038"), false, {}},
        {"[tls]\nenabled=true\n", QStringLiteral("127.0.0.1:0"), true, QStringLiteral("tls/enabled")},
        {"[tls]\nenabled=true\nallow_plain_on_network=true\n", QStringLiteral("0.0.0.0:4038"), true,
         QStringLiteral("tls/enabled")},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString file = dir.filePath(QStringLiteral("case%1.conf").arg(++n));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.config);
        }
        const ServerConfig config =
            readServerConfig({QStringLiteral("reelbook-server"), QStringLiteral("--config"), file,
                              QStringLiteral("--listen"), c.listen});
        EXPECT_EQ(config.tlsEnabled, c.tls) << c.config.toStdString();
        QString refusal;
        try {
            checkTransport(config);
        } catch (const ConfigError& error) {
            refusal = error.message();
        }
        if (c.refusal.isEmpty())
            EXPECT_EQ(refusal, QString()) << c.config.toStdString();
        else
            EXPECT_TRUE(refusal.contains(c.refusal)) << c.config.toStdString() << "\n"
                                                     << refusal.toStdString();
    }

    // Half a pair without tls/enabled is a mistake, not a plain server.
    const QString half = dir.filePath(QStringLiteral("half.conf"));
    {
        QFile out(half);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[tls]\ncertificate=/etc/films/cert.pem\n");
    }
    EXPECT_THROW(readServerConfig({QStringLiteral("reelbook-server"), QStringLiteral("--config"), half}),
                 ConfigError);
}
