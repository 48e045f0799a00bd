/*
 * Maps each thread to its own connection and store, so that the mutex guards only the map and
 * never a request's database work.
 */
#include "ThreadStores.h"

#include "ServerDatabase.h"
#include "ServerError.h"
#include "ServerStore.h"

#include <QMutexLocker>

// The store refers to db, so db is declared first: it is built before the store and destroyed
// after it.
struct ThreadStores::Entry {
    Entry(const DatabaseLocation& location, ServerStoreShared& shared)
        : db(location, ServerDatabase::threadConnectionName(QStringLiteral("reelbook-server")))
        , store(db, shared)
    {
    }
    ServerDatabase db;
    ServerStore store;
};

ThreadStores::ThreadStores(DatabaseLocation location, ServerStoreShared& shared)
    : m_location(std::move(location))
    , m_shared(shared)
{
}

ThreadStores::~ThreadStores() = default;

void ThreadStores::open()
{
    // Connecting happens before the lock is taken, so a slow database does not hold up other
    // threads' lookups.
    auto entry = std::make_shared<Entry>(m_location, m_shared);
    QMutexLocker lock(&m_mutex);
    m_entries.insert(QThread::currentThread(), std::move(entry));
}

void ThreadStores::close()
{
    std::shared_ptr<Entry> entry;
    {
        QMutexLocker lock(&m_mutex);
        entry = m_entries.take(QThread::currentThread());
    }
    // The connection is closed here, on the thread that opened it.
    entry.reset();
}

// The reference stays valid until this thread calls close(): entries live on the heap, and other
// threads' inserts do not move them.
ServerStore& ThreadStores::current()
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(QThread::currentThread());
    if (it == m_entries.constEnd())
        throw ServerError(QStringLiteral("This thread has no database connection"));
    return (*it)->store;
}
