#include "TRegistrationWizard.h"

#include "core/HandlerGuard.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "exchange/CertificateChangeNotice.h"
#include "exchange/RegistrationExchange.h"
#include "exchange/TMessagesDispatcher.h"
#include "lang/Language.h"
#include "messaging/RegistrationRecords.h"
#include "store/MovedAccount.h"
#include "store/ServerAddress.h"
#include "store/StoredVariables.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Shown as it stands whatever the language, since applyTexts does not touch Memo1. It names the
// data the server keeps, so it has to be kept in step with what TabSheet3Show sends.
const QString kTermsOfUse = QStringLiteral(
    "Условия использования сервиса\n\n"
    "Сервер хранит ваш псевдоним, пароль, уникальный код, адрес электронной почты (если вы его "
    "указали), список ваших друзей и сведения о фильмах вашей коллекции, которые программа отправляет "
    "на сервер.\n\n"
    "Ваши друзья видят ваш псевдоним и эти сведения о фильмах. Адрес электронной почты никому не "
    "показывается: он нужен только для восстановления пароля и для новостей о новых версиях, если вы "
    "их заказали.\n\n"
    "Сервис предоставляется как есть, без гарантий. Вы можете попросить службу поддержки удалить ваш "
    "экаунт и всё, что сервер о вас хранит.");

// Builds a wrapping label. The object name matters: applyTexts finds most of these labels by it,
// and a name that does not match leaves the label with the text given here.
QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    return l;
}

QLineEdit* edit(QWidget* parent, const char* name, int maxLength, bool masked)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

// Adds an empty page to the stack, which owns it. Pages are told apart by their pointers, not by
// index, so the order of the calls does not matter to showPage.
QWidget* page(QStackedWidget* stack, const char* name)
{
    auto* w = new QWidget(stack);
    w->setObjectName(QLatin1String(name));
    stack->addWidget(w);
    return w;
}

} // namespace

