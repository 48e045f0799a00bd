#include "core/ReplaceableTexts.h"
#include "lang/Language.h"
#include "lang/LanguageFile.h"
#include "messaging/RegistrationRecords.h"
#include "messaging/Wire.h"
#include "store/MovedAccount.h"
#include "store/StoredVariables.h"
#include "tests/exchange/ExchangeFixture.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/WaitFor.h"
#include "ui/MessageBoxPresenter.h"
#include "ui/TRegistrationWizard.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTimer>

#include <condition_variable>

namespace {

// Builds the four-byte reply body that carries an account number, using the same writer as the
// rest of the protocol.
QByteArray int32Bytes(qint32 value)
{
    WireWriter out;
    out.writeInt32(value);
    return out.data();
}

} // namespace

// Gives each test a visible, focused wizard and helpers to walk its pages. A reply blocks only if
// its handler calls waitWhileHeld() after holdAnswers(); the other tests get their replies at
// once.
class RegistrationWizardTest : public ExchangeFixture {
protected:
    void SetUp() override
    {
        ExchangeFixture::SetUp();
        wizard = std::make_unique<TRegistrationWizard>(dispatcher);
        wizard->show();
        wizard->activateWindow();
        ASSERT_SOON(QApplication::focusWidget() != nullptr);
    }
    void TearDown() override
    {
        // Releasing comes first: a test that stopped early while holding would otherwise leave the
        // reply handler blocked during the teardown.
        release();
        wizard.reset();
        ExchangeFixture::TearDown();
    }
    QWidget* page() const { return wizard->PageControl1->currentWidget(); }
    void focus(QWidget* widget)
    {
        widget->setFocus();
        // Keys sent right after setFocus() could still go to the old widget, hence the wait.
        ASSERT_SOON(QApplication::focusWidget() == widget);
    }
    void press(Qt::Key key) { ASSERT_TRUE(KeyboardInput::sendKey(key)); }
    bool closed() const { return !wizard->isVisible(); }

    // The server holds its answer until release().
    void holdAnswers()
    {
        std::lock_guard lock(holdMutex);
        holding = true;
    }
    void release()
    {
        {
            // The inner block drops the lock before the notification, so a woken handler can take
            // the mutex straight away.
            std::lock_guard lock(holdMutex);
            holding = false;
        }
        held.notify_all();
    }
    void waitWhileHeld()
    {
        std::unique_lock lock(holdMutex);
        // The predicate is tested before sleeping and after each wake-up. A handler that arrives
        // after release() therefore does not block, and a spurious wake-up does not let it through
        // early.
        held.wait(lock, [this] { return !holding; });
    }

    // Page 1 to page 2 with the keyboard: the terms accepted, next pressed.
    void toAccountData()
    {
        EXPECT_FALSE(wizard->Button4->isEnabled());
        focus(wizard->CheckBox1);
        press(Qt::Key_Space);
        EXPECT_TRUE(wizard->CheckBox1->isChecked());
        EXPECT_TRUE(wizard->Button4->isEnabled());
        press(Qt::Key_Return);
        ASSERT_EQ(page(), wizard->TabSheet2);
        EXPECT_EQ(wizard->Button4->text(), defaultTxt(TextId::TxtWizardRegistration));
    }
    // Goes from page 1 to the page for an existing account. Unlike the way to a new account,
    // choosing this option enables the button without the terms being ticked.
    void toExistingAccount()
    {
        focus(wizard->RadioButton2);
        press(Qt::Key_Space);
        EXPECT_TRUE(wizard->RadioButton2->isChecked());
        EXPECT_TRUE(wizard->Button4->isEnabled());
        press(Qt::Key_Return);
        ASSERT_EQ(page(), wizard->TabSheet4);
        // The user learns that an account serves the one catalogue it was made with.
        auto* note = wizard->TabSheet4->findChild<QLabel*>(u"OneCatalogueNote"_qs);
        ASSERT_TRUE(note);
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), Txt(TextId::TxtWizardOneCatalogue));
    }

    std::unique_ptr<TRegistrationWizard> wizard;
    std::mutex holdMutex;
    std::condition_variable held;
    // Guarded by holdMutex, since the test changes it while the reply handler reads it.
    bool holding = false;
};

