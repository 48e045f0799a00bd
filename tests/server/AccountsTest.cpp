#include "ServerFixture.h"
#include "ServerLogCapture.h"

#include "server/PasswordHashing.h"

#include <QSqlQuery>

namespace {
QString repeated(QChar c, int n)
{
    return QString(n, c);
}
} // namespace

class AccountsTest : public ServerFixture {
protected:
    // Everything an account row holds, to see that a call changed nothing.
    QStringList accountRows()
    {
        QStringList rows;
        QSqlQuery& q =
            db->exec(QStringLiteral("SELECT code, nickname, email, password_hash, revision FROM accounts"
                                    " ORDER BY code"));
        while (q.next())
            rows.append(QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                 q.value(3).toString(), q.value(4).toString()));
        return rows;
    }
};

TEST_F(AccountsTest, RegistrationGivesTheNextCodeAndKeepsOnlyAnArgon2idHash)
{
    const RegistrationResult first = store->registerAccount(
        QStringLiteral("Ёжик"), QStringLiteral("пароль-1"), QStringLiteral("e@x.org"), true);
    ASSERT_EQ(first.outcome, Outcome::Done);
    EXPECT_GT(first.code, 0);
    const qint32 second = registered(QStringLiteral("Bob"));
    EXPECT_EQ(second, first.code + 1);

    QSqlQuery& q = db->exec(QStringLiteral("SELECT nickname, email, wants_news, password_hash FROM accounts"
                                           " WHERE code = ?"),
                            {first.code});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Ёжик"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("e@x.org"));
    EXPECT_EQ(q.value(2).toInt(), 1);
    const QString hash = q.value(3).toString();
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$"))) << hash.toStdString();
    EXPECT_FALSE(hash.contains(QStringLiteral("пароль")));
}

TEST(PasswordHashing, DefaultCostIsInteractiveArgon2id)
{
    const QByteArray hash = hashPassword(QStringLiteral("secret"), PasswordHashCost::interactive());
    EXPECT_TRUE(hash.startsWith("$argon2id$v=19$m=65536,t=2,")) << hash.constData();
    EXPECT_TRUE(verifyPassword(hash, QStringLiteral("secret")));
    EXPECT_FALSE(verifyPassword(hash, QStringLiteral("secreT")));
    EXPECT_EQ(ServerStoreOptions().hashCost.opsLimit, PasswordHashCost::interactive().opsLimit);
}

TEST_F(AccountsTest, RefusalsGiveTheirReasonAndStoreNothing)
{
    registered(QStringLiteral("Alice"));
    const RefusalTexts texts = RefusalTexts::defaults();
    struct Case {
        QString nickname, password, email, reason;
    };
    const QList<Case> cases = {
        {QStringLiteral("Carol"), QStringLiteral("1234"), QString(), texts.passwordTooShort},
        {QStringLiteral("Carol"), repeated(u'p', 21), QString(), texts.passwordTooLong},
        {QStringLiteral("Carol"), QStringLiteral("1234") + QChar(0) + QStringLiteral("5678"), QString(),
         texts.passwordTooShort},
        {QString(), QStringLiteral("secret"), QString(), texts.nicknameEmpty},
        {QStringLiteral("   "), QStringLiteral("secret"), QString(), texts.nicknameEmpty},
        {repeated(u'n', 121), QStringLiteral("secret"), QString(), texts.nicknameTooLong},
        {QStringLiteral("Carol"), QStringLiteral("secret"), repeated(u'e', 81), texts.emailTooLong},
        {QStringLiteral("Alice"), QStringLiteral("secret"), QString(), texts.nicknameTaken},
        {QStringLiteral(" aLICE "), QStringLiteral("secret"), QString(), texts.nicknameTaken},
    };
    const QStringList before = accountRows();
    for (const Case& c : cases) {
        const RegistrationResult r = store->registerAccount(c.nickname, c.password, c.email, false);
        EXPECT_EQ(r.outcome, Outcome::Refused) << c.nickname.toStdString();
        EXPECT_EQ(r.reason, c.reason) << c.nickname.toStdString();
        EXPECT_EQ(r.code, 0);
    }
    EXPECT_EQ(accountRows(), before);
    EXPECT_FALSE(texts.nicknameTaken.isEmpty());

    // The limits themselves are allowed, and a refusal used up no code.
    const RegistrationResult edge =
        store->registerAccount(repeated(u'n', 120), repeated(u'p', 20), repeated(u'e', 80), false);
    ASSERT_EQ(edge.outcome, Outcome::Done) << edge.reason.toStdString();
    EXPECT_EQ(edge.code, 2);
    EXPECT_EQ(
        store->registerAccount(QStringLiteral("Dave"), QStringLiteral("12345"), QString(), false).outcome,
        Outcome::Done);
}

