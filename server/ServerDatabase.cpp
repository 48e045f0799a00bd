#include "ServerDatabase.h"

#include "ServerError.h"
#include "ServerSchema.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kBusyTimeoutMs = 10000;

QString errorText(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    return text;
}
} // namespace

ServerDatabase::ServerDatabase(const DatabaseLocation& location, const QString& connectionName)
    : m_location(location)
    , m_name(connectionName)
{
    if (QSqlDatabase::contains(m_name))
        throw ServerError(QStringLiteral("Database connection %1 is already open").arg(m_name));
    const bool sqlite = m_location.kind == DatabaseLocation::Kind::SQLite;
    QSqlDatabase db =
        QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), m_name);
    if (!db.isValid()) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw ServerError(QStringLiteral("The Qt SQL driver for %1 is not installed")
                              .arg(sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL")));
    }
    if (sqlite) {
        const QFileInfo file(m_location.path);
        QDir().mkpath(file.absolutePath());
        // The file holds every account's password hash: made for the server's user alone before
        // the driver opens it, whatever the umask. The driver gives its side files the same mode.
        const int made = ::open(QFile::encodeName(file.absoluteFilePath()).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made >= 0) {
            const int error = ::fchmod(made, 0600) == 0 ? 0 : errno;
            ::close(made);
            if (error != 0) {
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(m_name);
                throw ServerError(QStringLiteral("Cannot make %1 private: %2")
                                      .arg(m_location.describe(), qt_error_string(error)));
            }
        }
        db.setDatabaseName(file.absoluteFilePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    } else {
        db.setHostName(m_location.host);
        db.setPort(m_location.port);
        db.setDatabaseName(m_location.database);
        db.setUserName(m_location.user);
        db.setPassword(m_location.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    if (!db.open()) {
        const QString message = errorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw ServerError(QStringLiteral("Cannot open %1: %2").arg(m_location.describe(), message));
    }
    try {
        configure();
        migrateServerSchema(*this);
    } catch (...) {
        m_statements.clear();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

ServerDatabase::~ServerDatabase()
{
    m_statements.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QString ServerDatabase::threadConnectionName(const QString& prefix)
{
    return QStringLiteral("%1-%2").arg(prefix).arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

QSqlDatabase ServerDatabase::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

bool ServerDatabase::inTransaction() const
{
    // PostgreSQL ends a transaction only on request or on a failed COMMIT, after which a ROLLBACK
    // is a warning, not an error.
    if (isPostgres())
        return true;
    const QVariant handle = connection().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return true;
    auto* sqlite = *static_cast<sqlite3* const*>(handle.constData());
    return sqlite && sqlite3_get_autocommit(sqlite) == 0;
}

void ServerDatabase::configure()
{
    if (isPostgres()) {
        exec(QStringLiteral("SET client_min_messages TO WARNING"));
        // Statements stay prepared for the connection's life, while tables grow from empty: a
        // plan fixed while a table was small would scan it whole ever after.
        exec(QStringLiteral("SET plan_cache_mode TO force_custom_plan"));
        return;
    }
    // WAL lets readers go on while one writer commits; FULL keeps every commit across a power cut.
    QSqlQuery& mode = exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    const bool wal =
        mode.next() && mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    mode.finish();
    if (!wal)
        throw ServerError(QStringLiteral("SQLite refused WAL mode for %1").arg(m_location.path));
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
    exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(kBusyTimeoutMs));
}

QSqlQuery& ServerDatabase::exec(const QString& sql, std::initializer_list<QVariant> values)
{
    return exec(sql, QVariantList(values));
}

QSqlQuery& ServerDatabase::exec(const QString& sql, const QVariantList& values)
{
    // Each statement is prepared once per connection and run again with new values.
    auto cached = m_statements.find(sql);
    if (cached == m_statements.end()) {
        auto query = std::make_unique<QSqlQuery>(connection());
        query->setForwardOnly(true);
        // Statements without values run unprepared: PostgreSQL prepares no BEGIN, SET or CREATE.
        if (!values.isEmpty() && !query->prepare(sql))
            throw ServerError(
                QStringLiteral("Cannot prepare \"%1\": %2").arg(sql, errorText(query->lastError())));
        cached = m_statements.emplace(sql, std::move(query)).first;
    }
    QSqlQuery& query = *cached->second;
    query.finish();
    if (values.isEmpty()) {
        if (!query.exec(sql))
            throw ServerError(QStringLiteral("\"%1\" failed: %2").arg(sql, errorText(query.lastError())));
        return query;
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant& value = values[i];
        // A null QString would bind as NULL; the columns hold texts, empty or not.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.bindValue(int(i), QStringLiteral(""));
        else
            query.bindValue(int(i), value);
    }
    if (!query.exec())
        throw ServerError(QStringLiteral("\"%1\" failed: %2").arg(sql, errorText(query.lastError())));
    return query;
}

void ServerDatabase::finishAll()
{
    for (auto& [sql, query] : m_statements)
        query->finish();
}

QVariant ServerDatabase::value(const QString& sql, std::initializer_list<QVariant> values)
{
    QSqlQuery& query = exec(sql, values);
    if (!query.next())
        return {};
    QVariant result = query.value(0);
    query.finish();
    return result;
}
