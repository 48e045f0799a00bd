#include "ExchangeFixture.h"
#include "KeyboardInput.h"
#include "MessageBoxPresenter.h"
#include "RegistrationRecords.h"
#include "ReplaceableTexts.h"
#include "TRegistrationWizard.h"
#include "WaitFor.h"
#include "Wire.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTimer>

#include <condition_variable>

namespace {

QByteArray int32Bytes(qint32 value)
{
    WireWriter out;
    out.writeInt32(value);
    return out.data();
}

QString units(const QByteArray& data, qsizetype offset, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        const auto lo = static_cast<quint8>(data.at(offset + 2 * i));
        const auto hi = static_cast<quint8>(data.at(offset + 2 * i + 1));
        text.append(QChar(char16_t(lo | (hi << 8))));
    }
    return text;
}

} // namespace

TEST(RegistrationRecordsTest, RequestLayout)
{
    TRegistrationRequest request;
    request.nickname = QString(120, u'н');
    request.password = u"abcdefghijklmnopqrst"_qs;
    request.email = QString(80, u'e');
    request.news = true;
    const QByteArray data = request.encode();
    ASSERT_EQ(data.size(), 452);
    EXPECT_EQ(data.left(4), int32Bytes(100));
    EXPECT_EQ(units(data, 4, 121), QString(120, u'н') + QChar(0));
    EXPECT_EQ(units(data, 246, 21), u"abcdefghijklmnopqrst"_qs + QChar(0));
    EXPECT_EQ(units(data, 288, 81), QString(80, u'e') + QChar(0));
    EXPECT_EQ(data.at(450), '\1');
    EXPECT_EQ(data.at(451), '\0');

    const QByteArray empty = TRegistrationRequest{}.encode();
    ASSERT_EQ(empty.size(), 452);
    EXPECT_EQ(empty.mid(4), QByteArray(448, '\0'));
}

TEST(RegistrationRecordsTest, ReplyDecoding)
{
    struct Case {
        const char* name;
        qint32 result;
        QByteArray payload;
        RegistrationReply::Outcome outcome;
        qint32 code;
        QString reason;
    };
    const QString twelve = u"Ник занят!!!"_qs;
    const QByteArray long600 = QByteArray(600, 'x') + '\0';
    const QByteArray pairs = u"😀"_qs.repeated(300).toUtf8() + QByteArray("\0", 1);
    const Case cases[] = {
        {"code", 1, int32Bytes(31337) + "tail", RegistrationReply::Created, 31337, {}},
        {"short code", 1, QByteArray(3, '\1'), RegistrationReply::Failed, 0, {}},
        {"twelve characters", 2, twelve.toUtf8() + '\0', RegistrationReply::Refused, 0, twelve},
        {"no terminator", 2, "busy", RegistrationReply::Refused, 0, u"busy"_qs},
        {"text after the terminator", 2, QByteArray("no\0more", 7), RegistrationReply::Refused, 0, u"no"_qs},
        {"long text", 2, long600, RegistrationReply::Refused, 0, QString(500, u'x')},
        {"other result", 5, int32Bytes(7), RegistrationReply::Failed, 0, {}},
        {"no reply", 0, {}, RegistrationReply::Failed, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RegistrationReply reply = RegistrationReply::decode(c.result, c.payload);
        EXPECT_EQ(reply.outcome, c.outcome);
        EXPECT_EQ(reply.uniqueCode, c.code);
        EXPECT_EQ(reply.reason, c.reason);
    }
    // Cut between the halves of a surrogate pair: the pair goes whole.
    EXPECT_EQ(RegistrationReply::decode(2, pairs).reason, u"😀"_qs.repeated(250));
    const QString longer = QString(499, u'a') + u"😀"_qs;
    EXPECT_EQ(RegistrationReply::decode(2, longer.toUtf8()).reason, QString(499, u'a'));
}

TEST(RegistrationRecordsTest, UniqueCodeText)
{
    struct Case {
        QString text;
        bool valid;
        qint32 value;
    };
    const Case cases[] = {
        {u"31"_qs, true, 31},
        {u"007"_qs, true, 7},
        {u"$1F"_qs, true, 31},
        {u"0x1f"_qs, true, 31},
        {u"0X1F"_qs, true, 31},
        {u"12a"_qs, false, 12},
        {u""_qs, false, 0},
        {u"abc"_qs, false, 0},
        {u"$"_qs, true, 0},
        {u"0x"_qs, true, 0},
        {u"$1Fz"_qs, false, 31},
        {u"-5"_qs, false, 0},
        {u"٣"_qs, false, 0},
        {u"2147483647"_qs, true, 2147483647},
        {u"21474836479"_qs, false, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const UniqueCodeText parsed = UniqueCodeText::parse(c.text);
        EXPECT_EQ(parsed.valid, c.valid);
        EXPECT_EQ(parsed.value, c.value);
    }
}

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
        release();
        wizard.reset();
        ExchangeFixture::TearDown();
    }
    QWidget* page() const { return wizard->PageControl1->currentWidget(); }
    void focus(QWidget* widget)
    {
        widget->setFocus();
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
            std::lock_guard lock(holdMutex);
            holding = false;
        }
        held.notify_all();
    }
    void waitWhileHeld()
    {
        std::unique_lock lock(holdMutex);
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
    void toExistingAccount()
    {
        focus(wizard->RadioButton2);
        press(Qt::Key_Space);
        EXPECT_TRUE(wizard->RadioButton2->isChecked());
        EXPECT_TRUE(wizard->Button4->isEnabled());
        press(Qt::Key_Return);
        ASSERT_EQ(page(), wizard->TabSheet4);
    }

    std::unique_ptr<TRegistrationWizard> wizard;
    std::mutex holdMutex;
    std::condition_variable held;
    bool holding = false;
};

