#pragma once

#include "ExchangeStatus.h"
#include "messaging/LoginBlock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ExchangeWorker;
class TSendOwmListThread;

// Decides when the program talks to the catalogue server: other parts raise a pending count
// for a kind of exchange, and each Tick starts one worker for a kind with work. Kinds take
// turns: the kind served longest ago goes first, the lowest kind among equals, so that a kind
// that always has work (friend changes the server keeps refusing) cannot starve the others.
class TMessagesDispatcher : public QObject {
    Q_OBJECT

public:
    enum Kind : int {
        kAddFriend = 1,
        kContactList = 2,
        kDeleteFriend = 3,
        kUploadOwnList = 4,
        kFriendFilms = 5,
        kServerStatus = 6,
    };
    static constexpr int kKinds = 10;

    explicit TMessagesDispatcher(QObject* parent = nullptr);
    // Stops a running worker first (shutdown()).
    ~TMessagesDispatcher() override;

    void Reset();
    // Pending count of kind k (1 to 10) plus `by`.
    void raise(int kind, int by = 1);
    // Pending count of kind k at least `count`: for work counted from rows that wait, so that
    // counting the same rows again adds nothing.
    void raiseTo(int kind, int count);
    void ClearUploads();
    // The periodic poll of the friends' lists: a round that asks every confirmed friend in turn.
    // Never raises: an error is logged.
    void pollFriendFilms();
    // Never raises: an error is logged.
    void Tick();
    // The program is closing: no worker starts any more, a running one is stopped where it
    // waits (for the server or for a catalogue step) and waited for; what it had not stored
    // stays pending in the catalogue for the next run. Returns within a few tens of
    // milliseconds. Called from within one of the worker's own steps (a notice box that is
    // open), it only asks the worker to stop; the destructor then waits for it.
    void shutdown();

    int pending(int kind) const;
    bool busy() const { return m_busy; }
    // What the scheduler is doing, in a line for a log or a failed test.
    QString stateText() const;
    bool resetSinceStart() const { return m_resetSinceStart; }
    int currentKind() const { return m_currentKind; }
    bool closing() const { return m_closing; }
    // Whether the exchanges are paused and why, as the ended workers found.
    ExchangeStatus& status() { return m_status; }
    // Lets the next Tick start an exchange that shows whether the server can be reached and the
    // account is accepted (after a certificate was accepted or an account stored).
    void resumeSoon();

    // Where the exchanges' log lines go (the main window's log), on the main thread.
    void setLogWriter(std::function<void(const QString&)> writer) { m_writeLog = std::move(writer); }
    // Never raises: a line that cannot be written goes to the debug output.
    void writeLog(const QString& text) noexcept;
    // A refused server certificate is logged once: `text` is written unless the same refusal
    // (the address's pin and the certificate offered) was logged last for that address; a
    // certificate that passes there lets the next refusal be logged.
    void logCertificateRefusal(const QString& address, const QString& refusal, const QString& text);
    void certificatePassed(const QString& address) { m_loggedRefusals.remove(address); }
    // Runs `body`; an error it raises is logged as "!! <name> error - <message>", once until
    // `body` has succeeded again, so that a timer's failure does not fill the log.
    void runLogged(const QString& name, const std::function<void()>& body) noexcept;
    // Opens a notice's web page.
    void setUrlOpener(std::function<void(const QUrl&)> opener) { m_openUrl = std::move(opener); }
    void openUrl(const QUrl& url);
    // Called when a contact-list fetch ends, unless a catalogue was opened meanwhile.
    void setContactListRefresher(std::function<void()> refresher) { m_refreshFriends = std::move(refresher); }
    // How long a worker waits for the server; 20 s unless a test shortens it.
    void setExchangeTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int exchangeTimeout() const { return m_timeoutMs; }

    // Kinds 1 to 5 act for the account; the status poll is the same for everyone.
    static bool needsAccount(int kind) { return kind >= kAddFriend && kind <= kFriendFilms; }

