#include "WorkerPool.h"

#include "MessagingError.h"

#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct WorkerPool::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> tasks;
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
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return stopping || !tasks.empty(); });
                if (tasks.empty())
                    break;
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

void WorkerPool::post(Task task)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->tasks.push_back(std::move(task));
    }
    m_state->changed.notify_one();
}
