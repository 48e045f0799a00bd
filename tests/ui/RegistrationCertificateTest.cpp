#include "core/ReplaceableTexts.h"
#include "exchange/CertificateChangeNotice.h"
#include "exchange/PinnedCertificates.h"
#include "messaging/RegistrationRecords.h"
#include "messaging/Wire.h"
#include "tests/exchange/ExchangeFixture.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/WaitFor.h"
#include "ui/TRegistrationWizard.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

// The wizard's requests go the workers' way: over TLS, the server's certificate pinned.
class RegistrationCertificateTest : public ExchangeFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the steps below replace its server setup. The
        // server is closed before it gets the certificate pair, and the address is built after
        // listen(), which returns the port.
        ExchangeFixture::SetUp();
        // The stored TLS setting and the memory of notices already given are cleared, so an
        // earlier test cannot decide whether a box appears here.
        DeleteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::ServerTls);
        forgetCertificateNotices();
        server.close();
        const TestCertificate& pair = TestCertificates::get(1);
        server.setTls(pair.certificate, pair.key);
        port = server.listen();
        address = u"127.0.0.1:%1"_qs.arg(port);
        setServerAddress(address);
        wizard = std::make_unique<TRegistrationWizard>(dispatcher);
        wizard->show();
        wizard->activateWindow();
        // Simulated keys need a focused widget, so no test starts before there is one.
        ASSERT_SOON(QApplication::focusWidget() != nullptr);
    }
    void TearDown() override
    {
        // The wizard was built on the fixture's dispatcher, so it goes before the base is torn
        // down.
        wizard.reset();
        ExchangeFixture::TearDown();
    }
    void focus(QWidget* widget)
    {
        widget->setFocus();
        ASSERT_SOON(QApplication::focusWidget() == widget);
    }
    // A failed assertion leaves just this helper; the calling test runs on with the failure
    // recorded.
    void press(Qt::Key key) { ASSERT_TRUE(KeyboardInput::sendKey(key)); }
    static QString fingerprint(int which) { return TestCertificates::get(which).fingerprint; }

    // Page 4 filled in with the keyboard and sent; returns once the answer is in.
    void checkExistingAccount()
    {
        focus(wizard->RadioButton2);
        press(Qt::Key_Space);
        press(Qt::Key_Return);
        ASSERT_EQ(wizard->PageControl1->currentWidget(), wizard->TabSheet4);
        ASSERT_EQ(QApplication::focusWidget(), wizard->Edit6);
        KeyboardInput::type(u"777"_qs);
        focus(wizard->Edit5);
        KeyboardInput::type(u"secret"_qs);
        sendAgain();
    }
    void sendAgain()
    {
        ASSERT_TRUE(wizard->Button4->isEnabled());
        press(Qt::Key_Return);
        // The wait counts on the key press having started the exchange already, as it ends as soon
        // as waiting() is false.
        ASSERT_SOON(!wizard->waiting());
    }

    QString address;
    std::unique_ptr<TRegistrationWizard> wizard;
};

TEST_F(RegistrationCertificateTest, ChangedCertificateIsTheWizardsErrorAndCanBeAccepted)
{
    // Certificate 0 is pinned while the server presents certificate 1, so the first exchange meets
    // a mismatch.
    PinnedCertificates::pin(address, fingerprint(0));
    answer = [](const Message&) { return Reply{AccountCheckRequest::kAccepted, {}}; };
    presenter.answerNext(mrNo);
    checkExistingAccount();

    EXPECT_TRUE(messages().isEmpty());
    ASSERT_EQ(presenter.shown().size(), 1);
    const MessageRequest& box = presenter.shown()[0];
    EXPECT_EQ(box.text, defaultTxt(TextId::TxtWizardConnectionError) + u"\n\r"_qs +
                            expandLineBreaks(formatText(defaultTxt(TextId::TxtCertificateChanged),
                                                        {address, fingerprint(0), fingerprint(1)})));
    EXPECT_EQ(box.buttons, mbYes | mbNo);
    EXPECT_EQ(PinnedCertificates::pinned(address), fingerprint(0));
    // The login is still the one from before the wizard ran; 777 was typed but not stored.
    EXPECT_EQ(GetVar(u"login"_qs), u"4242"_qs);

    // Asked by the user, the wizard asks again each time; yes trusts the new certificate.
    presenter.answerNext(mrYes);
    sendAgain();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(presenter.shown().size(), 2);
    // Yes moves the pin to certificate 1 but sends no request in the same round: messages() is
    // still empty and the wizard stays open for another try.
    EXPECT_EQ(PinnedCertificates::pinned(address), fingerprint(1));
    EXPECT_TRUE(wizard->isVisible());

    // The pin now matches, so this third attempt shows no further box and is the first to reach
    // the server.
    sendAgain();
    ASSERT_SOON(!wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(GetVar(u"login"_qs), u"777"_qs);
    EXPECT_EQ(presenter.shown().size(), 2);

    // The background exchanges are not asked about what the user has just been asked.
    dispatcher.raise(TMessagesDispatcher::kServerStatus);
    ASSERT_TRUE(runNextWorker());
    EXPECT_EQ(messages().size(), 2);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
}

TEST_F(RegistrationCertificateTest, NewAccountOnANewServerPinsItsCertificate)
{
    WireWriter code;
    code.writeInt32(31337);
    // The lambda refers to the local writer, which is fine because the test waits for the reply
    // before it returns.
    answer = [&](const Message&) { return Reply{1, code.data()}; };
    focus(wizard->CheckBox1);
    press(Qt::Key_Space);
    press(Qt::Key_Return);
    ASSERT_EQ(wizard->PageControl1->currentWidget(), wizard->TabSheet2);
    focus(wizard->Edit2);
    KeyboardInput::type(u"secret"_qs);
    press(Qt::Key_Return);
    ASSERT_SOON(wizard->Edit4->isVisible());
    EXPECT_EQ(wizard->Edit4->text(), u"31337"_qs);
    EXPECT_EQ(PinnedCertificates::pinned(address), fingerprint(1));
    EXPECT_TRUE(presenter.shown().isEmpty());
}