    // Marks a worker's step running on the main thread.
    class StepScope {
    public:
        explicit StepScope(TMessagesDispatcher& dispatcher)
            : m_dispatcher(dispatcher)
        {
            ++m_dispatcher.m_stepsRunning;
        }
        ~StepScope() { --m_dispatcher.m_stepsRunning; }
        StepScope(const StepScope&) = delete;
        StepScope& operator=(const StepScope&) = delete;

    private:
        TMessagesDispatcher& m_dispatcher;
    };

signals:
    // After the completion rules of a worker (or of a kind that had nothing to do) ran.
    void workerFinished(int kind);

private:
    struct Account {
        LoginBlock login;
        // False when the stored login is no number: nothing is sent in the account's name.
        bool valid = true;
    };

    void startNextWorker();
    void WorkerDone();
    void finishWorker();
    void noteOutcome(int kind, const ExchangeWorker& worker);
    int nextKind(bool accountValid) const;
    ExchangeWorker* makeWorker(int kind, const LoginBlock& login);
    // Collects the batches after the one `started` sends while that one is on its way, when
    // none collected ahead is left.
    void collectNextUpload(const TSendOwmListThread& started);
    // The batch collected ahead, if it is the one wanted now; otherwise drops those ahead.
    std::unique_ptr<TSendOwmListThread> takeNextUpload(qint32 after, const LoginBlock& login);
    // Marks sent the stored batches not marked yet; unless `all`, those left when the batch on
    // its way has come back wait for the next time.
    void markStoredUploads(bool all = true);
    Account readAccount();
    // Logs `text` unless it is what `source` logged last; forget() lets it be logged again.
    void logOnce(const QString& source, const QString& text);
    void forget(const QString& source) { m_lastLogged.remove(source); }

    std::array<int, kKinds> m_pending{};
    // When each kind was last started, in starts counted since the last Reset; 0: not yet.
    std::array<quint64, kKinds> m_lastServed{};
    quint64 m_starts = 0;
    // Every worker started, never reset: tells the current worker's end notice from a stale one.
    quint64 m_workersStarted = 0;
    bool m_busy = false;
    bool m_resetSinceStart = false;
    int m_currentKind = 0;
    bool m_closing = false;
    // A long upload is under way: every completion starts the next worker at once.
    bool m_uploadFollows = false;
    // A friend's part was stored: while more are pending, each completion starts the next
    // worker at once.
    bool m_friendFilmsFollow = false;
    // Where the next batch of that upload starts its collect. Any request for an upload from
    // outside makes the next collect start from the first row, so that rows changed behind
    // this point are found too.
    qint32 m_uploadScanAfter = 0;
    bool m_uploadFromStart = true;
    // The next batches of that upload, collected while the one before them was on its way:
    // the first goes out as soon as that one is stored, before that one is marked sent.
    std::deque<std::unique_ptr<TSendOwmListThread>> m_uploadsAhead;
    // Batches stored but not marked sent yet. Each mark commits, and a commit writes every
    // page it changed synchronously: a few batches marked together share their pages and
    // statements. Marked before any collect that could read them again and when the run ends.
    std::vector<std::unique_ptr<TSendOwmListThread>> m_storedUploads;
    // Counts the collects ahead, so that a batch's end that collected does not also mark.
    quint64 m_collectsAhead = 0;
    // The last reads of the stored variables, and the catalogue's serial of them then.
    quint64 m_readsSerial = 0;
    std::optional<int> m_useInternet;
    std::optional<Account> m_account;
    int m_stepsRunning = 0;
    int m_timeoutMs = 20000;
    QPointer<ExchangeWorker> m_worker;
    ExchangeStatus m_status;
    QHash<QString, QString> m_lastLogged;
    QHash<QString, QString> m_loggedRefusals;
    std::function<void(const QString&)> m_writeLog;
    std::function<void(const QUrl&)> m_openUrl;
    std::function<void()> m_refreshFriends;
};
