#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The one connection to the catalogue file.
class CatalogueDatabase {
public:
    CatalogueDatabase();
    ~CatalogueDatabase();
    CatalogueDatabase(const CatalogueDatabase&) = delete;
    CatalogueDatabase& operator=(const CatalogueDatabase&) = delete;

    // Dialect 3 always; the driver asks for no login.
    QString databaseName;
    // Parameter lines, "user_name=SYSDBA" and the like.
    QStringList params;

    // Raises CatalogueError with the engine's message.
    void connect();
    void disconnect();
    // Asks the engine; a dead connection counts as not connected and is closed quietly.
    bool connected();
    QSqlDatabase handle() const;

    // Statements prepared while a transaction runs are kept by their text and reused until it
    // ends: preparing costs more than running most of the statements the program makes.
    // The generation names the transaction a statement was prepared in: one from an earlier
    // transaction is never kept.
    std::optional<QSqlQuery> takePrepared(const QString& text);
    void keepPrepared(const QString& text, QSqlQuery query, quint64 generation);
    quint64 preparedGeneration() const { return m_generation; }
    void transactionStarted();
    void transactionEnded();
    // Changes whenever a row may have been written: at every statement executed without
    // rows to read and at every connection. Never repeats within the program's run, whichever
    // connection took it.
    quint64 writeSerial() const { return m_writeSerial; }
    void noteWrite();
    // Changes at every statement that may have written, and not at connections: unchanged
    // since a moment, nothing was written to any file since.
    quint64 statementWrites() const { return m_statementWrites; }

    // Selects kept open between events on a read transaction of their own: each is closed
    // through its function before the connection goes.
    void keepOpenReader(const void* reader, std::function<void()> close);
    void dropOpenReader(const void* reader);

private:
    std::vector<std::pair<const void*, std::function<void()>>> m_openReaders;
    QString m_connectionName;
    QHash<QString, QSqlQuery> m_prepared;
    bool m_keepPrepared = false;
    quint64 m_generation = 0;
    quint64 m_writeSerial = 0;
    quint64 m_statementWrites = 0;
};

// The only transaction of the main thread. The guards of TransactionGuard.h start, join and
// end it; start() on an open transaction does nothing.
class CatalogueTransaction {
public:
    explicit CatalogueTransaction(CatalogueDatabase& database)
        : m_database(database)
    {
    }
    void start();
    void commit();
    void rollback();
    bool active() const { return m_active; }
    // The connection went away under the transaction.
    void forget();
    // Changes with every start, so that a guard can tell whether the transaction it joined
    // is still the one running.
    quint64 serial() const { return m_serial; }

    // Savepoints of the open transaction. setSavepoint() returns the new savepoint's name;
    // rollbackToSavepoint() undoes what was done since and drops the savepoint with those
    // set after it; releaseSavepoint() drops it and keeps the work. All raise CatalogueError.
    QString setSavepoint();
    void rollbackToSavepoint(const QString& name);
    void releaseSavepoint(const QString& name);

private:
    void control(const QString& statement);

    CatalogueDatabase& m_database;
    bool m_active = false;
    quint64 m_serial = 0;
    int m_savepoints = 0;
};

// The shared query: close, set the statement, bind by position, open or execute, read, close.
class CatalogueQuery {
public:
    explicit CatalogueQuery(CatalogueDatabase& database)
        : m_database(database)
    {
    }

    void close();
    void setSql(const QString& text);
    void addSql(const QString& line);
    void bind(int position, const QVariant& value);
    // For a statement that yields rows; positions on the first row. Raises CatalogueError.
    void open();
    // Opens a select without reading its first row, for a NativeCursor to read.
    void openUnfetched();
    // For a statement that yields none. Raises CatalogueError.
    void execute();
    // The driver's handle of the executed statement.
    QVariant resultHandle() const;
    bool eof() const { return m_eof; }
    void next();
    QVariant field(int index) const;
    QVariant field(const QString& name) const;
    int fieldIndex(const QString& name) const;
    // The same; raises CatalogueError when the select has no such column.
    int requiredFieldIndex(const QString& name) const;
    int fieldCount() const { return m_record.count(); }

private:
    void run(bool reuse);

    CatalogueDatabase& m_database;
    QStringList m_lines;
    QList<QVariant> m_params;
    std::optional<QSqlQuery> m_query;
    QString m_queryText; // set while m_query may go back to the database's kept statements
    quint64 m_queryGeneration = 0;
    QSqlRecord m_record;
    bool m_eof = true;
};

// The three shared objects, created once before any window and freed at program end.
struct Catalogue {
    Catalogue();
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    CatalogueDatabase database;
    CatalogueTransaction transaction{database};
    CatalogueQuery query{database};
    QString currentFile;
    // Changes whenever a stored variable may have: at every SetVar and every connection.
    quint64 variablesSerial = 0;
    // Changes whenever a row may have been written (CatalogueDatabase::writeSerial): what a
    // read found holds while it stays.
    quint64 writeSerial() const { return database.writeSerial(); }
    // The last schema step the attached file has, and whether the engine opened it read-only.
    int schemaStep = 0;
    bool readOnly = false;
};

// The instance made by CatalogueScope; only one exists at a time.
Catalogue& catalogue();

// Makes the program's catalogue objects for its lifetime; detaches the file when it ends.
class CatalogueScope {
public:
    CatalogueScope();
    ~CatalogueScope();
    CatalogueScope(const CatalogueScope&) = delete;
    CatalogueScope& operator=(const CatalogueScope&) = delete;
    Catalogue& get() { return *m_catalogue; }

private:
    Catalogue* m_catalogue;
};
