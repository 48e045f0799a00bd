/*
 * Turns a certificate into the SHA-256 digest a CertificatePolicy is given, and a digest into
 * readable text.
 */
#include "CertificatePolicy.h"

#include <QCryptographicHash>
#include <QSslCertificate>

QByteArray certificateSha256(const QSslCertificate& certificate)
{
    return QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256);
}

QString formatFingerprint(const QByteArray& sha256)
{
    return QString::fromLatin1(sha256.toHex(':').toUpper());
}
