#include "ExchangeFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

// Runs the event loop until `done` holds or 10 s have passed.
template <typename F> bool waitUntil(F done)
{
    QDeadlineTimer deadline(10'000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

// A catalogue server that takes connections and never answers.
class ShutdownTest : public ExchangeFixture {
protected:
    void SetUp() override
    {
        ExchangeFixture::SetUp();
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        setServerAddress(u"127.0.0.1:%1"_qs.arg(silent.serverPort()));
        addFilm(u"Stalker"_qs);
        addFilm(u"Mirror"_qs);
    }
    int unsent() { return scalar(u"select count(*) from FILM_PROPERTIES where SEND_STATUS=0"_qs).toInt(); }

    QTcpServer silent;
};

TEST_F(ShutdownTest, ClosingStopsARunningExchangeAtOnceAndKeepsItsWorkPending)
{
    struct Case {
        const char* name;
        // Whether the worker has reached the server when the program closes; else it still
        // waits for its first catalogue step.
        bool connected;
        bool byDestructor;
    };
    const Case cases[] = {
        {"waiting for the reply, shutdown()", true, false},
        {"waiting for the reply, destructor", true, true},
        {"waiting for its collect step, shutdown()", false, false},
        {"waiting for its collect step, destructor", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = unsent();
        ASSERT_EQ(before, 2);
        auto closing = std::make_unique<TMessagesDispatcher>();
        QStringList closingLog;
        closing->setLogWriter([&](const QString& line) { closingLog << line; });
        // Longer than the bound below: only stopping the wait can meet it.
        closing->setExchangeTimeout(20'000);
        closing->raise(TMessagesDispatcher::kUploadOwnList);
        closing->Tick();
        ASSERT_TRUE(closing->busy());
        if (c.connected) {
            ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }));
            silent.nextPendingConnection(); // kept open, child of the server
        }
        QElapsedTimer clock;
        clock.start();
        if (c.byDestructor) {
            closing.reset();
        } else {
            closing->shutdown();
            EXPECT_FALSE(closing->busy());
        }
        EXPECT_LT(clock.elapsed(), 3000);
        // The step the worker gave up on never runs, and nothing else starts.
        QCoreApplication::processEvents();
        if (closing) {
            closing->raise(TMessagesDispatcher::kServerStatus);
            closing->Tick();
            EXPECT_FALSE(closing->busy());
        }
        EXPECT_EQ(unsent(), before);
        EXPECT_TRUE(closingLog.isEmpty()) << closingLog.join(u'\n').toStdString();
    }
}
