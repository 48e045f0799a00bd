#include "ServerFixture.h"

#include "FriendMirror.h"
#include "server/ServerError.h"

#include <QSet>
#include <QThread>

#include <algorithm>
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

    QMap<qint32, TFilmProperties> aliceNow; // written by Alice's thread only, read after it ended
    std::atomic<int> uploading{2};
    Mirror mirror;
    const QStringList errors = inThreads(
        3,
        [&](int t, ServerStore& threadStore) {
            if (t < 2) {
                std::mt19937 random(t + 1);
                const qint32 owner = t == 0 ? alice : carol;
                for (int round = 0; round < 40; ++round) {
                    QList<TFilmProperties> batch;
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
                const FriendListPart p =
                    threadStore.friendFilms(bob, alice, mirror.lastId, mirror.updateDate);
                if (p.outcome != Outcome::Done || p.films.copies.size() > 9)
                    throw ServerError(QStringLiteral("a part was refused or too large"));
                mirror.apply(p.films);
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
    for (const TFilmProperties& copy : aliceNow)
        if (copy.status == kCopyPresent && copy.accessRights != 2)
            expected.insert(QStringLiteral("%1|%2|Фильм %1").arg(copy.propertiesId).arg(copy.quality));
    EXPECT_EQ(mirror.shown(), expected);
}

// Many requests of one client at once: all get in, and once one has paid for Argon2id the
// others are checked against what it left.
TEST_F(ConcurrencyTest, LoginChecksAtOnceShareWhatWasVerified)
{
    const qint32 alice = registered(QStringLiteral("Alice"), QStringLiteral("right-one"));
    const qint32 bob = registered(QStringLiteral("Bob"), QStringLiteral("bobs-word"));
    std::atomic<int> wrongAnswers{0};
    // Checked in another process than the one that registered them.
    auto otherProcess = makeShared();
    const quint64 before = passwordVerificationCount();
    const QStringList errors = inThreads(
        4,
        [&](int t, ServerStore& threadStore) {
            for (int i = 0; i < 50; ++i) {
                const bool right = i % 10 != 9;
                const qint32 code = t % 2 == 0 ? alice : bob;
                const QString password =
                    code == alice ? QStringLiteral("right-one") : QStringLiteral("bobs-word");
                const LoginCheck check =
                    threadStore.authenticate(code, right ? password : QStringLiteral("nope"),
                                             QStringLiteral("10.1.%1.%2").arg(t).arg(i));
                if (check.accepted() != right)
                    ++wrongAnswers;
            }
        },
        otherProcess.get());
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(wrongAnswers.load(), 0);
    // The wrong passwords are checked in full every time, the right ones about once per account.
    const quint64 wrongChecks = 4 * 5;
    EXPECT_LE(passwordVerificationCount() - before, wrongChecks + 4);
    EXPECT_GE(passwordVerificationCount() - before, wrongChecks + 2);
}

// Several uploads of one list at once, in different orders, while another owner uploads his:
// every row is stored once, with a server identifier no other row has, and a friend's whole
// download brings each copy with its title.
TEST_F(ConcurrencyTest, UploadsOfOneListAtOnceStoreEachRowOnce)
{
    const qint32 alice = registered(QStringLiteral("Alice"));
    const qint32 carol = registered(QStringLiteral("Carol"));
    const qint32 bob = registered(QStringLiteral("Bob"));
    befriend(alice, bob);
    befriend(carol, bob);
    constexpr int kCopies = 120;

    const QStringList errors = inThreads(5, [&](int t, ServerStore& threadStore) {
        QList<TFilmProperties> copies;
        for (int id = 1; id <= kCopies; ++id)
            copies.append(copyOf(id, qint16(t)));
        std::mt19937 random(t + 1);
        for (int round = 0; round < 3; ++round) {
            std::shuffle(copies.begin(), copies.end(), random);
            if (!uploadInBatches(threadStore, t == 4 ? carol : alice, copies))
                throw ServerError(QStringLiteral("an upload was refused"));
        }
    });
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    QSet<qint32> serverIds;
    for (const qint32 owner : {alice, carol}) {
        Mirror mirror;
        do {
            const FriendListPart part = store->friendFilms(bob, owner, mirror.lastId, mirror.updateDate);
            ASSERT_EQ(part.outcome, Outcome::Done);
            mirror.apply(part.films);
        } while (mirror.lastId > 0);
        EXPECT_EQ(mirror.copies.size(), kCopies);
        EXPECT_EQ(mirror.titles.size(), kCopies);
        EXPECT_EQ(mirror.shown().size(), kCopies);
        for (const qint32 id : mirror.copies.keys())
            serverIds.insert(id);
        for (const qint32 id : mirror.titles.keys())
            serverIds.insert(id);
    }
    EXPECT_EQ(serverIds.size(), 4 * kCopies);
}
