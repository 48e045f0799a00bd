#include "TAboutBox.h"

#include "ProgramIcon.h"
#include "SupportMail.h"
#include "core/HandlerGuard.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Builds a label drawn as a link and owned by the parent. The shown text is escaped before it
// enters the markup, so an ampersand or angle bracket in it appears literally.
QLabel* linkLabel(QWidget* parent, const char* name, const QString& shown)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::RichText);
    // The link only starts the handler; what it opens is the box's own address.
    label->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(shown.toHtmlEscaped()));
    // If this were true, QLabel would open the link target itself and not emit linkActivated, so
    // neither click handler would run.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

QUrl TAboutBox::productPage()
{
    return QUrl(QStringLiteral("https://reelbook.example.org/"));
}

QString TAboutBox::supportAddress()
{
    return QStringLiteral("support@reelbook.example.org");
}

// The %20 is the encoded space in the subject. The pieces are joined with + because arg() would
// take %20 for a place marker.
QUrl TAboutBox::supportMailLink()
{
    return QUrl(QStringLiteral("mailto:") + supportAddress() + QStringLiteral("?subject=reelbook%201.0"),
                QUrl::StrictMode);
}

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setPixmap(programIcon().pixmap(64, 64));
    ProgramIcon->setAlignment(Qt::AlignCenter);

    ProductName = new QLabel(QStringLiteral("Reelbook"), Panel1);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont large = ProductName->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    large.setBold(true);
    ProductName->setFont(large);
    QPalette caption = ProductName->palette();
    // The colour is read from the active group but set for all groups, so the name keeps it when
    // the window is inactive.
    caption.setColor(QPalette::WindowText, caption.color(QPalette::Active, QPalette::Highlight));
    ProductName->setPalette(caption);
    ProductName->setAlignment(Qt::AlignCenter);

    Version = new QLabel(QStringLiteral("Version 1.0"), Panel1);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setAlignment(Qt::AlignCenter);

    Label1 = linkLabel(Panel1, "Label1", productPage().toString());
    Label2 = linkLabel(Panel1, "Label2", supportAddress());

    auto* inside = new QVBoxLayout(Panel1);
    inside->setContentsMargins(24, 16, 24, 16);
    inside->addWidget(ProgramIcon);
    inside->addWidget(ProductName);
    inside->addWidget(Version);
    inside->addSpacing(12);
    inside->addWidget(Label1);
    inside->addWidget(Label2);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Label1, &QLabel::linkActivated, this, guardedSlot([this] { Label1Click(); }));
    connect(Label2, &QLabel::linkActivated, this, guardedSlot([this] { Label2Click(); }));
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Centres the box, window frame included, on the parent's screen, or on the primary one without a
// parent. With 1920 by 1040 available from 0,0, a frame of 400 by 300 lands at 760,370.
void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    OKButton->setFocus();
}

void TAboutBox::Label1Click()
{
    QDesktopServices::openUrl(productPage());
}

void TAboutBox::Label2Click()
{
    writeToSupport(this);
}
