#include "ServerAddressDialog.h"

#include "core/HandlerGuard.h"
#include "core/ReplaceableTexts.h"
#include "exchange/ExchangeStatus.h"
#include "exchange/PinnedCertificates.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* fingerprintField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setReadOnly(true);
    // Wide enough for the 95 characters of a SHA-256 fingerprint.
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QString(96, QLatin1Char('0'))));
    return field;
}

} // namespace

ServerAddressDialog::ServerAddressDialog(ExchangeStatus* status, QWidget* parent)
    : QDialog(parent)
    , m_status(status)
{
    setObjectName(QStringLiteral("ServerAddressDialog"));
    setWindowTitle(Txt(TextId::TxtServerAddressCaption));

    auto* prompt = new QLabel(Txt(TextId::TxtServerAddressPrompt), this);
    prompt->setObjectName(QStringLiteral("AddressLabel"));
    address = new QLineEdit(this);
    address->setObjectName(QStringLiteral("AddressEdit"));
    prompt->setBuddy(address);
    auto* trustedLabel = new QLabel(Txt(TextId::TxtTrustedCertificate), this);
    trustedLabel->setObjectName(QStringLiteral("TrustedLabel"));
    trusted = fingerprintField(this, "TrustedCertificate");
    refusedLabel = new QLabel(Txt(TextId::TxtRefusedCertificate), this);
    refusedLabel->setObjectName(QStringLiteral("RefusedLabel"));
    refused = fingerprintField(this, "RefusedCertificate");
    acceptCertificate = new QPushButton(Txt(TextId::TxtAcceptCertificate), this);
    acceptCertificate->setObjectName(QStringLiteral("AcceptCertificate"));
    acceptCertificate->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(address);
    layout->addSpacing(8);
    layout->addWidget(trustedLabel);
    layout->addWidget(trusted);
    layout->addWidget(refusedLabel);
    layout->addWidget(refused);
    layout->addWidget(acceptCertificate, 0, Qt::AlignLeft);
    layout->addStretch(1);
    layout->addWidget(buttons);

    connect(address, &QLineEdit::textChanged, this, [this] { showCertificates(); });
    connect(acceptCertificate, &QPushButton::clicked, this, guardedSlot([this] { trustRefused(); }));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (m_status)
        connect(m_status, &ExchangeStatus::changed, this, [this] { showCertificates(); });
    showCertificates();
}

QString ServerAddressDialog::textValue() const
{
    return address->text();
}

void ServerAddressDialog::setTextValue(const QString& text)
{
    address->setText(text);
    address->selectAll();
    address->setFocus();
}

void ServerAddressDialog::showCertificates()
{
    const QString typed = address->text().trimmed();
    const QString pin = PinnedCertificates::pinned(typed);
    trusted->setText(pin.isEmpty() ? Txt(TextId::TxtNoTrustedCertificate) : pin);
    const auto& change = m_status ? m_status->refusedCertificate() : std::nullopt;
    const bool offered = change && PinnedCertificates::key(change->address) == PinnedCertificates::key(typed);
    refused->setText(offered ? change->offered : QString());
    refusedLabel->setVisible(offered);
    refused->setVisible(offered);
    acceptCertificate->setVisible(offered);
}

void ServerAddressDialog::trustRefused()
{
    if (!m_status || !m_status->refusedCertificate())
        return;
    const CertificateChange change = *m_status->refusedCertificate();
    PinnedCertificates::pin(change.address, change.offered);
    // The focus was on the button that is hidden now.
    address->setFocus();
    m_status->certificateAccepted();
    emit certificateAccepted();
}
