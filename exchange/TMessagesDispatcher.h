#pragma once

#include "LoginBlock.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <array>
#include <functional>

class ExchangeWorker;

// Decides when the program talks to the catalogue server: other parts raise a pending count
// for a kind of exchange, and each Tick starts one worker for the lowest kind with work.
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
    ~TMessagesDispatcher() override;

    void Reset();
    // Pending count of kind k (1 to 10) plus `by`.
    void raise(int kind, int by = 1);
    void ClearUploads();
    void Tick();

    int pending(int kind) const;
    bool busy() const { return m_busy; }
    bool resetSinceStart() const { return m_resetSinceStart; }
    int currentKind() const { return m_currentKind; }
    bool closing() const { return m_closing; }

    // Where the exchanges' log lines go (the main window's log), on the main thread.
    void setLogWriter(std::function<void(const QString&)> writer) { m_writeLog = std::move(writer); }
    void writeLog(const QString& text);
    // Opens a notice's web page.
    void setUrlOpener(std::function<void(const QUrl&)> opener) { m_openUrl = std::move(opener); }
    void openUrl(const QUrl& url);
    // Called when a contact-list fetch ends, unless a catalogue was opened meanwhile.
    void setContactListRefresher(std::function<void()> refresher) { m_refreshFriends = std::move(refresher); }
    // How long a worker waits for the server; 20 s unless a test shortens it.
    void setExchangeTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int exchangeTimeout() const { return m_timeoutMs; }

signals:
    // After the completion rules of a worker (or of a kind that had nothing to do) ran.
    void workerFinished(int kind);

private:
    void WorkerDone();
    ExchangeWorker* makeWorker(int kind, const LoginBlock& login);
    LoginBlock loginBlock() const;

    std::array<int, kKinds> m_pending{};
    bool m_busy = false;
    bool m_resetSinceStart = false;
    int m_currentKind = 0;
    bool m_closing = false;
    int m_timeoutMs = 20000;
    QPointer<ExchangeWorker> m_worker;
    std::function<void(const QString&)> m_writeLog;
    std::function<void(const QUrl&)> m_openUrl;
    std::function<void()> m_refreshFriends;
};
