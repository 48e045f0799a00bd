#include "ExchangeTimers.h"

#include "FriendRequests.h"
#include "TestTimerIntervals.h"
#include "core/HandlerGuard.h"
#include "exchange/PendingFriendChecks.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueDatabase.h"

ExchangeTimers::ExchangeTimers(TMessagesDispatcher& dispatcher, QObject* parent)
    : QObject(parent)
    , m_dispatcher(dispatcher)
{
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(500);
    Timer3.setObjectName(QStringLiteral("Timer3"));
    Timer3.setInterval(4000);
    Timer4.setObjectName(QStringLiteral("Timer4"));
    Timer4.setInterval(60000);
    if (const auto test = testTimerIntervals()) {
        Timer3.setInterval(test->timer3Ms);
        Timer4.setInterval(test->timer4Ms);
    }
    connect(&Timer2, &QTimer::timeout, this, &ExchangeTimers::Timer2Timer);
    connect(&Timer3, &QTimer::timeout, this, &ExchangeTimers::Timer3Timer);
    connect(&Timer4, &QTimer::timeout, this, &ExchangeTimers::Timer4Timer);
}

void ExchangeTimers::start()
{
    // Recorded before the pause check, so a start asked for during a pause is not lost: resume()
    // sees the flag and starts the timers then.
    m_started = true;
    if (m_paused)
        return;
    Timer2.start();
    Timer3.start();
    Timer4.start();
}

void ExchangeTimers::pause()
{
    m_paused = true;
    Timer2.stop();
    Timer3.stop();
    Timer4.stop();
}

void ExchangeTimers::resume()
{
    m_paused = false;
    if (m_started)
        start();
}

bool ExchangeTimers::mayTouchCatalogue() const
{
    // The handlers are public and can be called without their timers, so stopping the timers alone
    // would not keep them off a detached catalogue.
    return !m_paused && catalogue().database.connected();
}

void ExchangeTimers::Timer2Timer()
{
    guarded([this] {
        if (mayTouchCatalogue())
            m_dispatcher.Tick();
    });
}

void ExchangeTimers::Timer3Timer()
{
    guarded([this] {
        if (!mayTouchCatalogue())
            return;
        CheckAdedAndNotSend(m_dispatcher);
        CheckDeltedAndNotSend(m_dispatcher);
        m_dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
        // Comes last because it may wait on a question to the user; the checks and the upload
        // request are done by then.
        m_dispatcher.runLogged(QStringLiteral("TMainForm.AskUserAddNewFriend"), AskUserAddNewFriend);
    });
}

void ExchangeTimers::Timer4Timer()
{
    guarded([this] {
        if (!mayTouchCatalogue())
            return;
        m_dispatcher.raise(TMessagesDispatcher::kContactList);
        m_dispatcher.pollFriendFilms();
        m_dispatcher.raise(TMessagesDispatcher::kServerStatus);
    });
}