TEST_F(RegistrationWizardTest, TheTermsOfUseComeInTheLanguageInUse)
{
    const QString builtIn = wizard->Memo1->toPlainText();
    ASSERT_TRUE(builtIn.startsWith(u"Условия использования сервиса\n\n"_qs)) << builtIn.toStdString();
    const QRegularExpression cyrillic(u"\\p{Cyrillic}"_qs);
    for (const char* name : {"English.ini", "Russian.ini"}) {
        SCOPED_TRACE(name);
        const LanguageFile file =
            LanguageFile::read(QStringLiteral(REELBOOK_LANGUAGES_DIR "/") + QLatin1String(name));
        ASSERT_TRUE(file.readable());
        setCurrentLanguage(0, Language(file));
        TRegistrationWizard shown(dispatcher);
        const QString terms = shown.Memo1->toPlainText();
        if (QLatin1String(name) == u"Russian.ini") {
            EXPECT_EQ(terms, builtIn);
        } else {
            EXPECT_TRUE(terms.startsWith(u"Terms of use of the service\n\nThe server keeps"_qs))
                << terms.toStdString();
            EXPECT_FALSE(terms.contains(cyrillic)) << terms.toStdString();
            EXPECT_FALSE(terms.contains(u'#') || terms.contains(u'\r')) << terms.toStdString();
        }
    }
    resetCurrentLanguage();
}

TEST_F(RegistrationWizardTest, NewAccountIsStoredAndCopied)
{
    answer = [](const Message&) { return Reply{1, int32Bytes(31337)}; };
    toAccountData();
    ASSERT_EQ(QApplication::focusWidget(), wizard->Edit1);
    KeyboardInput::type(u"Кинолюб"_qs);
    focus(wizard->Edit2);
    KeyboardInput::type(u"abcd"_qs);
    // Four characters are too short for a password and the fifth enables the button. Backspace
    // takes it away again, so the rule follows each change and not just the first time it is met.
    // The text ends as "abcdf".
    EXPECT_FALSE(wizard->Button4->isEnabled());
    KeyboardInput::type(u"e"_qs);
    EXPECT_TRUE(wizard->Button4->isEnabled());
    press(Qt::Key_Backspace);
    EXPECT_FALSE(wizard->Button4->isEnabled());
    KeyboardInput::type(u"f"_qs);
    press(Qt::Key_Return);
    ASSERT_EQ(page(), wizard->TabSheet3);
    // The last page appears as soon as the request is sent, without the buttons for going on or
    // back. The field with the number becomes visible later, when the reply is in, so the test
    // waits for it before it reads any result.
    EXPECT_FALSE(wizard->Button4->isVisible());
    EXPECT_FALSE(wizard->Button5->isVisible());
    EXPECT_EQ(wizard->Button6->text(), defaultTxt(TextId::TxtWizardDone));
    ASSERT_SOON(wizard->Edit4->isVisible());

    EXPECT_EQ(wizard->Edit4->text(), u"31337"_qs);
    EXPECT_EQ(GetVar(u"login"_qs), u"31337"_qs);
    EXPECT_EQ(GetVar(u"password"_qs), u"abcdf"_qs);
    EXPECT_EQ(GetVar(u"NickName"_qs), u"Кинолюб"_qs);
    EXPECT_EQ(GetVar(u"UseInternet"_qs), u"1"_qs);
    EXPECT_TRUE(presenter.shown().isEmpty());

    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].code, 1);
    EXPECT_TRUE(messages()[0].replyData);
    // The expected request is encoded from the typed values and compared byte for byte with what
    // the server received.
    TRegistrationRequest expected;
    expected.nickname = u"Кинолюб"_qs;
    expected.password = u"abcdf"_qs;
    EXPECT_EQ(messages()[0].data, expected.encode());

    // The keyboard goes on at the copy button.
    QGuiApplication::clipboard()->clear();
    // The clipboard has just been emptied, so the number found in it below must come from pressing
    // this button.
    ASSERT_SOON(QApplication::focusWidget() == wizard->BitBtn1);
    press(Qt::Key_Space);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"31337"_qs);

    // The account is made: Escape closes with the OK result too.
    focus(wizard->Button6);
    press(Qt::Key_Escape);
    ASSERT_SOON(closed());
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
}

