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
