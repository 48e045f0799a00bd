#pragma once

#include "RefusalTexts.h"
#include "ServerStatus.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A bad option or config value; the program says so and exits with code 2.
class ConfigError : public std::runtime_error {
public:
    explicit ConfigError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};

inline constexpr quint16 kDefaultServerPort = 4038;

// How the server runs: its command line over its config file over the defaults.
struct ServerConfig {
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 listenPort = kDefaultServerPort; // 0: any free port
    QString databaseUrl;                     // empty: the SQLite file in the data folder
    int threads = 0;                         // 0: one per core
    int maxConnections = 1024;
    int maxConnectionsPerAddress = 32;
    qsizetype maxMessageBytes = 16 * 1024 * 1024;
    int requestTimeLimitMs = 20000;
    // The request's header must be in within this (at most the request's own limit).
    int firstBytesTimeLimitMs = 5000;
    int registrationsPerHour = 10; // per peer address
    ServerStatusConfig status;
    RefusalTexts refusals = RefusalTexts::defaults();
    // The encrypted transport: PEM files of the certificate and its key. Naming the pair turns it
    // on unless tls/enabled=false says otherwise.
    bool tlsEnabled = false;
    QString tlsCertificate;
    QString tlsKey;
    // Without TLS the server listens on a loopback address only, unless this says otherwise.
    bool allowPlainOnNetwork = false;
    QString configFile;
    bool helpAsked = false;

    // "host:port" as listened on.
    QString listenText() const;
};

// Reads the program's arguments (the first is the program) and the config file they name.
// Raises ConfigError naming the option or key at fault.
ServerConfig readServerConfig(const QStringList& arguments);
// Raises ConfigError when TLS is on without its pair, or off on an address other programs can
// reach without tls/allow_plain_on_network.
void checkTransport(const ServerConfig& config);
// What --help prints.
QString serverUsage();
// "HOST:PORT" with an IPv4 or a bracketed IPv6 address, "localhost" or "*", and a port from 0
// to 65535. Raises ConfigError.
void parseListenAddress(const QString& text, QHostAddress& address, quint16& port);
// The folder of the default SQLite file: $STATE_DIRECTORY under systemd (its first entry),
// else the application data folder.
QString serverDataFolder();

struct DatabaseLocation;
// The database the config names, the default one in serverDataFolder() when none. Raises
// ConfigError for a URL of no known form.
DatabaseLocation serverDatabase(const ServerConfig& config);
