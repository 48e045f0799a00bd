#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <algorithm>

// Slows down repeated login failures, counted three ways. Thread-safe.
// - One address at one account: after the first two failures in a row each further one makes
//   the address wait, twice as long as the time before, up to a bound; while it waits its
//   attempts at that account are refused without being checked.
// - One account from every address: past more free failures the account waits in the same way
//   for every address, so that guesses spread over many addresses are slowed as well; the
//   owner's right password gets in once the current wait is over.
// - One address at every account: past more free failures the address's refusals are held
//   back longer. This never refuses a check, so a right password from that address (users
//   behind one NAT) goes through at once.
// A success clears its address's count at the account, and the account's count; of the
// address's own count it takes away the failures at that account only.
class LoginThrottle {
public:
    static constexpr int kFreeFailures = 2;
    static constexpr int kAccountFreeFailures = 10;
    static constexpr int kAddressFreeFailures = 10;
    static constexpr int kFirstDelayMs = 500;
    static constexpr int kMaxDelayMs = 30000;

    struct Wait {
        int ms = 0;
        // The account's own wait, which every address meets.
        bool account = false;
    };

    struct Failure {
        int failures = 0;         // of this address at this account, in a row
        int accountFailures = 0;  // at this account from every address
        int accountAddresses = 0; // the addresses those came from
        int addressFailures = 0;  // from this address at every account
        int waitMs = 0;           // before this address may try this account again
        int accountWaitMs = 0;    // before any address may try this account again
        int addressDelayMs = 0;   // how long the address's refusals are held back
        // How long the refusal is held back.
        int delayMs() const { return std::max({waitMs, accountWaitMs, addressDelayMs}); }
    };

    // Time left before `peer` may try `account` again; 0 when it may now.
    Wait waitMs(qint32 account, const QString& peer, qint64 nowMs) const;
    Failure recordFailure(qint32 account, const QString& peer, qint64 nowMs);
    void recordSuccess(qint32 account, const QString& peer);

    // The wait after this many failures in a row of one address at one account.
    static int delayAfter(int failures) { return delayAfter(failures, kFreeFailures); }
    static int delayAfter(int failures, int freeFailures);

private:
    struct Entry {
        int failures = 0;
        qint64 lastFailureMs = 0;
        qint64 blockedUntilMs = 0;
        // For an account: the addresses its failures came from, up to a bound.
        QSet<QString> addresses;
    };
    static Entry& counted(QHash<QString, Entry>& entries, const QString& key, qint64 nowMs);
    static void sweep(QHash<QString, Entry>& entries, qint64 nowMs);

    mutable QMutex m_mutex;
    QHash<QString, Entry> m_pairs;
    QHash<QString, Entry> m_accounts;
    QHash<QString, Entry> m_addresses;
};
