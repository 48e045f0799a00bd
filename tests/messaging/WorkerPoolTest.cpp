#include "messaging/WorkerPool.h"

#include <gtest/gtest.h>

#include <QSet>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Records which thread ran each task and lets the test wait for a count of them.
struct Runs {
    std::mutex mutex;
    std::condition_variable done;
    QList<std::thread::id> threads;

    WorkerPool::Task task(std::chrono::milliseconds busy = std::chrono::milliseconds(0))
    {
        return [this, busy] {
            std::this_thread::sleep_for(busy);
            std::lock_guard lock(mutex);
            threads << std::this_thread::get_id();
            done.notify_all();
        };
    }
    bool waitFor(qsizetype count)
    {
        std::unique_lock lock(mutex);
        return done.wait_for(lock, std::chrono::seconds(10), [&] { return threads.size() >= count; });
    }
};

} // namespace

TEST(WorkerPoolTest, RequestsOneAfterAnotherStayOnOneThreadAndTogetherSpreadOverAll)
{
    WorkerPool pool;
    pool.start(4, {}, {});
    Runs runs;
    const auto allIdle = [&pool] {
        for (int i = 0; i < 1000 && pool.idleThreadCount() < 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return pool.idleThreadCount() == 4;
    };
    // Each task goes to the thread that went idle last: the one that ran the task before.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(allIdle());
        pool.post(runs.task());
        ASSERT_TRUE(runs.waitFor(i + 1));
    }
    EXPECT_EQ(QSet<std::thread::id>(runs.threads.begin(), runs.threads.end()).size(), 1);

    // Tasks that arrive together still take every idle thread.
    Runs together;
    for (int i = 0; i < 4; ++i)
        pool.post(together.task(std::chrono::milliseconds(200)));
    ASSERT_TRUE(together.waitFor(4));
    EXPECT_EQ(QSet<std::thread::id>(together.threads.begin(), together.threads.end()).size(), 4);

    // Stopping runs what is queued first.
    Runs queued;
    for (int i = 0; i < 8; ++i)
        pool.post(queued.task(std::chrono::milliseconds(10)));
    pool.stop();
    EXPECT_EQ(queued.threads.size(), 8);
}
