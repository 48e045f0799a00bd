#pragma once

#include <QByteArray>
#include <QString>

class QSslCertificate;

// Decides, once the TLS handshake is done and before anything is sent, whether the server's
// certificate is trusted. Runs on the thread of the exchange.
class CertificatePolicy {
public:
    virtual ~CertificatePolicy() = default;
    // address: "host:port" as the destination names it; sha256: the SHA-256 digest of the
    // certificate's DER form. Raises MessagingError (CertificateRefused) to refuse it; any
    // other error it raises ends the exchange as well.
    virtual void check(const QString& address, const QByteArray& sha256) = 0;
};

// The SHA-256 digest of the certificate's DER form.
QByteArray certificateSha256(const QSslCertificate& certificate);
// "AB:CD:...": upper-case hexadecimal pairs, as certificate tools print fingerprints.
QString formatFingerprint(const QByteArray& sha256);
