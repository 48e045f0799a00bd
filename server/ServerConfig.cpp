#include "ServerConfig.h"

#include "DatabaseUrl.h"
#include "ServerError.h"
#include "messaging/Frame.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <functional>
#include <map>

namespace {

// The config file's keys, group/key as QSettings names them, and what each sets.
using Setter = std::function<void(ServerConfig&, const QString& key, const QString& value)>;

qint64 number(const QString& key, const QString& value, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 n = value.trimmed().toLongLong(&ok);
    if (!ok || n < low || n > high)
        throw ConfigError(QStringLiteral("%1 must be a whole number from %2 to %3, not \"%4\"")
                              .arg(key)
                              .arg(low)
                              .arg(high)
                              .arg(value));
    return n;
}

bool flag(const QString& key, const QString& value)
{
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("on") ||
        v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("off") ||
        v == QLatin1String("0") || v.isEmpty())
        return false;
    throw ConfigError(QStringLiteral("%1 must be true or false, not \"%2\"").arg(key, value));
}

QString shortText(const QString& key, const QString& value)
{
    if (fitShortText(value) != value)
        throw ConfigError(QStringLiteral("%1 is longer than 255 bytes of UTF-8").arg(key));
    return value;
}

const std::map<QString, Setter>& configKeys()
{
    static const std::map<QString, Setter> keys{
        {QStringLiteral("server/listen"),
         [](ServerConfig& c, const QString& k, const QString& v) {
             try {
                 parseListenAddress(v, c.listenAddress, c.listenPort);
             } catch (const ConfigError& error) {
                 throw ConfigError(QStringLiteral("%1: %2").arg(k, error.message()));
             }
         }},
        {QStringLiteral("server/db"),
         [](ServerConfig& c, const QString&, const QString& v) { c.databaseUrl = v; }},
        {QStringLiteral("server/threads"),
         [](ServerConfig& c, const QString& k, const QString& v) { c.threads = int(number(k, v, 1, 256)); }},
        {QStringLiteral("server/max_connections"),
         [](ServerConfig& c, const QString& k, const QString& v) {
             c.maxConnections = int(number(k, v, 1, 1'000'000));
         }},
        {QStringLiteral("server/max_connections_per_address"),
         [](ServerConfig& c, const QString& k, const QString& v) {
             c.maxConnectionsPerAddress = int(number(k, v, 1, 1'000'000));
         }},
        {QStringLiteral("server/max_message_bytes"),
         [](ServerConfig& c, const QString& k, const QString& v) {
             c.maxMessageBytes = number(k, v, 1024, kMaxFramePayload);
         }},
        {QStringLiteral("server/request_time_limit_ms"),
         [](ServerConfig& c, const QString& k, const QString& v) {
             c.requestTimeLimitMs = int(number(k, v, 100, 600'000));
         }},
        {QStringLiteral("server/first_bytes_time_limit_ms"),
         [](ServerConfig& c, const QString& k, const QString& v) {
             c.firstBytesTimeLimitMs = int(number(k, v, 100, 600'000));
         }},
        {QStringLiteral("server/registrations_per_hour"),
         [](ServerConfig& c, const QString& k, const QString& v) {
             c.registrationsPerHour = int(number(k, v, 1, 1'000'000));
         }},
        {QStringLiteral("status/moved_address"),
         [](ServerConfig& c, const QString& k, const QString& v) {
             const QString address = v.trimmed();
             if (!address.isEmpty() && !isServerAddress(address))
                 throw ConfigError(QStringLiteral("%1 must be host:port, not \"%2\"").arg(k, v));
             c.status.movedAddress = address;
         }},
        {QStringLiteral("status/notice_number"),
         [](ServerConfig& c, const QString& k, const QString& v) {
             c.status.noticeNumber = qint32(number(k, v, 0, 2147483647));
         }},
        {QStringLiteral("status/notice_text"),
         [](ServerConfig& c, const QString& k, const QString& v) { c.status.noticeText = shortText(k, v); }},
        {QStringLiteral("status/notice_page"),
         [](ServerConfig& c, const QString& k, const QString& v) { c.status.noticePage = shortText(k, v); }},
        {QStringLiteral("tls/enabled"),
         [](ServerConfig& c, const QString& k, const QString& v) { c.tlsEnabled = flag(k, v); }},
        {QStringLiteral("tls/certificate"),
         [](ServerConfig& c, const QString&, const QString& v) { c.tlsCertificate = v; }},
        {QStringLiteral("tls/key"), [](ServerConfig& c, const QString&, const QString& v) { c.tlsKey = v; }},
        {QStringLiteral("tls/allow_plain_on_network"),
         [](ServerConfig& c, const QString& k, const QString& v) { c.allowPlainOnNetwork = flag(k, v); }},
        {QStringLiteral("refusals/password_too_short"),
         [](ServerConfig& c, const QString&, const QString& v) { c.refusals.passwordTooShort = v; }},
        {QStringLiteral("refusals/password_too_long"),
         [](ServerConfig& c, const QString&, const QString& v) { c.refusals.passwordTooLong = v; }},
        {QStringLiteral("refusals/nickname_empty"),
         [](ServerConfig& c, const QString&, const QString& v) { c.refusals.nicknameEmpty = v; }},
        {QStringLiteral("refusals/nickname_too_long"),
         [](ServerConfig& c, const QString&, const QString& v) { c.refusals.nicknameTooLong = v; }},
        {QStringLiteral("refusals/email_too_long"),
         [](ServerConfig& c, const QString&, const QString& v) { c.refusals.emailTooLong = v; }},
        {QStringLiteral("refusals/nickname_taken"),
         [](ServerConfig& c, const QString&, const QString& v) { c.refusals.nicknameTaken = v; }},
        {QStringLiteral("refusals/too_many_registrations"),
         [](ServerConfig& c, const QString&, const QString& v) { c.refusals.tooManyRegistrations = v; }},
    };
    return keys;
}

// QSettings reads an unquoted value with commas as a list; the text meant is the whole line.
QString settingText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

void readConfigFile(ServerConfig& config, const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable())
        throw ConfigError(QStringLiteral("Cannot read the config file %1").arg(file));
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        throw ConfigError(QStringLiteral("The config file %1 is not a valid INI file").arg(file));
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        const auto setter = configKeys().find(key);
        if (setter == configKeys().end())
            throw ConfigError(QStringLiteral("Unknown key %1 in %2").arg(key, file));
        setter->second(config, key, settingText(settings.value(key)));
    }
    // A named pair is meant to be used; running plain takes an explicit tls/enabled=false.
    if (!settings.contains(QStringLiteral("tls/enabled")) &&
        (!config.tlsCertificate.isEmpty() || !config.tlsKey.isEmpty())) {
        if (config.tlsCertificate.isEmpty() || config.tlsKey.isEmpty())
            throw ConfigError(
                QStringLiteral("tls/certificate and tls/key go together (or set tls/enabled=false)"));
        config.tlsEnabled = true;
    }
}

QString valueOf(const QStringList& arguments, qsizetype& i, const QString& option)
{
    const QString& argument = arguments[i];
    if (argument.startsWith(option + QLatin1Char('=')))
        return argument.mid(option.size() + 1);
    if (i + 1 >= arguments.size())
        throw ConfigError(QStringLiteral("%1 needs a value").arg(option));
    return arguments[++i];
}

} // namespace

QString ServerConfig::listenText() const
{
    const QString host = listenAddress.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(listenAddress.toString())
                             : listenAddress.toString();
    return QStringLiteral("%1:%2").arg(host).arg(listenPort);
}

void parseListenAddress(const QString& text, QHostAddress& address, quint16& port)
{
    static const QRegularExpression form(QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[^:\\[\\]]+):([0-9]{1,5})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        throw ConfigError(QStringLiteral("\"%1\" is not HOST:PORT").arg(text));
    QString host = match.captured(1);
    const int number = match.captured(2).toInt();
    if (number > 65535)
        throw ConfigError(QStringLiteral("port %1 is above 65535").arg(number));
    QHostAddress parsed;
    if (host == QLatin1String("*"))
        parsed = QHostAddress(QHostAddress::Any);
    else if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        parsed = QHostAddress(QHostAddress::LocalHost);
    else {
        if (host.startsWith(QLatin1Char('[')))
            host = host.mid(1, host.size() - 2);
        if (!parsed.setAddress(host))
            throw ConfigError(QStringLiteral("\"%1\" is no IP address to listen on").arg(host));
    }
    address = parsed;
    port = quint16(number);
}

void checkTransport(const ServerConfig& config)
{
    if (config.tlsEnabled && (config.tlsCertificate.isEmpty() || config.tlsKey.isEmpty()))
        throw ConfigError(QStringLiteral("tls/enabled needs tls/certificate and tls/key"));
    if (!config.tlsEnabled && !config.allowPlainOnNetwork && !config.listenAddress.isLoopback())
        throw ConfigError(
            QStringLiteral("without TLS the server listens on a loopback address only, not on %1: "
                           "name tls/certificate and tls/key, or set "
                           "tls/allow_plain_on_network=true")
                .arg(config.listenText()));
}

QString serverDataFolder()
{
    const QString state = qEnvironmentVariable("STATE_DIRECTORY");
    if (!state.isEmpty())
        return state.split(QLatin1Char(':')).first();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString serverUsage()
{
    return QStringLiteral(
        "Usage: reelbook-server [--listen HOST:PORT] [--db URL] [--config FILE]\n"
        "\n"
        "  --listen HOST:PORT  address to listen on (default 0.0.0.0:4038; port 0: any free port)\n"
        "  --db URL            sqlite:PATH or postgres://user:pass@host:port/db\n"
        "                      (default: reelbook-server.sqlite in the data folder)\n"
        "  --config FILE       INI file with the settings of reelbook-server.conf.sample\n"
        "  --help              this text\n"
        "\n"
        "Options on the command line win over the config file.\n");
}

ServerConfig readServerConfig(const QStringList& arguments)
{
    QString listen;
    QString db;
    bool listenGiven = false;
    bool dbGiven = false;
    ServerConfig config;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        if (name == QLatin1String("--listen")) {
            listen = valueOf(arguments, i, name);
            listenGiven = true;
        } else if (name == QLatin1String("--db")) {
            db = valueOf(arguments, i, name);
            dbGiven = true;
        } else if (name == QLatin1String("--config")) {
            config.configFile = valueOf(arguments, i, name);
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            config.helpAsked = true;
        } else {
            throw ConfigError(QStringLiteral("Unknown option \"%1\"").arg(argument));
        }
    }
    if (config.helpAsked)
        return config;
    if (!config.configFile.isEmpty())
        readConfigFile(config, config.configFile);
    if (listenGiven) {
        try {
            parseListenAddress(listen, config.listenAddress, config.listenPort);
        } catch (const ConfigError& error) {
            throw ConfigError(QStringLiteral("--listen: %1").arg(error.message()));
        }
    }
    if (dbGiven)
        config.databaseUrl = db;
    return config;
}

DatabaseLocation serverDatabase(const ServerConfig& config)
{
    try {
        return parseDatabaseUrl(config.databaseUrl, serverDataFolder());
    } catch (const ServerError& error) {
        throw ConfigError(QStringLiteral("--db: %1").arg(error.message()));
    }
}
