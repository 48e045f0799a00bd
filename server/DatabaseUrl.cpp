#include "DatabaseUrl.h"

#include "ServerError.h"

#include <QDir>
#include <QUrl>

QString DatabaseLocation::describe() const
{
    if (kind == Kind::SQLite)
        return QStringLiteral("sqlite:%1").arg(path);
    return QStringLiteral("postgres://%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

DatabaseLocation parseDatabaseUrl(const QString& url, const QString& dataFolder)
{
    DatabaseLocation location;
    const QString text = url.trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        location.path = QDir(dataFolder).filePath(QString::fromLatin1(kDefaultServerDatabaseFile));
        return location;
    }
    if (text.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        location.path = text.mid(7);
        if (location.path.isEmpty())
            throw ServerError(QStringLiteral("The database URL names no SQLite file"));
        return location;
    }
    const QUrl parsed(text, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("postgres") && scheme != QLatin1String("postgresql")))
        throw ServerError(
            QStringLiteral("Unknown database URL (expected postgres://user:pass@host:port/db)"));
    location.kind = DatabaseLocation::Kind::PostgreSQL;
    location.host = parsed.host();
    location.port = parsed.port(5432);
    location.user = parsed.userName(QUrl::FullyDecoded);
    location.password = parsed.password(QUrl::FullyDecoded);
    location.database = parsed.path(QUrl::FullyDecoded).mid(1);
    if (location.host.isEmpty() || location.database.isEmpty() ||
        location.database.contains(QLatin1Char('/')))
        throw ServerError(QStringLiteral("The PostgreSQL URL needs a host and a database name"));
    return location;
}
