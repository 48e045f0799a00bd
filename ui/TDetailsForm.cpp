#include "TDetailsForm.h"

#include "core/HandlerGuard.h"
#include "core/ReplaceableTexts.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QLabel* label(QWidget* parent, const char* name)
{
    auto* widget = new QLabel(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLineEdit* readOnlyEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    return edit;
}

// Builds a copy button without a caption; applyTexts supplies it. Without auto-default, a focused
// copy button does not become the dialog's default, so Enter still goes to Button1.
QPushButton* copyButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent->style()->standardIcon(QStyle::SP_FileLinkIcon), QString(), parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

TDetailsForm::TDetailsForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DetailsForm"));
    setMinimumSize(345, 290);
    QFont font(QStringLiteral("Verdana"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // One page, its tab hidden: the page control only frames the fields.
    PageControl1->setTabBarAutoHide(true);
    auto* page = new QWidget(PageControl1);
    page->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(page, QString());

    Label1 = label(page, "Label1");
    Label2 = label(page, "Label2");
    Label2->setTextFormat(Qt::PlainText);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label3 = label(page, "Label3");
    Edit1 = readOnlyEdit(page, "Edit1");
    Label3->setBuddy(Edit1);
    BitBtn1 = copyButton(page, "BitBtn1");
    Label4 = label(page, "Label4");
    Edit2 = readOnlyEdit(page, "Edit2");
    Edit2->setEchoMode(QLineEdit::Password);
    Label4->setBuddy(Edit2);
    BitBtn2 = copyButton(page, "BitBtn2");
    ShowPassword = new QCheckBox(page);
    ShowPassword->setObjectName(QStringLiteral("ShowPassword"));
    CertificateLabel = label(page, "CertificateLabel");
    CertificateLabel->setWordWrap(true);
    Certificate = readOnlyEdit(page, "Certificate");
    CertificateLabel->setBuddy(Certificate);

    auto* fields = new QVBoxLayout(page);
    fields->addWidget(Label1);
    fields->addWidget(Label2);
    fields->addSpacing(8);
    fields->addWidget(Label3);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(Edit1, 1);
    codeRow->addWidget(BitBtn1);
    fields->addLayout(codeRow);
    fields->addSpacing(8);
    fields->addWidget(Label4);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(Edit2, 1);
    passwordRow->addWidget(BitBtn2);
    fields->addLayout(passwordRow);
    fields->addWidget(ShowPassword);
    fields->addSpacing(8);
    fields->addWidget(CertificateLabel);
    fields->addWidget(Certificate);
    fields->addStretch(1);

    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, guardedSlot([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guardedSlot([this] { BitBtn2Click(); }));
    connect(ShowPassword, &QCheckBox::toggled, this, &TDetailsForm::ShowPasswordClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    applyTexts();
}

void TDetailsForm::applyTexts(const Language& language)
{
    const auto text = [&](int key, const QString& builtIn) {
        return language.text(u"Details", key, builtIn);
    };
    setWindowTitle(text(1, QStringLiteral("User Details")));
    Label1->setText(text(2, QStringLiteral("Nickname:")));
    Label3->setText(text(3, QStringLiteral("Unique code:")));
    Label4->setText(text(4, QStringLiteral("Password:")));
    Button1->setText(text(5, QStringLiteral("Ok")));
    // The wizard's copy button gives both of these their text.
    const QString copy = language.text(u"RegistrationWizard", 35, QStringLiteral("Copy to Clipboard"));
    BitBtn1->setText(copy);
    BitBtn2->setText(copy);
    ShowPassword->setText(Txt(TextId::TxtShowPassword));
    CertificateLabel->setText(Txt(TextId::TxtTrustedCertificate));
}

// Escape and the window's close button both arrive here, so the caller gets Accepted for them as
// for the button.
void TDetailsForm::reject()
{
    accept();
}

// The fields are filled before the base class handles the event, so the dialog does not come up
// with the values of an earlier show.
void TDetailsForm::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TDetailsForm::FormShow()
{
    Label2->setText(nickName);
    Edit1->setText(uniqueCode);
    Edit2->setText(password);
    ShowPassword->setChecked(false);
    Certificate->setText(serverCertificate.isEmpty() ? Txt(TextId::TxtNoTrustedCertificate)
                                                     : serverCertificate);
    Certificate->setCursorPosition(0);
    Button1->setFocus();
}

void TDetailsForm::BitBtn1Click()
{
    QGuiApplication::clipboard()->setText(Edit1->text());
}

void TDetailsForm::BitBtn2Click()
{
    // The clipboard takes ownership of this object, so it must not be deleted here. Mime data is
    // used instead of setText because the password travels with a second format beside the text.
    auto* data = new QMimeData;
    data->setText(Edit2->text());
    // Asks clipboard managers that honour it to keep the password out of their history.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data);
}

void TDetailsForm::ShowPasswordClick(bool shown)
{
    Edit2->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}