TRegistrationWizard::TRegistrationWizard(TMessagesDispatcher& dispatcher, QWidget* parent)
    : QDialog(parent)
    , m_dispatcher(dispatcher)
{
    setObjectName(QStringLiteral("RegistrationWizard"));
    setWindowTitle(QStringLiteral("Регистрация"));
    setModal(true);
    setMinimumSize(490, 410);
    setSizeGripEnabled(true);

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    TabSheet1 = page(PageControl1, "TabSheet1");
    {
        auto* layout = new QVBoxLayout(TabSheet1);
        layout->addWidget(label(TabSheet1, "Label12", QStringLiteral("Вы желаете:")));
        RadioButton1 = new QRadioButton(QStringLiteral("Создать новый экаунт"), TabSheet1);
        RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
        RadioButton1->setChecked(true);
        layout->addWidget(RadioButton1);
        CheckBox1 = new QCheckBox(QStringLiteral("Я прочитал и согласен"), TabSheet1);
        CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
        auto* indented = new QHBoxLayout;
        indented->addSpacing(20);
        indented->addWidget(CheckBox1);
        layout->addLayout(indented);
        RadioButton2 = new QRadioButton(QStringLiteral("Открыть существующий"), TabSheet1);
        RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
        layout->addWidget(RadioButton2);
        layout->addWidget(label(TabSheet1, "Label1", QStringLiteral("Лицензионное соглашение:")));
        Memo1 = new QPlainTextEdit(TabSheet1);
        Memo1->setObjectName(QStringLiteral("Memo1"));
        Memo1->setReadOnly(true);
        layout->addWidget(Memo1, 1);
    }

    TabSheet2 = page(PageControl1, "TabSheet2");
    {
        auto* layout = new QVBoxLayout(TabSheet2);
        QLabel* Label2 = label(TabSheet2, "Label2", QStringLiteral("Укажите данные для регистрации:"));
        QFont bold = Label2->font();
        bold.setBold(true);
        Label2->setFont(bold);
        layout->addWidget(Label2);
        layout->addWidget(label(TabSheet2, "Label4",
                                QStringLiteral("Поля отмеченные звездочкой(*) обязательны для заполнения")));
        layout->addWidget(
            label(TabSheet2, "Label5", QStringLiteral("Псевдоним под которым вас будут видеть остальные:")));
        Edit1 = edit(TabSheet2, "Edit1", 120, false);
        layout->addWidget(Edit1);
        layout->addWidget(
            label(TabSheet2, "Label6", QStringLiteral("Пароль для входа в сеть* (минимум 5 символов):")));
        Edit2 = edit(TabSheet2, "Edit2", 20, true);
        layout->addWidget(Edit2);
        layout->addWidget(label(TabSheet2, "Label7", QStringLiteral("Ваш электронный адрес(e-mail):")));
        Edit3 = edit(TabSheet2, "Edit3", 80, false);
        layout->addWidget(Edit3);
        CheckBox2 = new QCheckBox(QStringLiteral("Хочу получать новости о выходе новых версий"), TabSheet2);
        CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
        layout->addWidget(CheckBox2);
        layout->addWidget(label(TabSheet2, "Label8",
                                QStringLiteral("Замечание: Указывайте e-mail если желаете воспользоваться "
                                               "возможностью восстановления пароля в случае его утери. ")));
        layout->addStretch(1);
    }

    TabSheet3 = page(PageControl1, "TabSheet3");
    {
        auto* layout = new QVBoxLayout(TabSheet3);
        QLabel* Label3 = label(TabSheet3, "Label3", QStringLiteral("Регистрация на сервере"));
        QFont bold = Label3->font();
        bold.setBold(true);
        Label3->setFont(bold);
        layout->addWidget(Label3);
        Label9 = label(TabSheet3, "Label9",
                       QStringLiteral("Пожалуйста подождите пока программа соединиться с сервером и "
                                      "зарегистрирует вас."));
        layout->addWidget(Label9);
        Label10 = label(TabSheet3, "Label10", QStringLiteral("Вы успешно зарегистрированы!"));
        Label10->setFont(bold);
        QPalette hot = Label10->palette();
        hot.setColor(QPalette::WindowText, hot.color(QPalette::Link));
        Label10->setPalette(hot);
        layout->addWidget(Label10);
        Label11 = label(TabSheet3, "Label11", QStringLiteral("Ваш уникальный код:"));
        layout->addWidget(Label11);
        auto* row = new QHBoxLayout;
        Edit4 = edit(TabSheet3, "Edit4", 32767, false);
        Edit4->setReadOnly(true);
        row->addWidget(Edit4, 1);
        BitBtn1 = new QPushButton(QStringLiteral("Copy to Clipboard"), TabSheet3);
        BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
        BitBtn1->setAutoDefault(false);
        row->addWidget(BitBtn1);
        layout->addLayout(row);
        layout->addStretch(1);
        Label10->hide();
        Label11->hide();
        Edit4->hide();
        BitBtn1->hide();
    }

    TabSheet4 = page(PageControl1, "TabSheet4");
    {
        auto* layout = new QVBoxLayout(TabSheet4);
        QLabel* Label13 = label(TabSheet4, "Label13", QStringLiteral("Параметры вашего экаунта:"));
        QFont bold = Label13->font();
        bold.setBold(true);
        Label13->setFont(bold);
        layout->addWidget(Label13);
        layout->addWidget(label(TabSheet4, "Label16", QStringLiteral("Ваш уникальный код:")));
        Edit6 = edit(TabSheet4, "Edit6", 32767, false);
        layout->addWidget(Edit6);
        layout->addWidget(
            label(TabSheet4, "Label15", QStringLiteral("Пароль для входа в сеть* (минимум 5 символов):")));
        Edit5 = edit(TabSheet4, "Edit5", 20, true);
        layout->addWidget(Edit5);
        // The server keeps the account's films by the numbers of the catalogue they came from.
        layout->addWidget(label(TabSheet4, "OneCatalogueNote", Txt(TextId::TxtWizardOneCatalogue)));
        layout->addStretch(1);
    }

    Busy = new QProgressBar(this);
    Busy->setObjectName(QStringLiteral("Busy"));
    Busy->setRange(0, 0);
    Busy->setTextVisible(false);
    Busy->hide();

    Button5 = new QPushButton(QStringLiteral("< &Back"), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button5->hide();
    Button4 = new QPushButton(QStringLiteral("&Next >"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->setDefault(true);
    Button6 = new QPushButton(QStringLiteral("&Cancel"), this);
    Button6->setObjectName(QStringLiteral("Button6"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button5);
    buttons->addWidget(Button4);
    buttons->addWidget(Button6);
    auto* main = new QVBoxLayout(this);
    main->addWidget(PageControl1, 1);
    main->addWidget(Busy);
    main->addLayout(buttons);

    connect(CheckBox1, &QCheckBox::clicked, this, guardedSlot([this] { CheckBox1Click(); }));
    connect(RadioButton1, &QRadioButton::clicked, this, guardedSlot([this] { RadioButton1Click(); }));
    connect(RadioButton2, &QRadioButton::clicked, this, guardedSlot([this] { RadioButton2Click(); }));
    connect(Edit2, &QLineEdit::textChanged, this, guardedSlot([this] { Edit2Change(); }));
    connect(Edit5, &QLineEdit::textChanged, this, guardedSlot([this] { Edit5Change(); }));
    connect(Edit6, &QLineEdit::textChanged, this, guardedSlot([this] { Edit6Change(); }));
    connect(Button4, &QPushButton::clicked, this, guardedSlot([this] { Button4Click(); }));
    connect(Button5, &QPushButton::clicked, this, guardedSlot([this] { Button5Click(); }));
    connect(Button6, &QPushButton::clicked, this, guardedSlot([this] { Button6Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guardedSlot([this] { BitBtn1Click(); }));

    applyTexts(currentLanguage());
    showPage(TabSheet1);
}

void TRegistrationWizard::applyTexts(const Language& language)
{
    const auto text = [&](int key, const QString& builtIn) {
        return language.text(u"RegistrationWizard", key, builtIn);
    };
    setWindowTitle(text(0, u"Регистрация"_qs));
    Button4->setText(Txt(TextId::TxtWizardNext)); // key 1
    Button5->setText(text(2, u"< &Back"_qs));
    Button6->setText(text(11, u"&Cancel"_qs));
    RadioButton1->setText(text(7, u"Создать новый экаунт"_qs));
    CheckBox1->setText(text(8, u"Я прочитал и согласен"_qs));
    RadioButton2->setText(text(9, u"Открыть существующий"_qs));
    CheckBox2->setText(text(26, u"Хочу получать новости о выходе новых версий"_qs));
    // The file writes the terms' line breaks as #13#10.
    QString terms = expandLineBreaks(text(12, kTermsOfUse));
    terms.replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n');
    Memo1->setPlainText(terms);
    BitBtn1->setText(text(35, u"Copy to Clipboard"_qs));
    const struct {
        const char* label;
        int key;
        const char16_t* builtIn;
    } labels[] = {
        {"Label12", 6, u"Вы желаете:"},
        {"Label1", 10, u"Лицензионное соглашение:"},
        {"Label2", 21, u"Укажите данные для регистрации:"},
        {"Label4", 22, u"Поля отмеченные звездочкой(*) обязательны для заполнения"},
        {"Label5", 23, u"Псевдоним под которым вас будут видеть остальные:"},
        {"Label6", 24, u"Пароль для входа в сеть* (минимум 5 символов):"},
        {"Label7", 25, u"Ваш электронный адрес(e-mail):"},
        {"Label8", 27,
         u"Замечание: Указывайте e-mail если желаете воспользоваться возможностью восстановления пароля в "
         u"случае его утери. "},
        {"Label3", 31, u"Регистрация на сервере"},
        {"Label9", 32, u"Пожалуйста подождите пока программа соединиться с сервером и зарегистрирует вас."},
        {"Label10", 33, u"Вы успешно зарегистрированы!"},
        {"Label11", 34, u"Ваш уникальный код:"},
        {"Label13", 41, u"Параметры вашего экаунта:"},
        {"Label16", 42, u"Ваш уникальный код:"},
        {"Label15", 43, u"Пароль для входа в сеть* (минимум 5 символов):"},
    };
    for (const auto& l : labels) {
        if (auto* label = findChild<QLabel*>(QLatin1String(l.label)))
            label->setText(text(l.key, QString::fromUtf16(l.builtIn)));
    }
    // The note on the existing-account page is the program's own.
    if (auto* note = findChild<QLabel*>(QStringLiteral("OneCatalogueNote")))
        note->setText(Txt(TextId::TxtWizardOneCatalogue));
}

// Defined here, where RegistrationExchange.h is included, so that the exchange held by m_exchange
// is a complete type when it is deleted.
TRegistrationWizard::~TRegistrationWizard() = default;

// Runs the wizard until it closes. True means that the server made or accepted an account; a
// cancelled or refused attempt gives false.
bool TRegistrationWizard::execute(QWidget* parent, TMessagesDispatcher& dispatcher)
{
    TRegistrationWizard wizard(dispatcher, parent);
    return wizard.exec() == QDialog::Accepted;
}

bool runRegistrationWizard(QWidget* parent, TMessagesDispatcher& dispatcher)
{
    return TRegistrationWizard::execute(parent, dispatcher);
}

// The progress bar is the only record of a running request. isVisibleTo asks whether the bar
// itself was hidden, so the answer stays true even while the whole dialog is not visible.
bool TRegistrationWizard::waiting() const
{
    return Busy->isVisibleTo(this);
}

// Cancel, Escape and the window's close button all come through here. Once an account has been
// made, each of them ends with Accepted, so the caller learns of the account even though the
// button pressed was the former Cancel.
void TRegistrationWizard::reject()
{
    // While the server is asked, closing would lose an account it may be making.
    if (waiting())
        return;
    if (m_registered) {
        accept();
        return;
    }
    QDialog::reject();
}

// Switches the page first and then runs its Show method, which sets the focus and therefore needs
// the page to be current. The last branch takes whatever is not one of the first three, so a new
// page needs a branch of its own.
void TRegistrationWizard::showPage(QWidget* page)
{
    PageControl1->setCurrentWidget(page);
    if (page == TabSheet1)
        TabSheet1Show();
    else if (page == TabSheet2)
        TabSheet2Show();
    else if (page == TabSheet3)
        TabSheet3Show();
    else
        TabSheet4Show();
}

void TRegistrationWizard::TabSheet1Show()
{
    Button5->hide();
    Button4->setText(Txt(TextId::TxtWizardNext));
    // Worked out afresh because Back returns here with the state another page left behind: a short
    // password there would have disabled the button, although the terms are still ticked here.
    Button4->setEnabled(CheckBox1->isChecked() || RadioButton2->isChecked());
}

void TRegistrationWizard::TabSheet2Show()
{
    Button5->show();
    Button4->setText(Txt(TextId::TxtWizardRegistration));
    // Called directly because no text has changed yet: the button comes enabled from the first
    // page and must be disabled while the password is too short. After a return from Back the
    // fields still hold their text, and this counts it.
    Edit2Change();
    Edit1->setFocus();
}

// Showing this page is what sends the registration, so it must be shown once per attempt. There is
// no way back from it: Button5 and Button4 are hidden, and Button6 becomes the default button that
// ends the wizard.
void TRegistrationWizard::TabSheet3Show()
{
    Button5->hide();
    Button4->hide();
    Button6->setText(Txt(TextId::TxtWizardDone));
    Button4->setDefault(false);
    Button6->setDefault(true);
    TRegistrationRequest request;
    request.nickname = Edit1->text();
    request.password = Edit2->text();
    request.email = Edit3->text();
    request.news = CheckBox2->isChecked();
    startRequest(TRegistrationRequest::kMessageCode, request.encode(),
                 &TRegistrationWizard::RegistrationDone);
}

void TRegistrationWizard::TabSheet4Show()
{
    Button5->show();
    Button4->setText(Txt(TextId::TxtWizardRegistration));
    // Sets the button from both fields, as either may hold text from an earlier visit to the page.
    Edit5Change();
    Edit6->setFocus();
}

void TRegistrationWizard::CheckBox1Click()
{
    Button4->setEnabled(CheckBox1->isChecked());
}

void TRegistrationWizard::RadioButton1Click()
{
    Button4->setEnabled(CheckBox1->isChecked());
}

void TRegistrationWizard::RadioButton2Click()
{
    Button4->setEnabled(true);
}

void TRegistrationWizard::Edit2Change()
{
    // Four characters leave the button disabled and five enable it. This is the only check of the
    // length before the request is sent.
    Button4->setEnabled(Edit2->text().size() >= 5);
}

// The single rule for the existing-account page, needing both a password of at least 5 characters
// and a code. Edit6Change, TabSheet4Show and AccountCheckDone call it too, so a change to the rule
// belongs here.
void TRegistrationWizard::Edit5Change()
{
    Button4->setEnabled(Edit5->text().size() >= 5 && !Edit6->text().isEmpty());
}

// Replaces a text the parser does not accept with the number it made of it, so the field and the
// value sent later agree. The button is judged afterwards, on the corrected text.
void TRegistrationWizard::Edit6Change()
{
    const UniqueCodeText code = UniqueCodeText::parse(Edit6->text());
    if (!code.valid) {
        // Without the blocker, setText would emit textChanged and enter this method again from
        // within itself.
        const QSignalBlocker blocker(Edit6);
        Edit6->setText(QString::number(code.value));
    }
    Edit5Change();
}

void TRegistrationWizard::Button4Click()
{
    if (waiting())
        return;
    QWidget* current = PageControl1->currentWidget();
    if (current == TabSheet1) {
        showPage(RadioButton2->isChecked() ? TabSheet4 : TabSheet2);
    } else if (current == TabSheet2) {
        showPage(TabSheet3);
    } else if (current == TabSheet4) {
        // Asks the server first, so that an account it refuses is not stored.
        LoginBlock login;
        login.uniqueCode = UniqueCodeText::parse(Edit6->text()).value;
        login.password = Edit5->text();
        // The account that went with a Save As copy is the copy's: two files would overwrite
        // each other's films under it.
        if (accountMovedAway() && GetVar(QStringLiteral("login")).toInt() == login.uniqueCode) {
            ShowMessage(Txt(TextId::TxtWizardAccountMovedAway));
            return;
        }
        startRequest(AccountCheckRequest::kMessageCode, AccountCheckRequest::encode(login),
                     &TRegistrationWizard::AccountCheckDone);
    }
}

void TRegistrationWizard::Button5Click()
{
    if (waiting())
        return;
    QWidget* current = PageControl1->currentWidget();
    if (current == TabSheet4)
        showPage(TabSheet1);
    else if (current == TabSheet2)
        showPage(TabSheet1);
}

void TRegistrationWizard::Button6Click()
{
    reject();
}

void TRegistrationWizard::BitBtn1Click()
{
    QGuiApplication::clipboard()->setText(Edit4->text());
}

// Sends one message and calls the given member function in the dialog once the exchange has ended,
// whether it succeeded or not; that function must look at error() first. Only one request may run
// at a time, because a new one replaces m_exchange. The waiting() checks in the button handlers
// keep to that.
void TRegistrationWizard::startRequest(int code, const QByteArray& payload,
                                       void (TRegistrationWizard::*done)())
{
    Message message;
    message.code = code;
    message.replyData = true;
    message.data = payload;
    m_exchange =
        std::make_unique<RegistrationExchange>(ServerAddress(), message, m_dispatcher.exchangeTimeout());
    // A lambda without parameters: the finished signal's private argument must not reach it.
    connect(m_exchange.get(), &QThread::finished, this, [this, done] {
        guarded([&] {
            // The signal is emitted from the thread just before it ends. Waiting for the real end
            // matters because the completion method may close the wizard, and destroying a QThread
            // that still runs aborts the program.
            m_exchange->wait();
            // Waiting ends before the completion method runs, since that method may set the focus,
            // which a disabled widget cannot take, or call reject-related code that refuses to act
            // while waiting.
            setWaiting(false);
            m_certificateChange = m_exchange->finishCertificateCheck();
            (this->*done)();
        });
    });
    // Set before the thread starts, and after the connection is made, so a quick answer finds the
    // dialog already waiting and its signal is not missed.
    setWaiting(true);
    m_exchange->start();
}

// Besides the buttons, the existing-account page is disabled, because its fields are read again
// after the answer and must still hold what was sent. Leaving the state enables every button
// without regard to the page's own rules, so a page that stays open must apply its rule again, as
// AccountCheckDone does. Hidden buttons stay hidden.
void TRegistrationWizard::setWaiting(bool waiting)
{
    Busy->setVisible(waiting);
    Button4->setEnabled(!waiting);
    Button5->setEnabled(!waiting);
    Button6->setEnabled(!waiting);
    TabSheet4->setEnabled(!waiting);
    if (waiting)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TRegistrationWizard::RegistrationDone()
{
    const QString error = m_exchange->error();
    const Reply reply = m_exchange->reply();
    if (!error.isEmpty()) {
        showConnectionError(error);
        done(QDialog::Rejected);
        return;
    }
    const RegistrationReply answer = RegistrationReply::decode(reply.result, reply.data);
    if (answer.outcome == RegistrationReply::Refused) {
        ShowMessage(answer.reason);
        done(QDialog::Rejected);
        return;
    }
    if (answer.outcome != RegistrationReply::Created) {
        if (!answer.fault.isEmpty())
            m_dispatcher.writeLog(QStringLiteral("!! TRegistrationWizard error - %1").arg(answer.fault));
        ShowMessage(Txt(TextId::TxtWizardConnectionError));
        done(QDialog::Rejected);
        return;
    }
    // The code is on screen before anything is stored: should storing fail, the user can still
    // write down the account the server made.
    const QString code = QString::number(answer.uniqueCode);
    Edit4->setText(code);
    Label9->hide();
    Label10->show();
    Label11->show();
    Edit4->show();
    BitBtn1->show();
    // The focused button was disabled while the page waited: the keyboard goes on from here.
    BitBtn1->setFocus();
    m_registered = true;
    SetVar(QStringLiteral("login"), code);
    SetVar(QStringLiteral("password"), Edit2->text());
    SetVar(QStringLiteral("NickName"), Edit1->text());
    SetVar(QStringLiteral("UseInternet"), QStringLiteral("1"));
    m_dispatcher.status().accountReplaced();
    // The account that went with a Save As copy is no longer this file's concern.
    clearAccountMove();
}

void TRegistrationWizard::AccountCheckDone()
{
    const QString error = m_exchange->error();
    const Reply reply = m_exchange->reply();
    Edit5Change();
    // The page was disabled while it waited; the user corrects the password or the code next.
    Edit5->setFocus();
    if (!error.isEmpty()) {
        if (m_certificateChange) {
            showConnectionError(error);
            return;
        }
        // Not reached: the account may be stored as it was typed, to be checked by the first
        // exchange, whose refusal the main window's status sign tells.
        if (ShowMsg(formatText(Txt(TextId::TxtWizardStoreUnchecked), {error}), DialogType::Confirmation,
                    mbYes | mbNo) != mrYes)
            return;
        // The contact-list fetch is the request that checks an account: it is asked for now.
        m_dispatcher.raise(TMessagesDispatcher::kContactList);
        storeExistingAccount();
        return;
    }
    if (reply.result != AccountCheckRequest::kAccepted) {
        ShowMessage(Txt(TextId::TxtWizardAccountRefused));
        return;
    }
    storeExistingAccount();
}

void TRegistrationWizard::storeExistingAccount()
{
    SetVar(QStringLiteral("login"), QString::number(UniqueCodeText::parse(Edit6->text()).value));
    SetVar(QStringLiteral("password"), Edit5->text());
    SetVar(QStringLiteral("UseInternet"), QStringLiteral("1"));
    m_dispatcher.status().accountReplaced();
    // The account that went with a Save As copy is no longer this file's concern.
    clearAccountMove();
    accept();
}

// Reports a failed exchange for both paths. m_certificateChange was filled just before the
// completion method ran, so it belongs to this exchange. When it is set, the certificate question
// replaces the plain message and the error text is not shown.
void TRegistrationWizard::showConnectionError(const QString& error)
{
    const QString lead = Txt(TextId::TxtWizardConnectionError);
    // A changed certificate: the box says so with both fingerprints and lets the user trust it.
    if (m_certificateChange) {
        askToTrustNewCertificate(*m_certificateChange, lead);
        return;
    }
    ShowMessage(lead + QStringLiteral("\n\r") + error);
}