TEST_F(RegistrationWizardTest, RefusalShowsTheServersTextAndStoresNothing)
{
    // The first 12 of the 13 characters leave "<b>Занято</b", text that looks like markup with its
    // last tag cut off. It has to come back unchanged, which shows that the wizard neither
    // interprets nor strips it.
    const QString reason = u"<b>Занято</b>"_qs.left(12);
    ASSERT_EQ(reason.size(), 12);
    answer = [&](const Message&) {
        QByteArray text = reason.toUtf8();
        // The server ends its text with a zero byte. Here 12 characters become 18 bytes in UTF-8,
        // 19 with the terminator, and the box must show the 12 characters without it.
        text.append('\0');
        return Reply{2, text};
    };
    toAccountData();
    focus(wizard->Edit2);
    KeyboardInput::type(u"secret"_qs);
    press(Qt::Key_Return);
    ASSERT_SOON(closed());
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text, reason);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Custom);
    EXPECT_EQ(GetVar(u"login"_qs), u"4242"_qs);
    EXPECT_TRUE(GetVar(u"NickName"_qs).isEmpty());
}

TEST_F(RegistrationWizardTest, CodeOfZeroOrLessIsRefusedAndStoresNothing)
{
    for (const qint32 code : {0, -5}) {
        SCOPED_TRACE(code);
        presenter.clear();
        log.clear();
        wizard = std::make_unique<TRegistrationWizard>(dispatcher);
        wizard->show();
        wizard->activateWindow();
        answer = [code](const Message&) { return Reply{1, int32Bytes(code)}; };
        toAccountData();
        focus(wizard->Edit2);
        KeyboardInput::type(u"secret"_qs);
        press(Qt::Key_Return);
        ASSERT_SOON(closed());
        EXPECT_EQ(wizard->result(), QDialog::Rejected);
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown()[0].text, defaultTxt(TextId::TxtWizardConnectionError));
        EXPECT_EQ(GetVar(u"login"_qs), u"4242"_qs);
        EXPECT_TRUE(GetVar(u"NickName"_qs).isEmpty());
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].contains(u"unique code %1"_qs.arg(code))) << log[0].toStdString();
    }
}