TEST_F(AccountsTest, WrongCodeOrPasswordFailsAndChangesNothing)
{
    const qint32 alice = registered(QStringLiteral("Alice"), QStringLiteral("right-one"));
    registered(QStringLiteral("Bob"), QStringLiteral("bobs-word"));
    const QStringList before = accountRows();
    struct Case {
        qint32 code;
        QString password;
        bool accepted;
    };
    const QList<Case> cases = {
        {alice, QStringLiteral("right-one"), true},        {alice, QStringLiteral("bobs-word"), false},
        {alice, QStringLiteral("right-on"), false},        {alice, QString(), false},
        {alice + 100, QStringLiteral("right-one"), false}, {0, QString(), false},
    };
    int peer = 0;
    for (const Case& c : cases) {
        // A peer of its own each, so the throttle stays out of the way.
        const LoginCheck check =
            store->authenticate(c.code, c.password, QStringLiteral("10.0.0.%1").arg(++peer));
        EXPECT_EQ(check.accepted(), c.accepted) << c.code << ' ' << c.password.toStdString();
    }
    EXPECT_EQ(accountRows(), before);
}

TEST_F(AccountsTest, OnlyTheFirstCheckPaysForArgon2id)
{
    const qint32 alice = registered(QStringLiteral("Alice"), QStringLiteral("right-one"));
    const QString peer = QStringLiteral("192.0.2.1");
    auto otherProcess = makeShared();
    ServerStore other(*db, *otherProcess);
    const quint64 start = passwordVerificationCount();
    // Another process has a key of its own and pays once.
    EXPECT_TRUE(other.authenticate(alice, QStringLiteral("right-one"), peer).accepted());
    EXPECT_EQ(passwordVerificationCount(), start + 1);
    EXPECT_TRUE(other.authenticate(alice, QStringLiteral("right-one"), peer).accepted());
    EXPECT_TRUE(
        other.authenticate(alice, QStringLiteral("right-one"), QStringLiteral("192.0.2.9")).accepted());
    EXPECT_EQ(passwordVerificationCount(), start + 1);

    // The process that registered the account has just hashed its password.
    EXPECT_TRUE(store->authenticate(alice, QStringLiteral("right-one"), peer).accepted());
    EXPECT_EQ(passwordVerificationCount(), start + 1);

    // A wrong password never matches what is kept, and is checked in full.
    EXPECT_FALSE(store->authenticate(alice, QStringLiteral("wrong-one"), peer).accepted());
    EXPECT_FALSE(other.authenticate(alice, QStringLiteral("wrong-one"), peer).accepted());
    EXPECT_EQ(passwordVerificationCount(), start + 3);
}

