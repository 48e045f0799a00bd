// reelbook-server: the catalogue server that the program's friends layer talks to.

#include "CatalogueServer.h"
#include "ServerConfig.h"
#include "ServerError.h"
#include "ServerLog.h"
#include "ShutdownSignals.h"
#include "messaging/MessagingError.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {
constexpr int kExitFailure = 1;
// For configuration errors and TLS errors at the start; other failures to start end with
// kExitFailure.
constexpr int kExitBadConfig = 2;
// Past the requests' own time limit, what is still open is dropped.
constexpr int kStopMarginMs = 2000;

int badConfig(const QString& message)
{
    QTextStream(stderr) << "reelbook-server: " << message << "\n"
                        << "Try reelbook-server --help.\n";
    return kExitBadConfig;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("reelbook-server"));
    // journald stamps each line itself.
    if (qEnvironmentVariableIsSet("JOURNAL_STREAM"))
        qSetMessagePattern(
            QStringLiteral("%{if-warning}warning: %{endif}%{if-critical}error: %{endif}%{message}"));
    else
        qSetMessagePattern(QStringLiteral("%{time yyyy-MM-ddThh:mm:ss.zzz} %{if-warning}warning: "
                                          "%{endif}%{if-critical}error: %{endif}%{message}"));

    ServerConfig config;
    DatabaseLocation location;
    try {
        config = readServerConfig(QCoreApplication::arguments());
        if (config.helpAsked) {
            QTextStream(stdout) << serverUsage();
            return 0;
        }
        location = serverDatabase(config);
        checkTransport(config);
    } catch (const ConfigError& error) {
        return badConfig(error.message());
    }

    ShutdownSignals shutdownSignals;
    CatalogueServer server(config, location);
    quint16 port = 0;
    try {
        port = server.start();
    } catch (const ServerError& error) {
        qCCritical(serverLog).noquote() << error.message();
        return kExitFailure;
    } catch (const MessagingError& error) {
        if (error.kind() == MessagingErrorKind::Tls)
            return badConfig(QStringLiteral("tls: ") + error.message());
        qCCritical(serverLog).noquote() << error.message();
        return kExitFailure;
    }
    config.listenPort = port;
    qCInfo(serverLog).noquote() << QStringLiteral("listening on %1, database %2, %3 worker threads")
                                       .arg(config.listenText(), location.describe())
                                       .arg(server.threadCount());
    if (!config.tlsEnabled)
        qCWarning(serverLog).noquote()
            << QStringLiteral("TLS is off: passwords travel readable; programs talk to this server only "
                              "with their setting ServerTls=0");

    bool stopping = false;
    QObject::connect(
        &shutdownSignals, &ShutdownSignals::received, &app, [&](int number) {
            if (stopping)
                return;
            stopping = true;
            qCInfo(serverLog).noquote()
                << QStringLiteral("signal %1: stopping, finishing the requests in flight").arg(number);
            try {
                const bool finished = server.stop(config.requestTimeLimitMs + kStopMarginMs);
                qCInfo(serverLog).noquote()
                    << (finished ? QStringLiteral("stopped")
                                 : QStringLiteral("stopped, unfinished requests dropped"));
            } catch (const std::exception& error) {
                qCCritical(serverLog).noquote()
                    << QStringLiteral("stopping failed: %1").arg(QString::fromLocal8Bit(error.what()));
            }
            QCoreApplication::exit(0);
        });
    return app.exec();
}
