#include "core/ReplaceableTexts.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/WaitFor.h"
#include "ui/TAboutBox.h"
#include "ui/TDetailsForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

// Takes the links the desktop would open, so that no browser or mail program starts.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    UrlRecorder()
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~UrlRecorder() override
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

namespace {

struct Account {
    const char* nickName;
    const char* code;
    const char* password;
};

// A check box takes clicks on its square and its text only.
void clickBox(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

class DetailsFormTest : public ::testing::Test {
protected:
    void SetUp() override { QGuiApplication::clipboard()->setText(u"before"_qs); }

    void showWith(const Account& account)
    {
        form.nickName = QString::fromUtf8(account.nickName);
        form.uniqueCode = QString::fromUtf8(account.code);
        form.password = QString::fromUtf8(account.password);
        form.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    TDetailsForm form;
};

// Each copy button puts exactly its own field on the clipboard, also when pressed twice in
// quick succession; the values are shown as they are, markup included.
TEST_F(DetailsFormTest, EachCopyButtonCopiesExactlyItsField)
{
    const Account accounts[] = {
        {"Me Myself", "4242", "secret42"},
        {"", "", ""}, // no account yet
        {"<b>Ник</b> & co", "0071", "pa ss<&>\"word\" Ё"},
    };
    for (const Account& account : accounts) {
        SCOPED_TRACE(account.nickName);
        showWith(account);
        EXPECT_EQ(form.Label2->text(), QString::fromUtf8(account.nickName));
        EXPECT_EQ(form.Label2->textFormat(), Qt::PlainText);
        EXPECT_EQ(form.Edit1->text(), QString::fromUtf8(account.code));
        EXPECT_EQ(form.Edit2->text(), QString::fromUtf8(account.password));
        EXPECT_TRUE(form.Edit1->isReadOnly());
        EXPECT_TRUE(form.Edit2->isReadOnly());

        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(clipboardText(), QString::fromUtf8(account.code));
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        EXPECT_EQ(clipboardText(), QString::fromUtf8(account.password));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->data(u"x-kde-passwordManagerHint"_qs), QByteArray("secret"));

        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(clipboardText(), QString::fromUtf8(account.code));
        form.hide();
    }
}

// The password is masked until the box is ticked, from the keyboard as from the mouse, and
// masked again when the dialog is shown the next time; copying never depends on it.
TEST_F(DetailsFormTest, ThePasswordIsMaskedUntilAskedFor)
{
    showWith({"nick", "12", "hidden pass"});
    EXPECT_EQ(form.Edit2->echoMode(), QLineEdit::Password);
    EXPECT_NE(form.Edit2->displayText(), u"hidden pass"_qs);
    EXPECT_EQ(form.ShowPassword->text(), Txt(TextId::TxtShowPassword));

    form.ShowPassword->setFocus();
    ASSERT_SOON(QApplication::focusWidget() == form.ShowPassword);
    ASSERT_TRUE(KeyboardInput::sendKey(Qt::Key_Space));
    EXPECT_EQ(form.Edit2->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(form.Edit2->displayText(), u"hidden pass"_qs);
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(clipboardText(), u"hidden pass"_qs);

    clickBox(form.ShowPassword);
    EXPECT_EQ(form.Edit2->echoMode(), QLineEdit::Password);
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(clipboardText(), u"hidden pass"_qs);

    clickBox(form.ShowPassword);
    form.hide();
    showWith({"nick", "12", "other"});
    EXPECT_EQ(form.Edit2->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.ShowPassword->isChecked());
}

// Ok is the default and the cancel button: Return and Escape both close with OK, and a bare
// modifier press closes nothing.
TEST_F(DetailsFormTest, ReturnAndEscapeCloseWithOk)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        showWith({"nick", "12", "pw"});
        ASSERT_SOON(QApplication::focusWidget() != nullptr);
        form.setResult(-1);
        ASSERT_TRUE(KeyboardInput::sendKey(Qt::Key_Control));
        ASSERT_TRUE(KeyboardInput::sendKey(Qt::Key_Shift));
        EXPECT_TRUE(form.isVisible());
        ASSERT_TRUE(KeyboardInput::sendKey(key));
        EXPECT_SOON(!form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
}

class AboutBoxTest : public ::testing::Test {
protected:
    UrlRecorder links;
    TAboutBox box;
};

TEST_F(AboutBoxTest, TheSupportLinkIsAMailWithTheProgramsSubject)
{
    const QUrl link = TAboutBox::supportMailLink();
    EXPECT_EQ(link.scheme(), u"mailto"_qs);
    EXPECT_EQ(link.path(), TAboutBox::supportAddress());
    EXPECT_EQ(QUrlQuery(link).queryItemValue(u"subject"_qs, QUrl::FullyDecoded), u"reelbook 1.0"_qs);
    EXPECT_EQ(link.toString(QUrl::FullyEncoded),
              u"mailto:"_qs + TAboutBox::supportAddress() + u"?subject=reelbook%201.0"_qs);
    EXPECT_TRUE(TAboutBox::productPage().isValid());
}

// The two links open the web page and the support mail, by mouse and from the keyboard;
// nothing else is opened.
TEST_F(AboutBoxTest, TheLinksOpenThePageAndTheMail)
{
    box.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.Label1->text().contains(TAboutBox::productPage().toString().toHtmlEscaped()), true);
    EXPECT_EQ(box.Label2->text().contains(TAboutBox::supportAddress()), true);

    QTest::mouseClick(box.Label1, Qt::LeftButton, {}, box.Label1->rect().center());
    ASSERT_SOON(links.opened.size() == 1);
    EXPECT_EQ(links.opened.at(0), TAboutBox::productPage());
    QTest::mouseClick(box.Label2, Qt::LeftButton, {}, box.Label2->rect().center());
    ASSERT_SOON(links.opened.size() == 2);
    EXPECT_EQ(links.opened.at(1), TAboutBox::supportMailLink());

    box.Label2->setFocus(Qt::TabFocusReason);
    ASSERT_SOON(QApplication::focusWidget() == box.Label2);
    ASSERT_TRUE(KeyboardInput::sendKey(Qt::Key_Return));
    ASSERT_SOON(links.opened.size() == 3);
    EXPECT_EQ(links.opened.at(2), TAboutBox::supportMailLink());
    EXPECT_TRUE(box.isVisible());

    box.OKButton->setFocus();
    ASSERT_TRUE(KeyboardInput::sendKey(Qt::Key_Return));
    EXPECT_SOON(!box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_EQ(links.opened.size(), 3);
}

#include "DetailsAndAboutTest.moc"
