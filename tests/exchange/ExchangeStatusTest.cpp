#include "ExchangeFixture.h"
#include "exchange/CertificateChangeNotice.h"
#include "exchange/PinnedCertificates.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/WaitFor.h"

#include <QTcpServer>

using Pause = ExchangeStatus::Pause;

// What the ended workers tell the status the window shows: paused and why, and the time the
// server last answered.
class ExchangeStatusTest : public ExchangeFixture {
protected:
    void SetUp() override
    {
        ExchangeFixture::SetUp();
        forgetCertificateNotices();
    }
    void run(int kind)
    {
        dispatcher.raise(kind);
        ASSERT_TRUE(runNextWorker());
    }
    // An address where nothing listens.
    static QString nowhere()
    {
        QTcpServer closed;
        if (!closed.listen(QHostAddress::LocalHost))
            return {};
        const quint16 unused = closed.serverPort();
        closed.close();
        return u"127.0.0.1:%1"_qs.arg(unused);
    }
    ExchangeStatus& status() { return dispatcher.status(); }
};

TEST_F(ExchangeStatusTest, AnUnreachableServerPausesUntilItAnswersAgain)
{
    EXPECT_EQ(status().pause(), Pause::None);
    EXPECT_FALSE(status().lastSuccess().isValid());
    const QString reachable = ServerAddress();
    const QString unreachable = nowhere();
    setServerAddress(unreachable);
    QSignalSpy changed(&status(), &ExchangeStatus::changed);
    run(TMessagesDispatcher::kServerStatus);
    EXPECT_EQ(status().pause(), Pause::ServerUnreachable);
    EXPECT_EQ(status().unreachableAddress(), unreachable);
    EXPECT_FALSE(status().unreachableError().isEmpty());
    EXPECT_FALSE(status().lastSuccess().isValid());
    EXPECT_EQ(changed.size(), 1);

    setServerAddress(reachable);
    const QDateTime before = QDateTime::currentDateTime();
    run(TMessagesDispatcher::kServerStatus);
    EXPECT_EQ(status().pause(), Pause::None);
    EXPECT_TRUE(status().unreachableError().isEmpty());
    EXPECT_GE(status().lastSuccess(), before);
    EXPECT_LE(status().lastSuccess(), QDateTime::currentDateTime());

    // Down again: paused, the last answer's time kept.
    const QDateTime answered = status().lastSuccess();
    setServerAddress(unreachable);
    run(TMessagesDispatcher::kContactList);
    EXPECT_EQ(status().pause(), Pause::ServerUnreachable);
    EXPECT_EQ(status().lastSuccess(), answered);
}

TEST_F(ExchangeStatusTest, ARefusedLoginPausesUntilARequestInTheAccountsNameIsLetThrough)
{
    std::atomic<bool> refuse{true};
    answer = [&](const Message& m) {
        if (m.code == 3 && refuse)
            return Reply{kLoginRefusedResult, {}};
        return m.code == 3 ? Reply{1, TMM_GetContactList::encodeReply({})} : Reply{1, {}};
    };
    run(TMessagesDispatcher::kContactList);
    EXPECT_EQ(status().pause(), Pause::AccountRefused);
    // A refusal is an answer of the server, but not a success.
    EXPECT_FALSE(status().lastSuccess().isValid());

    // The status poll is the same for everyone: it says nothing of the account.
    run(TMessagesDispatcher::kServerStatus);
    EXPECT_EQ(status().pause(), Pause::AccountRefused);
    EXPECT_TRUE(status().lastSuccess().isValid());

    // An unreachable server hides the refusal, which shows again once it answers.
    const QString reachable = ServerAddress();
    setServerAddress(nowhere());
    run(TMessagesDispatcher::kServerStatus);
    EXPECT_EQ(status().pause(), Pause::ServerUnreachable);
    setServerAddress(reachable);
    run(TMessagesDispatcher::kServerStatus);
    EXPECT_EQ(status().pause(), Pause::AccountRefused);

    refuse = false;
    run(TMessagesDispatcher::kContactList);
    EXPECT_EQ(status().pause(), Pause::None);
    // Other results than the login's refusal come after the login was checked.
    answer = [](const Message& m) { return Reply{m.code == 3 ? 4 : 1, {}}; };
    run(TMessagesDispatcher::kContactList);
    EXPECT_EQ(status().pause(), Pause::None);
}

TEST_F(ExchangeStatusTest, ARefusedCertificatePausesUntilItIsAccepted)
{
    DeleteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::ServerTls);
    server.close();
    const TestCertificate& offered = TestCertificates::get(1);
    server.setTls(offered.certificate, offered.key);
    port = server.listen();
    const QString address = u"127.0.0.1:%1"_qs.arg(port);
    setServerAddress(address);
    PinnedCertificates::pin(address, TestCertificates::get(0).fingerprint);
    presenter.answerNext(mrNo);
    run(TMessagesDispatcher::kServerStatus);
    ASSERT_EQ(status().pause(), Pause::CertificateRefused);
    ASSERT_TRUE(status().refusedCertificate());
    EXPECT_EQ(status().refusedCertificate()->address, address);
    EXPECT_EQ(status().refusedCertificate()->pinned, TestCertificates::get(0).fingerprint);
    EXPECT_EQ(status().refusedCertificate()->offered, offered.fingerprint);
    // Declined: every later exchange meets the same refusal, and the pause stays.
    ASSERT_SOON(presenter.shown().size() == 1);
    run(TMessagesDispatcher::kContactList);
    EXPECT_EQ(status().pause(), Pause::CertificateRefused);
    EXPECT_TRUE(messages().isEmpty());

    PinnedCertificates::pin(address, offered.fingerprint);
    status().certificateAccepted();
    EXPECT_EQ(status().pause(), Pause::None);
    run(TMessagesDispatcher::kServerStatus);
    EXPECT_EQ(status().pause(), Pause::None);
    EXPECT_EQ(messages().size(), 1);
    EXPECT_TRUE(status().lastSuccess().isValid());
    EXPECT_EQ(presenter.shown().size(), 1);
}

TEST_F(ExchangeStatusTest, ACertificateTrustedInTheBoxPausesNothing)
{
    DeleteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::ServerTls);
    server.close();
    const TestCertificate& offered = TestCertificates::get(1);
    server.setTls(offered.certificate, offered.key);
    port = server.listen();
    const QString address = u"127.0.0.1:%1"_qs.arg(port);
    setServerAddress(address);
    PinnedCertificates::pin(address, TestCertificates::get(0).fingerprint);
    presenter.answerNext(mrYes);
    run(TMessagesDispatcher::kServerStatus);
    ASSERT_SOON(presenter.shown().size() == 1);
    EXPECT_SOON(status().pause() == Pause::None);
    EXPECT_EQ(PinnedCertificates::pinned(address), offered.fingerprint);
    run(TMessagesDispatcher::kServerStatus);
    EXPECT_EQ(status().pause(), Pause::None);
    EXPECT_EQ(messages().size(), 1);
}
