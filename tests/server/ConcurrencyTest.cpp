#include "ServerFixture.h"

#include "FriendMirror.h"
#include "ServerError.h"

#include <QSet>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>
#include <random>

// Worker threads, each with a connection of its own opened by name, against one database: the
// fixture's SQLite file, or PostgreSQL when the tests are pointed at one.
class ConcurrencyTest : public ServerFixture {
protected:
    // Runs `work` in `count` threads, each with its own connection and store; returns the errors.
    QStringList inThreads(int count, const std::function<void(int, ServerStore&)>& work,
                          ServerStoreShared* sharedState = nullptr)
    {
        std::mutex mutex;
        QStringList errors;
        QList<QThread*> threads;
        for (int t = 0; t < count; ++t) {
            threads.append(QThread::create([&, t] {
                try {
                    ServerDatabase own(location,
                                       ServerDatabase::threadConnectionName(QStringLiteral("worker")));
                    ServerStore threadStore(own, sharedState ? *sharedState : *shared);
                    work(t, threadStore);
                } catch (const ServerError& error) {
                    std::lock_guard lock(mutex);
                    errors.append(error.message());
                }
            }));
            threads.last()->start();
        }
        for (QThread* thread : threads) {
            thread->wait();
            delete thread;
        }
        return errors;
    }
};

TEST_F(ConcurrencyTest, RegistrationsAtOnceGetDistinctCodes)
{
    std::mutex mutex;
    QList<qint32> codes;
    const QStringList errors = inThreads(4, [&](int t, ServerStore& threadStore) {
        for (int i = 0; i < 10; ++i) {
            const RegistrationResult r = threadStore.registerAccount(
                QStringLiteral("user %1-%2").arg(t).arg(i), QStringLiteral("secret"), QString(), false);
            std::lock_guard lock(mutex);
            codes.append(r.code);
        }
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    const QSet<qint32> distinct(codes.cbegin(), codes.cend());
    EXPECT_EQ(distinct.size(), codes.size());
    EXPECT_EQ(codes.size(), 40);
    EXPECT_FALSE(distinct.contains(0));
}

// Two owners upload while a friend downloads in small parts; once the uploads are over and the
// friend has finished one more download, he has exactly what he may see.
TEST_F(ConcurrencyTest, DownloadsRunningDuringUploadsMissNothing)
{
    const qint32 alice = registered(QStringLiteral("Alice"));
    const qint32 carol = registered(QStringLiteral("Carol"));
    const qint32 bob = registered(QStringLiteral("Bob"));
    befriend(alice, bob);
    befriend(carol, bob);

    ServerStoreOptions options;
    options.hashCost = PasswordHashCost::minimum();
    options.partSize = 9;
    ServerStoreShared smallParts(options);

    QMap<qint32, FilmCopy> aliceNow; // written by Alice's thread only, read after it ended
    std::atomic<int> uploading{2};
    Mirror mirror;
    const QStringList errors = inThreads(
        3,
        [&](int t, ServerStore& threadStore) {
            if (t < 2) {
                std::mt19937 random(t + 1);
                const qint32 owner = t == 0 ? alice : carol;
                for (int round = 0; round < 40; ++round) {
                    QList<FilmCopy> batch;
                    for (int i = 0; i < 51; ++i) {
                        const qint32 id = 2 + qint32(random() % 120);
                        batch.append(copyOf(id, qint16(random() % 5), qint16(random() % 3),
                                            random() % 8 == 0 ? kCopyDeleted : kCopyPresent));
                        if (t == 0)
                            aliceNow[id] = batch.last();
                    }
                    if (!uploadInBatches(threadStore, owner, batch))
                        throw ServerError(QStringLiteral("an upload was refused"));
                }
                --uploading;
                return;
            }
            auto part = [&] {
                const FriendFilmsPart p =
                    threadStore.friendFilms(bob, alice, mirror.lastId, mirror.updateDate);
                if (p.outcome != Outcome::Done || p.copies.size() > 9)
                    throw ServerError(QStringLiteral("a part was refused or too large"));
                mirror.apply(p);
            };
            while (uploading > 0)
                part();
            // Finish the run under way, then one whole download after the uploads.
            while (mirror.lastId > 0)
                part();
            do
                part();
            while (mirror.lastId > 0);
        },
        &smallParts);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    QSet<QString> expected;
    for (const FilmCopy& copy : aliceNow)
        if (copy.status == kCopyPresent && copy.accessRights != 2)
            expected.insert(QStringLiteral("%1|%2|Фильм %1").arg(copy.id).arg(copy.quality));
    EXPECT_EQ(mirror.shown(), expected);
}