TEST_F(RegistrationWizardTest, NewAccountIsStoredAndCopied)
{
    answer = [](const Message&) { return Reply{1, int32Bytes(31337)}; };
    toAccountData();
    ASSERT_EQ(QApplication::focusWidget(), wizard->Edit1);
    KeyboardInput::type(u"Кинолюб"_qs);
    focus(wizard->Edit2);
    KeyboardInput::type(u"abcd"_qs);
    EXPECT_FALSE(wizard->Button4->isEnabled());
    KeyboardInput::type(u"e"_qs);
    EXPECT_TRUE(wizard->Button4->isEnabled());
    press(Qt::Key_Backspace);
    EXPECT_FALSE(wizard->Button4->isEnabled());
    KeyboardInput::type(u"f"_qs);
    press(Qt::Key_Return);
    ASSERT_EQ(page(), wizard->TabSheet3);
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
    TRegistrationRequest expected;
    expected.nickname = u"Кинолюб"_qs;
    expected.password = u"abcdf"_qs;
    EXPECT_EQ(messages()[0].data, expected.encode());

    // The keyboard goes on at the copy button.
    QGuiApplication::clipboard()->clear();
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
    const QString reason = u"<b>Занято</b>"_qs.left(12);
    ASSERT_EQ(reason.size(), 12);
    answer = [&](const Message&) {
        QByteArray text = reason.toUtf8();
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

TEST_F(RegistrationWizardTest, OtherResultsAndFailedConnections)
{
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
        presenter.clear();
        wizard = std::make_unique<TRegistrationWizard>(dispatcher);
        wizard->show();
        wizard->activateWindow();
        answer = [&](const Message&) { return Reply{c.result, QByteArray(2, '\1')}; };
        QTcpServer closedPort;
        if (!c.connect) {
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
            EXPECT_GT(text.size(), plain.size() + 2);
        } else {
            EXPECT_EQ(text, plain);
        }
        EXPECT_EQ(GetVar(u"login"_qs), u"4242"_qs);
        setServerAddress(u"127.0.0.1:%1"_qs.arg(port));
    }
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    std::atomic<int> paints{0};
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(RegistrationWizardTest, PageKeepsPaintingAndCannotBeClosedWhileItWaits)
{
    dispatcher.setExchangeTimeout(60000);
    holdAnswers();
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
    EXPECT_SOON(counter.paints >= 3);
    wizard->Busy->removeEventFilter(&counter);

    // Escape, the close button and the done button do nothing meanwhile.
    focus(wizard.get());
    press(Qt::Key_Escape);
    press(Qt::Key_Return);
    wizard->close();
    wizard->Button6->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(closed());
    EXPECT_TRUE(wizard->waiting());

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
    EXPECT_FALSE(wizard->Button4->isEnabled());
    wizard->RadioButton2->click();
    EXPECT_TRUE(wizard->Button4->isEnabled());
    focus(wizard->RadioButton1);
    press(Qt::Key_Space);
    EXPECT_TRUE(wizard->RadioButton1->isChecked());
    EXPECT_FALSE(wizard->Button4->isEnabled());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(presenter.shown().isEmpty());
}

TEST_F(RegistrationWizardTest, ExistingAccountIsCheckedThenStoredAsDecimal)
{
    std::atomic<int> result{0};
    answer = [&](const Message&) { return Reply{result.load(), {}}; };
    toExistingAccount();
    ASSERT_EQ(QApplication::focusWidget(), wizard->Edit6);
    EXPECT_EQ(wizard->Button4->text(), defaultTxt(TextId::TxtWizardRegistration));
    EXPECT_TRUE(wizard->Button5->isVisible());

    KeyboardInput::type(u"12a"_qs);
    EXPECT_EQ(wizard->Edit6->text(), u"12"_qs);
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_EQ(wizard->Edit6->text(), u"0"_qs);
    wizard->Edit6->selectAll();
    KeyboardInput::type(u"$1F"_qs);
    EXPECT_EQ(wizard->Edit6->text(), u"$1F"_qs);

    focus(wizard->Edit5);
    KeyboardInput::type(u"pass"_qs);
    EXPECT_FALSE(wizard->Button4->isEnabled());
    KeyboardInput::type(u"w"_qs);
    EXPECT_TRUE(wizard->Button4->isEnabled());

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
    EXPECT_EQ(messages()[0].data, login.encode() + QByteArray(8, '\0'));

    result = 1;
    ASSERT_SOON(wizard->Button4->isEnabled());
    ASSERT_SOON(QApplication::focusWidget() == wizard->Edit5);
    press(Qt::Key_Return);
    ASSERT_SOON(closed());
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(GetVar(u"login"_qs), u"31"_qs);
    EXPECT_EQ(GetVarInt(u"login"_qs), 31);
    EXPECT_EQ(GetVar(u"password"_qs), u"passw"_qs);
    EXPECT_EQ(GetVar(u"UseInternet"_qs), u"1"_qs);
    EXPECT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(messages().size(), 2);
}

TEST_F(RegistrationWizardTest, BareModifiersBackAndEscape)
{
    focus(wizard->CheckBox1);
    for (Qt::Key modifier : {Qt::Key_Alt, Qt::Key_Shift, Qt::Key_Control})
        press(modifier);
    EXPECT_FALSE(wizard->CheckBox1->isChecked());
    EXPECT_FALSE(wizard->Button4->isEnabled());
    press(Qt::Key_Space);
    press(Qt::Key_Return);
    ASSERT_EQ(page(), wizard->TabSheet2);
    press(Qt::Key_Alt);
    EXPECT_EQ(page(), wizard->TabSheet2);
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
    Qt::TextFormat format = Qt::RichText;
    QString shown;
    std::function<void()> look;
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
    QTimer::singleShot(0, look);
    presenter.present(request);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, request.text);
}