TEST_F(RegistrationWizardTest, OtherResultsAndFailedConnections)
{
    // Each case must end in the connection error and a rejected wizard. Just the failed connection
    // adds a reason to that text; an unknown result or a malformed reply gets the plain sentence.
    struct Case {
        const char* name;
        bool connect;
        qint32 result;
        bool withMessage;
    };
    const Case cases[] = {
        {"result 3", true, 3, false}, {"short code", true, 1, false}, {"no server", false, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes from the case before are dropped, so that exactly one box can be expected in each
        // round.
        presenter.clear();
        // The wizard of the previous round has closed itself, so every case starts with a new one
        // on page 1.
        wizard = std::make_unique<TRegistrationWizard>(dispatcher);
        wizard->show();
        wizard->activateWindow();
        // Two bytes are fewer than the four of an account number. With result 1 the server reports
        // success, yet the wizard has to treat the reply as a failure because no number can be
        // read from it.
        answer = [&](const Message&) { return Reply{c.result, QByteArray(2, '\1')}; };
        QTcpServer closedPort;
        if (!c.connect) {
            // Listening briefly and closing again yields a port number on which nothing answers
            // any more, so the connection fails.
            ASSERT_TRUE(closedPort.listen(QHostAddress::LocalHost));
            const quint16 unused = closedPort.serverPort();
            closedPort.close();
            setServerAddress(u"127.0.0.1:%1"_qs.arg(unused));
        }
        toAccountData();
        focus(wizard->Edit2);
        KeyboardInput::type(u"secret"_qs);
        press(Qt::Key_Return);
        ASSERT_SOON(closed());
        EXPECT_EQ(wizard->result(), QDialog::Rejected);
        ASSERT_EQ(presenter.shown().size(), 1);
        const QString text = presenter.shown()[0].text;
        const QString plain = defaultTxt(TextId::TxtWizardConnectionError);
        if (c.withMessage) {
            EXPECT_TRUE(text.startsWith(plain + u"\n\r"_qs)) << text.toStdString();
            // The two extra characters are the line break, so a greater length proves that a
            // reason follows it.
            EXPECT_GT(text.size(), plain.size() + 2);
        } else {
            EXPECT_EQ(text, plain);
        }
        EXPECT_EQ(GetVar(u"login"_qs), u"4242"_qs);
        // Puts the working server's address back, so the order of the cases does not matter.
        setServerAddress(u"127.0.0.1:%1"_qs.arg(port));
    }
}

// An existing account typed while the server cannot be reached: the wizard offers to store it
// unchecked; the first exchange in its name checks it, and a refusal pauses the exchanges.
TEST_F(RegistrationWizardTest, ExistingAccountIsStoredUncheckedWhileTheServerCannotBeReached)
{
    SetVar(u"UseInternet"_qs, u"0"_qs);
    QTcpServer closedPort;
    ASSERT_TRUE(closedPort.listen(QHostAddress::LocalHost));
    const quint16 unused = closedPort.serverPort();
    closedPort.close();
    setServerAddress(u"127.0.0.1:%1"_qs.arg(unused));
    toExistingAccount();
    KeyboardInput::type(u"31"_qs);
    focus(wizard->Edit5);
    KeyboardInput::type(u"passw"_qs);

    // Declined: nothing stored, the page stays for another try.
    presenter.answerNext(mrNo);
    press(Qt::Key_Return);
    ASSERT_SOON(presenter.shown().size() == 1);
    const MessageRequest box = presenter.shown()[0];
    const QString lead = Txt(TextId::TxtWizardStoreUnchecked).section(u"%s"_qs, 0, 0);
    EXPECT_TRUE(box.text.startsWith(expandLineBreaks(lead))) << box.text.toStdString();
    EXPECT_GT(box.text.size(), expandLineBreaks(Txt(TextId::TxtWizardStoreUnchecked)).size() - 2);
    EXPECT_EQ(box.type, DialogType::Confirmation);
    EXPECT_EQ(box.buttons, mbYes | mbNo);
    ASSERT_SOON(!wizard->waiting());
    EXPECT_FALSE(closed());
    EXPECT_EQ(page(), wizard->TabSheet4);
    EXPECT_EQ(GetVar(u"login"_qs), u"4242"_qs);
    EXPECT_EQ(GetVar(u"UseInternet"_qs), u"0"_qs);

    dispatcher.Reset();
    presenter.answerNext(mrYes);
    ASSERT_SOON(wizard->Button4->isEnabled());
    QTest::mouseClick(wizard->Button4, Qt::LeftButton);
    ASSERT_SOON(closed());
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(presenter.shown().size(), 2);
    EXPECT_EQ(GetVar(u"login"_qs), u"31"_qs);
    EXPECT_EQ(GetVar(u"password"_qs), u"passw"_qs);
    EXPECT_EQ(GetVar(u"UseInternet"_qs), u"1"_qs);
    EXPECT_TRUE(messages().isEmpty());

    // The server is back and does not know the account: the contact-list fetch asked for at
    // once says so in the status.
    setServerAddress(u"127.0.0.1:%1"_qs.arg(port));
    answer = [](const Message& m) { return Reply{m.code == 3 ? kLoginRefusedResult : 1, {}}; };
    EXPECT_GT(dispatcher.pending(TMessagesDispatcher::kContactList), 0);
    ASSERT_TRUE(runNextWorker());
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].code, 3);
    LoginBlock login;
    login.uniqueCode = 31;
    login.password = u"passw"_qs;
    EXPECT_TRUE(messages()[0].data.startsWith(login.encode()));
    EXPECT_EQ(dispatcher.status().pause(), ExchangeStatus::Pause::AccountRefused);
    EXPECT_EQ(presenter.shown().size(), 2);
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    // Counts paint events on whichever widget it is installed on as an event filter.
    std::atomic<int> paints{0};
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the watched widget still paints as usual.
        return false;
    }
};

