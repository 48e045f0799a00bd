#pragma once

#include "DatabaseUrl.h"

#include <QHash>
#include <QMutex>
#include <QThread>

#include <memory>

class ServerDatabase;
class ServerStore;
class ServerStoreShared;

// One database connection and store for each worker thread of the messaging server, opened by
// the thread's start hook and closed by its finish hook.
class ThreadStores {
public:
    ThreadStores(DatabaseLocation location, ServerStoreShared& shared);
    ~ThreadStores();
    ThreadStores(const ThreadStores&) = delete;
    ThreadStores& operator=(const ThreadStores&) = delete;

    // On the calling thread; raises ServerError when the database cannot be opened.
    void open();
    void close();
    // The calling thread's store; raises ServerError when the thread opened none.
    ServerStore& current();

private:
    struct Entry;
    DatabaseLocation m_location;
    ServerStoreShared& m_shared;
    QMutex m_mutex;
    QHash<QThread*, std::shared_ptr<Entry>> m_entries;
};
