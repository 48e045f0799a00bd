#include "TrustOnFirstUse.h"

#include "PinnedCertificates.h"
#include "messaging/MessagingError.h"

TrustOnFirstUse::TrustOnFirstUse(const QString& serverAddress)
    : m_serverAddress(serverAddress)
    , m_key(PinnedCertificates::key(serverAddress))
    , m_pinned(PinnedCertificates::pinned(serverAddress))
{
}

void TrustOnFirstUse::check(const QString& address, const QByteArray& sha256)
{
    const QString offered = formatFingerprint(sha256);
    // The pin taken belongs to one address: a certificate from any other is not judged by it.
    if (PinnedCertificates::key(address) != m_key)
        throw MessagingError(MessagingErrorKind::CertificateRefused,
                             QStringLiteral("The certificate of %1 (SHA-256 %2) was checked against the pin "
                                            "of %3; nothing was sent")
                                 .arg(address, offered, m_serverAddress));
    if (m_pinned.isEmpty()) {
        m_met = offered;
        m_passed = true;
        return;
    }
    if (offered.compare(m_pinned, Qt::CaseInsensitive) == 0) {
        m_passed = true;
        return;
    }
    m_refusal = CertificateChange{m_serverAddress, m_pinned, offered};
    throw MessagingError(MessagingErrorKind::CertificateRefused,
                         QStringLiteral("The certificate of %1 has changed: trusted SHA-256 %2, "
                                        "offered SHA-256 %3; nothing was sent")
                             .arg(address, m_pinned, offered));
}

void TrustOnFirstUse::keepFirstMeeting()
{
    // Looks the pin up again, since m_pinned may be out of date by now.
    if (m_met.isEmpty() || !PinnedCertificates::pinned(m_serverAddress).isEmpty())
        return;
    PinnedCertificates::pin(m_serverAddress, m_met);
}
