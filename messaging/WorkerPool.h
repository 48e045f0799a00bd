#pragma once

#include <QString>

#include <functional>
#include <memory>

// A fixed set of threads that run the tasks posted to it, in the order posted. Each thread runs
// the start hook before its first task and the finish hook after its last, so that a thread
// can hold a resource of its own (a database connection) for its whole life.
class WorkerPool {
public:
    using Task = std::function<void()>;
    using Hook = std::function<void()>;

    WorkerPool();
    // Stops the threads, as stop() does.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts `count` threads (at least 1) and waits until each has run its start hook. When a
    // start hook raises, the threads are stopped again and MessagingError (ServerError) is
    // raised with its message. Does nothing while the threads run.
    void start(int count, Hook startHook, Hook finishHook);
    // Lets the threads run what is queued, then each runs its finish hook and ends; returns
    // once all have ended. A task that never returns keeps it waiting.
    void stop();
    bool running() const;
    int threadCount() const;
    // Threads waiting for work now.
    int idleThreadCount() const;

    // Queued for the first free thread; a task that raises is taken as done. Without threads
    // the task waits for the next start().
    void post(Task task);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