TEST_F(AccountsTest, AChangedAccountDropsWhatWasVerifiedInEveryProcess)
{
    const qint32 alice = registered(QStringLiteral("Alice"), QStringLiteral("old-word"));
    const QString peer = QStringLiteral("192.0.2.1");
    auto otherProcess = makeShared();
    ServerStore other(*db, *otherProcess);
    ASSERT_TRUE(store->authenticate(alice, QStringLiteral("old-word"), peer).accepted());
    ASSERT_TRUE(other.authenticate(alice, QStringLiteral("old-word"), peer).accepted());

    ASSERT_TRUE(store->changePassword(alice, QStringLiteral("new-word")));
    const quint64 start = passwordVerificationCount();
    EXPECT_FALSE(
        store->authenticate(alice, QStringLiteral("old-word"), QStringLiteral("192.0.2.2")).accepted());
    EXPECT_FALSE(
        other.authenticate(alice, QStringLiteral("old-word"), QStringLiteral("192.0.2.3")).accepted());
    EXPECT_EQ(passwordVerificationCount(), start + 2);
    EXPECT_TRUE(other.authenticate(alice, QStringLiteral("new-word"), peer).accepted());
    EXPECT_FALSE(store->changePassword(alice + 50, QStringLiteral("new-word")));
    EXPECT_FALSE(store->changePassword(alice, QStringLiteral("1234")));
}

TEST_F(AccountsTest, RepeatedFailuresFromOnePeerAreSlowedWithinABound)
{
    const qint32 alice = registered(QStringLiteral("Alice"), QStringLiteral("right-one"));
    const QString attacker = QStringLiteral("203.0.113.7");
    const QString wrong = QStringLiteral("guess");
    // The first failures are free: a typing slip costs nothing.
    EXPECT_EQ(store->authenticate(alice, wrong, attacker).retryAfterMs, 0);
    EXPECT_EQ(store->authenticate(alice, wrong, attacker).retryAfterMs, 0);
    const LoginCheck third = store->authenticate(alice, wrong, attacker);
    EXPECT_EQ(third.result, LoginCheck::Result::Rejected);
    EXPECT_EQ(third.retryAfterMs, LoginThrottle::kFirstDelayMs);

    // While it waits, even the right password is turned away unchecked...
    const quint64 before = passwordVerificationCount();
    const LoginCheck early = store->authenticate(alice, QStringLiteral("right-one"), attacker);
    EXPECT_EQ(early.result, LoginCheck::Result::Throttled);
    EXPECT_GT(early.retryAfterMs, 0);
    EXPECT_EQ(passwordVerificationCount(), before);
    // ...while another address is not held up.
    EXPECT_TRUE(
        store->authenticate(alice, QStringLiteral("right-one"), QStringLiteral("198.51.100.1")).accepted());

    nowMs += third.retryAfterMs;
    const LoginCheck fourth = store->authenticate(alice, wrong, attacker);
    EXPECT_EQ(fourth.retryAfterMs, 2 * LoginThrottle::kFirstDelayMs);
    int delay = fourth.retryAfterMs;
    for (int i = 0; i < 20; ++i) {
        nowMs += delay;
        delay = store->authenticate(alice, wrong, attacker).retryAfterMs;
        EXPECT_LE(delay, LoginThrottle::kMaxDelayMs);
    }
    EXPECT_EQ(delay, LoginThrottle::kMaxDelayMs);

    // Once it may try again, the right password gets in and the count starts over.
    nowMs += delay;
    EXPECT_TRUE(store->authenticate(alice, QStringLiteral("right-one"), attacker).accepted());
    EXPECT_EQ(store->authenticate(alice, wrong, attacker).retryAfterMs, 0);
}

namespace {
qsizetype linesWith(const QStringList& lines, const QString& part)
{
    return std::count_if(lines.begin(), lines.end(),
                         [&](const QString& line) { return line.contains(part); });
}
} // namespace