TEST_F(RegistrationWizardTest, PageKeepsPaintingAndCannotBeClosedWhileItWaits)
{
    // The exchange must not run into its timeout while the reply is deliberately held back.
    dispatcher.setExchangeTimeout(60000);
    holdAnswers();
    // Set by the reply handler and polled by the test. Once it is true, the request is known to
    // have reached the server and the wizard is truly waiting for its reply.
    std::atomic<bool> arrived{false};
    answer = [&](const Message&) {
        arrived = true;
        waitWhileHeld();
        return Reply{1, int32Bytes(77)};
    };
    toAccountData();
    focus(wizard->Edit2);
    KeyboardInput::type(u"secret"_qs);
    press(Qt::Key_Return);
    ASSERT_SOON(arrived);
    ASSERT_TRUE(wizard->waiting());
    EXPECT_TRUE(wizard->Busy->isVisible());
    EXPECT_FALSE(wizard->Button6->isEnabled());

    PaintCounter counter;
    wizard->Busy->installEventFilter(&counter);
    // A single paint could be left over from the widget's first appearance; several show that the
    // event loop keeps running while the exchange is under way.
    EXPECT_SOON(counter.paints >= 3);
    wizard->Busy->removeEventFilter(&counter);

    // Escape, the close button and the done button do nothing meanwhile.
    focus(wizard.get());
    press(Qt::Key_Escape);
    press(Qt::Key_Return);
    wizard->close();
    wizard->Button6->click();
    // A close that was merely queued gets its chance to happen here; without this the next check
    // could pass too early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(closed());
    EXPECT_TRUE(wizard->waiting());

    // The held handler now returns 77, and the same wizard goes on to a normal end: the number is
    // stored and the done button works again.
    release();
    ASSERT_SOON(wizard->Edit4->isVisible());
    EXPECT_FALSE(wizard->waiting());
    EXPECT_EQ(GetVar(u"login"_qs), u"77"_qs);
    EXPECT_TRUE(wizard->Button6->isEnabled());
    wizard->Button6->click();
    ASSERT_SOON(closed());
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
}

TEST_F(RegistrationWizardTest, PageOneRules)
{
    EXPECT_FALSE(wizard->Button5->isVisible());
    toExistingAccount();
    press(Qt::Key_Escape); // nothing is stored on cancel from page 4 either
    ASSERT_SOON(closed());
    EXPECT_EQ(wizard->result(), QDialog::Rejected);

    wizard = std::make_unique<TRegistrationWizard>(dispatcher);
    wizard->show();
    wizard->activateWindow();
    focus(wizard->RadioButton2);
    press(Qt::Key_Space);
    focus(wizard->CheckBox1);
    press(Qt::Key_Space); // checked
    press(Qt::Key_Space); // unchecked again
    // The existing account had been chosen before the terms were ticked and unticked, yet the
    // button is now disabled. Touching the terms box thus gives up that choice, and it has to be
    // made again to enable the button.
    EXPECT_FALSE(wizard->Button4->isEnabled());
    wizard->RadioButton2->click();
    EXPECT_TRUE(wizard->Button4->isEnabled());
    focus(wizard->RadioButton1);
    // Back on the option for a new account, the terms count again, and they are not accepted.
    press(Qt::Key_Space);
    EXPECT_TRUE(wizard->RadioButton1->isChecked());
    EXPECT_FALSE(wizard->Button4->isEnabled());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(presenter.shown().isEmpty());
}

