#include "app/HelpCommands.h"
#include "MainWindowFixture.h"
#include "app/CommandLine.h"
#include "app/MainWindowLayout.h"
#include "app/TMainForm.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "exchange/PinnedCertificates.h"
#include "store/ServerAddress.h"
#include "store/StoredVariables.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/WaitFor.h"
#include "ui/TAboutBox.h"
#include "ui/TDetailsForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

// Takes the links the desktop would open, so that no browser or mail program starts.
class OpenedLinks : public QObject {
    Q_OBJECT

public:
    OpenedLinks()
    {
        // The handler is found by the name "open" at run time, so the slot must keep that name and
        // take one QUrl; a rename would still compile and catch nothing.
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // Handlers are registered for the whole process, so they must not outlive the object they
    // call.
    ~OpenedLinks() override
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

class HelpCommandsTest : public MainWindowFixture {
protected:
    // Triggers `action` and hands the modal dialog it opens to `look`, which must close it.
    static void whileOpen(QAction* action, const std::function<void(QWidget*)>& look)
    {
        bool looked = false;
        // trigger() returns only after the dialog has closed, so this has to be queued first; the
        // dialog's event loop then runs it.
        QTimer::singleShot(0, [&] {
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; });
            QWidget* dialog = QApplication::activeModalWidget();
            // Keys go where the focus is: wait until the dialog has it.
            (void)QTest::qWaitFor([dialog] {
                return dialog && QApplication::focusWidget() &&
                       dialog->isAncestorOf(QApplication::focusWidget());
            });
            look(dialog);
            looked = true;
        });
        action->trigger();
        // Still false if trigger() came back without running an event loop, as it does when no
        // dialog was shown.
        EXPECT_TRUE(looked);
    }

    OpenedLinks links;
};

// View My Details shows the account the catalogue holds, in a dialog of its own that is gone
// once closed; without an account every field is empty.
TEST_F(HelpCommandsTest, ViewMyDetailsShowsTheStoredAccount)
{
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    form.show();
    QAction* details = form.layout().TBXItem12;
    ASSERT_TRUE(details->isEnabled());

    whileOpen(details, [](QWidget* dialog) {
        auto* shown = qobject_cast<TDetailsForm*>(dialog);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Label2->text(), QString());
        EXPECT_EQ(shown->Edit1->text(), QString());
        EXPECT_EQ(shown->Edit2->text(), QString());
        KeyboardInput::sendKey(Qt::Key_Escape);
    });
    // findChildren also reports hidden children, so an empty list means the dialog was removed,
    // not just hidden.
    EXPECT_TRUE(form.findChildren<TDetailsForm*>().isEmpty());

    // Stored while the window is already open: the second dialog has to read them afresh.
    SetVar(u"NickName"_qs, u"Мой ник"_qs);
    SetVar(u"login"_qs, u"4242"_qs);
    SetVar(u"password"_qs, u"secret42"_qs);
    whileOpen(details, [&form](QWidget* dialog) {
        auto* shown = qobject_cast<TDetailsForm*>(dialog);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->parentWidget(), &form);
        EXPECT_EQ(shown->Label2->text(), u"Мой ник"_qs);
        EXPECT_EQ(shown->Edit1->text(), u"4242"_qs);
        EXPECT_EQ(shown->Edit2->echoMode(), QLineEdit::Password);
        QTest::mouseClick(shown->BitBtn2, Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), u"secret42"_qs);
        // The clipboard still holds secret42 from the click before, so finding 4242 shows that
        // this button replaced it.
        QTest::mouseClick(shown->BitBtn1, Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), u"4242"_qs);
        QTest::mouseClick(shown->Button1, Qt::LeftButton);
    });
    EXPECT_TRUE(form.findChildren<TDetailsForm*>().isEmpty());
    EXPECT_TRUE(links.opened.isEmpty());
}

// The fingerprint trusted for the server in use, to compare with the one its owner publishes.
TEST_F(HelpCommandsTest, ViewMyDetailsShowsTheTrustedServerCertificate)
{
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    form.show();
    const QString fingerprint = QStringList(32, u"3F"_qs).join(u':');
    struct Case {
        QString pinnedAt;
        QString shown;
    };
    const Case cases[] = {
        {{}, Txt(TextId::TxtNoTrustedCertificate)},
        {u"other.example:4038"_qs, Txt(TextId::TxtNoTrustedCertificate)},
        {ServerAddress().toUpper(), fingerprint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pinnedAt.toStdString());
        if (!c.pinnedAt.isEmpty())
            PinnedCertificates::pin(c.pinnedAt, fingerprint);
        whileOpen(form.layout().TBXItem12, [&](QWidget* dialog) {
            auto* shown = qobject_cast<TDetailsForm*>(dialog);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->CertificateLabel->text(), Txt(TextId::TxtTrustedCertificate));
            EXPECT_EQ(shown->Certificate->text(), c.shown);
            EXPECT_TRUE(shown->Certificate->isVisible());
            EXPECT_TRUE(shown->Certificate->isReadOnly());
            KeyboardInput::sendKey(Qt::Key_Escape);
        });
    }
}

