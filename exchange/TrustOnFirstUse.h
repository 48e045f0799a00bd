#pragma once

#include "messaging/CertificatePolicy.h"

#include <QString>

#include <optional>

// A server that showed another certificate than the one trusted for its address.
struct CertificateChange {
    QString address;
    QString pinned;
    QString offered;
};

// Trust on first use, for one exchange: the first certificate met at an address is trusted
// from then on, and a different one later is refused before anything is sent.
class TrustOnFirstUse : public CertificatePolicy {
public:
    // On the main thread: takes the address's pin as it stands now.
    explicit TrustOnFirstUse(const QString& serverAddress);

    // On the exchange's thread.
    void check(const QString& address, const QByteArray& sha256) override;

    // On the main thread once the exchange has ended: trusts a certificate met at an address
    // that had none (unless another exchange has pinned one meanwhile).
    void keepFirstMeeting();
    bool metFirstTime() const { return !m_met.isEmpty(); }
    // Set once check() has let a certificate through.
    bool passed() const { return m_passed; }
    // Set once check() has refused a certificate.
    const std::optional<CertificateChange>& refusal() const { return m_refusal; }

private:
    const QString m_serverAddress;
    const QString m_key;
    const QString m_pinned;
    QString m_met;
    bool m_passed = false;
    std::optional<CertificateChange> m_refusal;
};