TEST_F(RegistrationWizardTest, ExistingAccountIsCheckedThenStoredAsDecimal)
{
    // The handler reads this for each request, so the test can turn a refusal into an acceptance
    // between two attempts without replacing the handler.
    std::atomic<int> result{0};
    answer = [&](const Message&) { return Reply{result.load(), {}}; };
    toExistingAccount();
    ASSERT_EQ(QApplication::focusWidget(), wizard->Edit6);
    EXPECT_EQ(wizard->Button4->text(), defaultTxt(TextId::TxtWizardRegistration));
    EXPECT_TRUE(wizard->Button5->isVisible());

    // The field refuses the letter "a" and keeps "12". When both digits are deleted it falls back
    // to "0" instead of staying empty.
    KeyboardInput::type(u"12a"_qs);
    EXPECT_EQ(wizard->Edit6->text(), u"12"_qs);
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_EQ(wizard->Edit6->text(), u"0"_qs);
    // The "0" is selected so that the typed text replaces it. The field accepts a number in
    // hexadecimal with a leading dollar sign: $1F is 1 * 16 + 15 = 31.
    wizard->Edit6->selectAll();
    KeyboardInput::type(u"$1F"_qs);
    EXPECT_EQ(wizard->Edit6->text(), u"$1F"_qs);

    focus(wizard->Edit5);
    KeyboardInput::type(u"pass"_qs);
    EXPECT_FALSE(wizard->Button4->isEnabled());
    KeyboardInput::type(u"w"_qs);
    EXPECT_TRUE(wizard->Button4->isEnabled());

    // A modifier alone must leave the password as it is.
    press(Qt::Key_Shift);
    EXPECT_EQ(wizard->Edit5->text(), u"passw"_qs);

    // Refused: said plainly, nothing stored, the page stays for another try. A quick second
    // click sends nothing more.
    QTest::mouseClick(wizard->Button4, Qt::LeftButton);
    QTest::mouseClick(wizard->Button4, Qt::LeftButton);
    ASSERT_SOON(presenter.shown().size() == 1);
    EXPECT_EQ(presenter.shown()[0].text, defaultTxt(TextId::TxtWizardAccountRefused));
    EXPECT_FALSE(closed());
    EXPECT_EQ(page(), wizard->TabSheet4);
    EXPECT_EQ(GetVar(u"login"_qs), u"4242"_qs);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].code, 3);
    LoginBlock login;
    login.uniqueCode = 31;
    login.password = u"passw"_qs;
    // The request is the login block for account 31, not for the text "$1F", followed by eight
    // zero bytes.
    EXPECT_EQ(messages()[0].data, login.encode() + QByteArray(8, '\0'));

    result = 1;
    // The result is switched first, then the wizard has to be ready again with the focus back in
    // the password field; a Return sent sooner could be lost.
    ASSERT_SOON(wizard->Button4->isEnabled());
    ASSERT_SOON(QApplication::focusWidget() == wizard->Edit5);
    press(Qt::Key_Return);
    ASSERT_SOON(closed());
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    // What is stored is the decimal form of the number, so reading it as text and as an integer
    // agree.
    EXPECT_EQ(GetVar(u"login"_qs), u"31"_qs);
    EXPECT_EQ(GetVarInt(u"login"_qs), 31);
    EXPECT_EQ(GetVar(u"password"_qs), u"passw"_qs);
    EXPECT_EQ(GetVar(u"UseInternet"_qs), u"1"_qs);
    // The totals cover both attempts: one box for the refusal, and two requests, which shows that
    // the quick second click sent none.
    EXPECT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(messages().size(), 2);
}

