#include "CatalogueDatabase.h"

#include "EngineEnvironment.h"
#include "EngineStatus.h"
#include "FilmListChanges.h"
#include "core/CatalogueError.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>

#include <ibase.h>
#include <sys/stat.h>

#include <atomic>

namespace {

// Owned by the one living CatalogueScope, which sets and clears it.
Catalogue* theCatalogue = nullptr;

QString engineMessage(const QSqlError& error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// The first line whose name matches wins, whatever its case. Only the first equals sign splits, so
// "password=a=b" gives "a=b"; the value is not trimmed. An absent name gives an empty string.
QString paramValue(const QStringList& params, const QString& name)
{
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// The driver keeps its transaction handle across a close and refuses every later start while
// it is set: end it before the connection goes.
void closeConnection(QSqlDatabase& db)
{
    db.rollback();
    db.close();
}

quint64 nextWriteSerial()
{
    static quint64 writes = 0;
    return ++writes;
}

} // namespace

CatalogueDatabase::CatalogueDatabase()
{
    // Qt looks connections up by name, so every instance needs its own.
    static std::atomic<int> serial{0};
    prepareEngineEnvironment();
    m_connectionName = QStringLiteral("catalogue-%1").arg(serial++);
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
}

CatalogueDatabase::~CatalogueDatabase()
{
    transactionEnded();
    {
        // This handle must be gone before removeDatabase(), which expects no copy of the
        // connection in use; hence the inner block. The kept queries were dropped above for the
        // same reason.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            closeConnection(db);
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase CatalogueDatabase::handle() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

// The statement leaves the cache while it is in use, so two queries with the same text never share
// one cursor.
std::optional<QSqlQuery> CatalogueDatabase::takePrepared(const QString& text)
{
    if (!m_keepPrepared)
        return std::nullopt;
    auto found = m_prepared.find(text);
    if (found == m_prepared.end())
        return std::nullopt;
    std::optional<QSqlQuery> query(std::move(*found));
    m_prepared.erase(found);
    return query;
}

// Takes a statement back only within the transaction it was taken in. One taken in generation 5 is
// dropped once the transaction has ended, as the number is then 6.
void CatalogueDatabase::keepPrepared(const QString& text, QSqlQuery query, quint64 generation)
{
    // A bound keeps a long transaction of changing statements from holding handles without end.
    constexpr qsizetype kMostKept = 64;
    if (!m_keepPrepared || generation != m_generation || m_prepared.size() >= kMostKept)
        return;
    m_prepared.insert(text, std::move(query));
}

void CatalogueDatabase::noteWrite()
{
    m_writeSerial = nextWriteSerial();
    ++m_statementWrites;
}

void CatalogueDatabase::transactionStarted()
{
    m_prepared.clear();
    ++m_generation;
    m_keepPrepared = true;
}

void CatalogueDatabase::transactionEnded()
{
    // A statement prepared in a transaction holds its handle: it must not outlive it.
    m_prepared.clear();
    m_keepPrepared = false;
    ++m_generation;
}

void CatalogueDatabase::connect()
{
    noteFilmListChange();
    transactionEnded();
    m_writeSerial = nextWriteSerial();
    QSqlDatabase db = handle();
    if (!db.isValid())
        throw CatalogueError(QStringLiteral("The Firebird driver (QIBASE) is not available."));
    if (db.isOpen())
        closeConnection(db);
    db.setDatabaseName(databaseName);
    db.setUserName(paramValue(params, QStringLiteral("user_name")));
    db.setPassword(paramValue(params, QStringLiteral("password")));
    const QString ctype = paramValue(params, QStringLiteral("lc_ctype"));
    db.setConnectOptions(ctype.isEmpty() ? QString() : QStringLiteral("ISC_DPB_LC_CTYPE=") + ctype);
    // The engine may set a file's mode as it attaches it; opening leaves the owner's mode as it was.
    const QByteArray file = QFile::encodeName(databaseName);
    struct stat before {};
    const bool known = ::stat(file.constData(), &before) == 0;
    if (!db.open())
        throw engineError(engineMessage(db.lastError()));
    struct stat after {};
    if (known && ::stat(file.constData(), &after) == 0 && after.st_ino == before.st_ino &&
        (after.st_mode & 07777) != (before.st_mode & 07777))
        ::chmod(file.constData(), before.st_mode & 07777);
}

void CatalogueDatabase::keepOpenReader(const void* reader, std::function<void()> close)
{
    m_openReaders.emplace_back(reader, std::move(close));
}

void CatalogueDatabase::dropOpenReader(const void* reader)
{
    std::erase_if(m_openReaders, [reader](const auto& each) { return each.first == reader; });
}

void CatalogueDatabase::disconnect()
{
    // Each close drops its reader from the list.
    while (!m_openReaders.empty()) {
        const auto close = m_openReaders.back().second;
        dropOpenReader(m_openReaders.back().first);
        close();
    }
    transactionEnded();
    QSqlDatabase db = handle();
    if (db.isOpen())
        closeConnection(db);
}

// isOpen() knows only what the driver remembers, so the engine is asked for a small piece of
// information; only the success of the call counts. A connection that fails this is closed here,
// so the call can change state.
bool CatalogueDatabase::connected()
{
    QSqlDatabase db = handle();
    if (!db.isOpen())
        return false;
    // The pointer below leads into this variant's storage, so the variant must live as long as the
    // pointer is used.
    QVariant native = db.driver()->handle();
    isc_db_handle* dbh = native.isValid() ? static_cast<isc_db_handle*>(native.data()) : nullptr;
    if (dbh && *dbh) {
        ISC_STATUS_ARRAY status{};
        const char items[] = {isc_info_page_size, isc_info_end};
        char buffer[32];
        if (isc_database_info(status, dbh, sizeof(items), items, sizeof(buffer), buffer) == 0)
            return true;
    }
    transactionEnded();
    closeConnection(db);
    return false;
}

void CatalogueTransaction::start()
{
    if (m_active)
        return;
    QSqlDatabase db = m_database.handle();
    if (!db.transaction())
        throw engineError(engineMessage(db.lastError()));
    m_active = true;
    ++m_serial;
    m_savepoints = 0;
    m_database.transactionStarted();
}

void CatalogueTransaction::commit()
{
    if (!m_active)
        return;
    m_active = false;
    m_database.transactionEnded();
    QSqlDatabase db = m_database.handle();
    if (!db.commit())
        throw engineError(engineMessage(db.lastError()));
}

void CatalogueTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_database.transactionEnded();
    QSqlDatabase db = m_database.handle();
    if (!db.rollback())
        throw engineError(engineMessage(db.lastError()));
}

// Ends the transaction on this side only; nothing is sent to the engine.
void CatalogueTransaction::forget()
{
    m_active = false;
    m_database.transactionEnded();
}

void CatalogueTransaction::control(const QString& statement)
{
    if (!m_active)
        throw CatalogueError(QStringLiteral("No transaction is open for \"%1\"").arg(statement));
    // A statement of its own: the shared query may hold the caller's open select.
    QSqlQuery q(m_database.handle());
    if (!q.exec(statement))
        throw engineError(engineMessage(q.lastError()));
}

// The number only grows within a transaction, so nested savepoints get different names: GUARD_1,
// then GUARD_2 inside it.
QString CatalogueTransaction::setSavepoint()
{
    const QString name = QStringLiteral("GUARD_%1").arg(++m_savepoints);
    control(QStringLiteral("SAVEPOINT ") + name);
    return name;
}

// Rolling back to a savepoint leaves it in place, so it is released as well.
void CatalogueTransaction::rollbackToSavepoint(const QString& name)
{
    control(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
    control(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

void CatalogueTransaction::releaseSavepoint(const QString& name)
{
    control(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

void CatalogueQuery::close()
{
    if (m_query) {
        m_query->finish();
        // The text is empty for a statement of openUnfetched() or one that failed to execute;
        // neither goes back to the cache.
        if (!m_queryText.isEmpty())
            m_database.keepPrepared(m_queryText, std::move(*m_query), m_queryGeneration);
    }
    m_query.reset();
    m_queryText.clear();
    m_record = QSqlRecord();
    m_eof = true;
}

void CatalogueQuery::setSql(const QString& text)
{
    close();
    m_lines = QStringList{text};
    m_params.clear();
}

void CatalogueQuery::addSql(const QString& line)
{
    m_lines.append(line);
}

// Positions count from 0 and may come in any order: binding position 2 first makes three entries,
// with 0 and 1 empty until they are set.
void CatalogueQuery::bind(int position, const QVariant& value)
{
    if (position >= m_params.size())
        m_params.resize(position + 1);
    m_params[position] = value;
}

void CatalogueQuery::run(bool reuse)
{
    if (m_query)
        m_query->finish();
    m_query.reset();
    m_queryText.clear();
    const QString text = m_lines.join(QLatin1Char('\n'));
    if (reuse) {
        m_query = m_database.takePrepared(text);
        m_queryGeneration = m_database.preparedGeneration();
    }
    if (!m_query) {
        m_query.emplace(m_database.handle());
        m_query->setForwardOnly(true);
        if (!m_query->prepare(text))
            throw engineError(engineMessage(m_query->lastError()));
    }
    for (qsizetype i = 0; i < m_params.size(); ++i)
        m_query->bindValue(static_cast<int>(i), m_params[i]);
    if (!m_query->exec())
        throw engineError(engineMessage(m_query->lastError()));
    if (reuse)
        m_queryText = text;
    m_eof = true;
}

// Fetches the first row at once, so eof() and field() can be used without calling next() first.
void CatalogueQuery::open()
{
    run(true);
    m_record = m_query->record();
    next();
}

// No row is fetched, so field() returns an empty value until next() is called.
void CatalogueQuery::openUnfetched()
{
    // A cursor reads this statement's handle directly: it gets one of its own.
    run(false);
    m_record = m_query->record();
}

void CatalogueQuery::execute()
{
    m_database.noteWrite();
    run(true);
}

QVariant CatalogueQuery::resultHandle() const
{
    return m_query && m_query->result() ? m_query->result()->handle() : QVariant();
}

void CatalogueQuery::next()
{
    if (!m_query) {
        m_eof = true;
        return;
    }
    m_eof = !m_query->next();
    if (m_eof && m_query->lastError().isValid())
        throw engineError(engineMessage(m_query->lastError()));
}

// Past the last row, or with no open statement, the result is an invalid QVariant, not an error.
QVariant CatalogueQuery::field(int index) const
{
    if (m_eof || !m_query)
        return {};
    return m_query->value(index);
}

int CatalogueQuery::fieldIndex(const QString& name) const
{
    return m_record.indexOf(name);
}

int CatalogueQuery::requiredFieldIndex(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw CatalogueError(QStringLiteral("Field \"%1\" not found").arg(name));
    return index;
}

QVariant CatalogueQuery::field(const QString& name) const
{
    return field(requiredFieldIndex(name));
}

Catalogue::Catalogue() = default;
Catalogue::~Catalogue() = default;

Catalogue& catalogue()
{
    Q_ASSERT(theCatalogue);
    return *theCatalogue;
}

CatalogueScope::CatalogueScope()
    : m_catalogue(new Catalogue)
{
    Q_ASSERT(!theCatalogue);
    theCatalogue = m_catalogue;
}

// Work still open is committed, not rolled back. Errors are swallowed because a destructor must
// not throw, and the cleanup below has to run regardless.
CatalogueScope::~CatalogueScope()
{
    // Detach first, then free the query, the transaction and the connection.
    try {
        if (m_catalogue->database.connected()) {
            if (m_catalogue->transaction.active())
                m_catalogue->transaction.commit();
            m_catalogue->database.disconnect();
        }
    } catch (const CatalogueError&) {
    }
    // No transaction is running by now, so the statement is freed instead of going back to the
    // cache.
    m_catalogue->query.close();
    theCatalogue = nullptr;
    delete m_catalogue;
}
