#include "WorkerPool.h"

#include "MessagingError.h"

#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct WorkerPool::State {
    // A thread waiting for work, woken on its own.
    struct Waiter {
        std::condition_variable wake;
        bool woken = false;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> tasks;
    // The threads waiting for work, the one that went idle last at the back. A task wakes
    // that one: requests that follow one another stay on one thread and so on one database
    // connection, whose cache the others' writes would make stale.
    std::vector<Waiter*> idle;
    std::vector<Waiter*> waiters;
    std::vector<std::unique_ptr<QThread>> threads;
    bool stopping = false;
    int started = 0;
    QString startError;

    // The life of one thread: its start hook, the tasks, its finish hook.
    void run(const Hook& startHook, const Hook& finishHook)
    {
        bool ready = true;
        try {
            if (startHook)
                startHook();
        } catch (const std::exception& error) {
            ready = false;
            std::lock_guard lock(mutex);
            startError = QString::fromLocal8Bit(error.what());
        } catch (...) {
            ready = false;
            std::lock_guard lock(mutex);
            startError = QStringLiteral("the thread's start hook failed");
        }
        {
            std::lock_guard lock(mutex);
            ++started;
        }
        changed.notify_all();
        if (!ready)
            return;
        Waiter self;
        {
            std::lock_guard lock(mutex);
            waiters.push_back(&self);
        }
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex);
                while (!stopping && tasks.empty()) {
                    self.woken = false;
                    idle.push_back(&self);
                    self.wake.wait(lock, [&] { return self.woken || stopping; });
                    // Stopping wakes every thread, also those no task took off the list.
                    std::erase(idle, &self);
                }
                if (tasks.empty()) {
                    std::erase(waiters, &self);
                    break;
                }
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            try {
                task();
            } catch (...) {
                // A task answers for its own errors; nothing may end the thread early.
            }
        }
        try {
            if (finishHook)
                finishHook();
        } catch (...) {
            // Nobody is left to tell.
        }
    }
};

WorkerPool::WorkerPool()
    : m_state(std::make_shared<State>())
{
}

WorkerPool::~WorkerPool()
{
    stop();
}

void WorkerPool::start(int count, Hook startHook, Hook finishHook)
{
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        if (!s.threads.empty())
            return;
        s.stopping = false;
        s.started = 0;
        s.startError.clear();
    }
    count = std::max(count, 1);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<QThread> thread(
            QThread::create([state = m_state, startHook, finishHook] { state->run(startHook, finishHook); }));
        thread->setObjectName(QStringLiteral("MessagingWorker%1").arg(i + 1));
        thread->start();
        std::lock_guard lock(s.mutex);
        s.threads.push_back(std::move(thread));
    }
    QString error;
    {
        std::unique_lock lock(s.mutex);
        s.changed.wait(lock, [&] { return s.started == count; });
        error = s.startError;
    }
    if (!error.isEmpty()) {
        stop();
        throw MessagingError(MessagingErrorKind::ServerError,
                             QStringLiteral("A worker thread did not start: %1").arg(error));
    }
}

void WorkerPool::stop()
{
    State& s = *m_state;
    std::vector<std::unique_ptr<QThread>> threads;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        threads.swap(s.threads);
        for (State::Waiter* waiter : s.waiters)
            waiter->wake.notify_one();
    }
    s.changed.notify_all();
    for (const auto& thread : threads)
        thread->wait();
}

bool WorkerPool::running() const
{
    std::lock_guard lock(m_state->mutex);
    return !m_state->threads.empty();
}

int WorkerPool::threadCount() const
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<int>(m_state->threads.size());
}

int WorkerPool::idleThreadCount() const
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<int>(m_state->idle.size());
}

void WorkerPool::post(Task task)
{
    State& s = *m_state;
    std::lock_guard lock(s.mutex);
    s.tasks.push_back(std::move(task));
    if (!s.idle.empty()) {
        State::Waiter* last = s.idle.back();
        s.idle.pop_back();
        last->woken = true;
        last->wake.notify_one();
    }
}