// In a file whose account went with a Save As copy, that account is refused before the server
// is asked; another one is taken and clears the note.
TEST_F(RegistrationWizardTest, TheAccountThatWentToASaveAsCopyIsNotTakenBack)
{
    answer = [](const Message&) { return Reply{1, {}}; };
    SetVar(u"login"_qs, u"31"_qs);
    SetVar(u"UseInternet"_qs, u"1"_qs);
    markAccountMoving(u"/elsewhere/copy.cgdb"_qs, QDateTime::currentDateTimeUtc());
    markAccountMoved();
    toExistingAccount();
    KeyboardInput::type(u"31"_qs);
    focus(wizard->Edit5);
    KeyboardInput::type(u"secret"_qs);
    press(Qt::Key_Return);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text, defaultTxt(TextId::TxtWizardAccountMovedAway));
    EXPECT_FALSE(closed());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(accountMovedAway());

    wizard->Edit6->selectAll();
    focus(wizard->Edit6);
    KeyboardInput::type(u"32"_qs);
    focus(wizard->Edit5);
    press(Qt::Key_Return);
    ASSERT_SOON(closed());
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(GetVar(u"login"_qs), u"32"_qs);
    EXPECT_FALSE(accountMovedAway());
    EXPECT_TRUE(hasOwnAccount());
    EXPECT_EQ(messages().size(), 1);
}

TEST_F(RegistrationWizardTest, BareModifiersBackAndEscape)
{
    focus(wizard->CheckBox1);
    for (Qt::Key modifier : {Qt::Key_Alt, Qt::Key_Shift, Qt::Key_Control})
        press(modifier);
    // Modifier keys on their own must neither toggle the focused box nor move to another page.
    EXPECT_FALSE(wizard->CheckBox1->isChecked());
    EXPECT_FALSE(wizard->Button4->isEnabled());
    press(Qt::Key_Space);
    press(Qt::Key_Return);
    ASSERT_EQ(page(), wizard->TabSheet2);
    press(Qt::Key_Alt);
    EXPECT_EQ(page(), wizard->TabSheet2);
    // Going back keeps the accepted terms, so the button is enabled at once and Return leads
    // forward again without another tick.
    wizard->Button5->click();
    ASSERT_EQ(page(), wizard->TabSheet1);
    EXPECT_FALSE(wizard->Button5->isVisible());
    EXPECT_EQ(wizard->Button4->text(), defaultTxt(TextId::TxtWizardNext));
    EXPECT_TRUE(wizard->Button4->isEnabled());
    press(Qt::Key_Return);
    ASSERT_EQ(page(), wizard->TabSheet2);
    press(Qt::Key_Escape);
    ASSERT_SOON(closed());
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(GetVar(u"login"_qs), u"4242"_qs);
}

TEST(RegistrationMessageTest, ServerTextIsShownAsPlainText)
{
    MessageBoxPresenter presenter;
    MessageRequest request;
    request.text = u"<b>busy</b> <a href=\"x\">x</a>"_qs;
    request.type = DialogType::Custom;
    // Starts with a value that the final check rejects, so the test cannot pass if no box was
    // found.
    Qt::TextFormat format = Qt::RichText;
    QString shown;
    std::function<void()> look;
    // Looks for a visible message box, records its format and text and clicks OK. If there is none
    // yet it schedules itself again in 5 ms. It is a std::function declared beforehand because the
    // lambda has to refer to itself.
    look = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                format = box->textFormat();
                shown = box->text();
                box->button(QMessageBox::Ok)->click();
                return;
            }
        }
        QTimer::singleShot(5, look);
    };
    // The search is scheduled before present() is called, since it has to run from the event loop
    // while the box is open.
    QTimer::singleShot(0, look);
    presenter.present(request);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, request.text);
}
