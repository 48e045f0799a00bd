#include "MainWindowFixture.h"
#include "app/ExchangeStatusSign.h"
#include "app/MainWindowLayout.h"
#include "app/TMainForm.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "exchange/CertificateChangeNotice.h"
#include "exchange/PinnedCertificates.h"
#include "messaging/MessagingServer.h"
#include "store/StoredVariables.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/WaitFor.h"
#include "ui/ServerAddressDialog.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>

#include <atomic>

// The main window's sign of paused exchanges and the server dialog's review of a refused
// certificate, against a TLS server on 127.0.0.1 and the window's own widgets.
class ExchangePauseTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        forgetCertificateNotices();
        serve(1);
        WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::server, address, rtString);
        server.setHandler(u"Main"_qs, [this](const Message&) {
            ++received;
            return Reply{1, {}};
        });
        form = std::make_unique<TMainForm>(dispatcher);
        ASSERT_TRUE(form->started());
        // The test starts each exchange itself, nothing but the status poll.
        form->timers().pause();
        dispatcher.Reset();
        form->show();
        SetVar(u"UseInternet"_qs, u"1"_qs);
        SetVar(u"login"_qs, u"4242"_qs);
        SetVar(u"password"_qs, u"secret"_qs);
    }
    void TearDown() override
    {
        form.reset();
        server.close();
        MainWindowFixture::TearDown();
    }
    void serve(int which, quint16 onPort = 0)
    {
        server.close();
        const TestCertificate& pair = TestCertificates::get(which);
        server.setTls(pair.certificate, pair.key);
        port = server.listen(QHostAddress(QHostAddress::LocalHost), onPort);
        address = u"127.0.0.1:%1"_qs.arg(port);
    }
    // The status poll, started as the window's timer starts it; waits for its end.
    void poll()
    {
        QSignalSpy finished(&dispatcher, &TMessagesDispatcher::workerFinished);
        dispatcher.raise(TMessagesDispatcher::kServerStatus);
        dispatcher.Tick();
        ASSERT_TRUE(dispatcher.busy());
        ASSERT_TRUE(finished.wait(10000));
    }
    ExchangeStatusSign* sign() const
    {
        return form->findChild<ExchangeStatusSign*>(u"ExchangeStatusSign"_qs);
    }
    static QString fingerprint(int which) { return TestCertificates::get(which).fingerprint; }
    QString lastExchange()
    {
        return formatTxt(TextId::TxtLastExchange,
                         QLocale().toString(dispatcher.status().lastSuccess(), QLocale::ShortFormat));
    }

    MessagingServer server;
    quint16 port = 0;
    QString address;
    std::atomic<int> received{0};
    std::unique_ptr<TMainForm> form;
};

TEST_F(ExchangePauseTest, NoToAChangedCertificateIsSignedAndTheServerDialogAcceptsIt)
{
    ASSERT_NE(sign(), nullptr);
    EXPECT_EQ(sign()->parentWidget(), form->layout().TBXStatusBar1);
    EXPECT_EQ(sign()->text(), QString());
    EXPECT_FALSE(sign()->isVisible());

    // The first certificate met is trusted; the server's owner then changes it.
    poll();
    EXPECT_EQ(received, 1);
    EXPECT_EQ(PinnedCertificates::pinned(address), fingerprint(1));
    const QString firstAnswer = lastExchange();
    serve(0, port);
    presenter.answerNext(mrNo);
    poll();
    ASSERT_SOON(presenter.shown().size() == 1);
    EXPECT_EQ(received, 1);
    EXPECT_EQ(sign()->text(), formatTxt(TextId::TxtExchangePausedCertificate, address) + u' ' + firstAnswer);
    EXPECT_TRUE(sign()->isVisible());
    EXPECT_TRUE(sign()->toolTip().contains(fingerprint(0)));
    // No box again: the sign stays.
    poll();
    EXPECT_EQ(presenter.shown().size(), 1);
    EXPECT_FALSE(sign()->text().isEmpty());

    // File > Catalogue Server... shows both and trusts the new one.
    bool looked = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return qobject_cast<ServerAddressDialog*>(QApplication::activeModalWidget()); }));
        auto* dialog = qobject_cast<ServerAddressDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog->address; }));
        EXPECT_EQ(dialog->textValue(), address);
        EXPECT_EQ(dialog->trusted->text(), fingerprint(1));
        EXPECT_TRUE(dialog->refused->isVisible());
        EXPECT_EQ(dialog->refused->text(), fingerprint(0));
        ASSERT_TRUE(dialog->acceptCertificate->isVisible());
        QTest::mouseClick(dialog->acceptCertificate, Qt::LeftButton);
        EXPECT_EQ(dialog->trusted->text(), fingerprint(0));
        EXPECT_FALSE(dialog->refused->isVisible());
        EXPECT_FALSE(dialog->acceptCertificate->isVisible());
        // Another address has its own pin, none here.
        dialog->address->setText(u"127.0.0.2:%1"_qs.arg(port));
        EXPECT_EQ(dialog->trusted->text(), Txt(TextId::TxtNoTrustedCertificate));
        dialog->address->setText(address);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog->address; }));
        looked = true;
        KeyboardInput::sendKey(Qt::Key_Return);
    });
    form->layout().FileServer->trigger();
    EXPECT_TRUE(looked);
    EXPECT_EQ(PinnedCertificates::pinned(address), fingerprint(0));
    EXPECT_EQ(sign()->text(), QString());
    EXPECT_FALSE(sign()->isVisible());

    // Exchanges resume: one is asked for at once.
    EXPECT_GT(dispatcher.pending(TMessagesDispatcher::kServerStatus), 0);
    QSignalSpy finished(&dispatcher, &TMessagesDispatcher::workerFinished);
    dispatcher.Tick();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(received, 2);
    EXPECT_EQ(sign()->text(), QString());
    EXPECT_EQ(presenter.shown().size(), 1);
}

TEST_F(ExchangePauseTest, ADownServerIsSignedWithTheLastAnswersTimeAndClearsWhenItAnswers)
{
    server.close();
    poll();
    EXPECT_EQ(sign()->text(), formatTxt(TextId::TxtExchangePausedUnreachable, address) + u' ' +
                                  Txt(TextId::TxtNoExchangeYet));
    EXPECT_FALSE(sign()->toolTip().isEmpty());
    EXPECT_TRUE(presenter.shown().isEmpty());

    serve(1, port);
    poll();
    EXPECT_EQ(received, 1);
    EXPECT_EQ(sign()->text(), QString());
    server.close();
    poll();
    EXPECT_EQ(sign()->text(),
              formatTxt(TextId::TxtExchangePausedUnreachable, address) + u' ' + lastExchange());
    EXPECT_TRUE(presenter.shown().isEmpty());
}