TEST_F(HelpCommandsTest, WriteToSupportHandsTheMailLinkToTheDesktop)
{
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    QAction* support = form.layout().TBXItem11;
    ASSERT_TRUE(support->isEnabled());
    support->trigger();
    ASSERT_SOON(links.opened.size() == 1);
    // FullyEncoded keeps the blank in the subject as %20; the default form of toString() would
    // show it decoded.
    EXPECT_EQ(links.opened.at(0).toString(QUrl::FullyEncoded),
              u"mailto:"_qs + TAboutBox::supportAddress() + u"?subject=reelbook%201.0"_qs);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Without a program to take the mail link the desktop refuses it: a box shows the address once,
// and its button copies it.
TEST_F(HelpCommandsTest, WriteToSupportWithoutAMailProgramShowsTheAddressToCopy)
{
    QDesktopServices::unsetUrlHandler(u"mailto"_qs);
    ASSERT_FALSE(QDesktopServices::openUrl(TAboutBox::supportMailLink()))
        << "this desktop has a mail program";
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    form.show();
    QGuiApplication::clipboard()->setText(u"before"_qs);
    int boxes = 0;
    QString text;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            ++boxes;
            text = box->text();
            auto* copy = box->findChild<QPushButton*>(u"CopyAddress"_qs);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->text(), Txt(TextId::TxtCopySupportAddress));
            QTest::mouseClick(copy, Qt::LeftButton);
            // Closed by the click: a box that stays would be counted again.
        }
    });
    look.start();
    form.layout().TBXItem11->trigger();
    look.stop();
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(text.contains(TAboutBox::supportAddress())) << text.toStdString();
    EXPECT_EQ(text, expandLineBreaks(formatTxt(TextId::TxtNoMailProgram, TAboutBox::supportAddress())));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), TAboutBox::supportAddress());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(links.opened.isEmpty());
}

// The About box is made with the window and the same box comes back each time; it sits in
// the Help menu.
TEST_F(HelpCommandsTest, TheAboutBoxIsMadeOnceAndShownAgain)
{
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    form.show();
    ASSERT_EQ(form.findChildren<TAboutBox*>().size(), 1);
    TAboutBox* made = &form.helpCommands().aboutBox();
    QAction* about = form.layout().TBXItem8;
    ASSERT_TRUE(about->isEnabled());
    EXPECT_TRUE(form.layout().helpMenu->actions().contains(about));

    // The second round shows that closing only hides the box: the same object must come up again.
    for (int time = 0; time < 2; ++time) {
        whileOpen(about, [made](QWidget* dialog) {
            EXPECT_EQ(dialog, made);
            KeyboardInput::sendKey(Qt::Key_Return);
        });
        EXPECT_FALSE(made->isVisible());
    }
    EXPECT_EQ(form.findChildren<TAboutBox*>().size(), 1);
    EXPECT_EQ(&form.helpCommands().aboutBox(), made);
    EXPECT_TRUE(form.windowIcon().availableSizes().contains(QSize(16, 16)));
    EXPECT_TRUE(form.windowIcon().availableSizes().contains(QSize(256, 256)));
}

// The first entry is the program's own name, so a list with nothing else gives an empty result.
// With -x, films.cgdb and other.cgdb, the option is skipped, films.cgdb is made absolute against
// the current folder and the second file is ignored. A file URL is decoded to a plain path, so
// my%20films becomes "my films", while an https address gives an empty result.
TEST(CommandLineTest, TheCatalogueIsTheFirstArgumentThatIsNoOption)
{
    const QString here = QDir::currentPath();
    const struct {
        QStringList arguments;
        QString file;
    } cases[] = {
        {{u"reelbook"_qs}, {}},
        {{u"reelbook"_qs, u"--verbose"_qs}, {}},
        {{u"reelbook"_qs, u"/data/films.cgdb"_qs}, u"/data/films.cgdb"_qs},
        {{u"reelbook"_qs, u"-x"_qs, u"films.cgdb"_qs, u"other.cgdb"_qs}, here + u"/films.cgdb"_qs},
        {{u"reelbook"_qs, u"file:///data/my%20films.cgdb"_qs}, u"/data/my films.cgdb"_qs},
        {{u"reelbook"_qs, u"/data/Фильмы.CGDB"_qs}, u"/data/Фильмы.CGDB"_qs},
        {{u"reelbook"_qs, u"https://example.org/films.cgdb"_qs}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(catalogueFromArguments(c.arguments), c.file);
    }
}

#include "HelpCommandsTest.moc"