TEST_F(AccountsTest, FailuresAtOtherAccountsNeverHoldUpARightPasswordFromTheSameAddress)
{
    const qint32 alice = registered(QStringLiteral("Alice"), QStringLiteral("right-one"));
    const qint32 bob = registered(QStringLiteral("Bob"), QStringLiteral("bobs-word"));
    const QString nat = QStringLiteral("203.0.113.50");
    ServerLogCapture log;
    // Guesses at Bob's account and at codes of no account, all from one address.
    LoginCheck last;
    for (int i = 0; i < 2000; ++i)
        last = store->authenticate(i % 2 == 0 ? bob : 5000 + i, QStringLiteral("guess"), nat);
    // The guesser's refusals are held back as long as any...
    EXPECT_EQ(last.result, LoginCheck::Result::Rejected);
    EXPECT_EQ(last.retryAfterMs, LoginThrottle::kMaxDelayMs);
    // ...while Alice, behind the same address, is checked and let in without a delay.
    const LoginCheck right = store->authenticate(alice, QStringLiteral("right-one"), nat);
    EXPECT_EQ(right.result, LoginCheck::Result::Accepted);
    EXPECT_EQ(right.retryAfterMs, 0);
    // Her getting in clears nothing of the guesser's count at other accounts.
    EXPECT_EQ(store->authenticate(4, QStringLiteral("guess"), nat).retryAfterMs, LoginThrottle::kMaxDelayMs);

    // One line a minute tells of the address, instead of one per guess.
    const QString ofAddress = QStringLiteral("login failures from %1").arg(nat);
    EXPECT_EQ(linesWith(log.captured(), ofAddress), 1) << log.captured().join(u'\n').toStdString();
    EXPECT_LT(log.captured().size(), 20) << log.captured().join(u'\n').toStdString();
    nowMs += 60'000;
    store->authenticate(5, QStringLiteral("guess"), nat);
    const QStringList lines = log.captured();
    ASSERT_EQ(linesWith(lines, ofAddress), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        return line.contains(ofAddress) && line.contains(QStringLiteral("more like it since the last line"));
    })) << lines.join(u'\n').toStdString();
}

TEST_F(AccountsTest, AnAccountGuessedFromManyAddressesIsSlowedForEveryAddress)
{
    const qint32 alice = registered(QStringLiteral("Alice"), QStringLiteral("right-one"));
    ServerLogCapture log;
    const quint64 before = passwordVerificationCount();
    int throttled = 0;
    // Two guesses from each of 100 addresses: none of them alone is ever slowed.
    for (int address = 1; address <= 100; ++address)
        for (int guess = 0; guess < 2; ++guess) {
            const LoginCheck check = store->authenticate(alice, QStringLiteral("guess-%1").arg(guess),
                                                         QStringLiteral("10.1.0.%1").arg(address));
            EXPECT_FALSE(check.accepted());
            if (check.result == LoginCheck::Result::Throttled)
                ++throttled;
        }
    // Past the account's free failures every address waits, unchecked.
    EXPECT_EQ(passwordVerificationCount() - before, quint64(LoginThrottle::kAccountFreeFailures + 1));
    EXPECT_EQ(throttled, 200 - LoginThrottle::kAccountFreeFailures - 1);

    // The owner, from an address of her own, meets the account's current wait...
    const QString home = QStringLiteral("198.51.100.7");
    const LoginCheck early = store->authenticate(alice, QStringLiteral("right-one"), home);
    EXPECT_EQ(early.result, LoginCheck::Result::Throttled);
    EXPECT_EQ(early.retryAfterMs, LoginThrottle::kFirstDelayMs);
    // ...and gets in once it is over.
    nowMs += early.retryAfterMs;
    EXPECT_TRUE(store->authenticate(alice, QStringLiteral("right-one"), home).accepted());
    // Another account is not slowed by Alice's.
    const qint32 bob = registered(QStringLiteral("Bob"), QStringLiteral("bobs-word"));
    EXPECT_TRUE(store->authenticate(bob, QStringLiteral("bobs-word"), QStringLiteral("10.1.0.1")).accepted());

    const QString ofAccount = QStringLiteral("login failures at account %1").arg(alice);
    const QString unchecked = QStringLiteral("login of code %1 from").arg(alice);
    const QStringList lines = log.captured();
    EXPECT_EQ(linesWith(lines, ofAccount), 1) << lines.join(u'\n').toStdString();
    EXPECT_EQ(linesWith(lines, unchecked), 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(linesWith(lines, QStringLiteral("11 from 6 address(es)")), 1)
        << lines.join(u'\n').toStdString();
}
