/*
 * Builds the server's TLS configuration by checking the library, the certificate, the key and
 * their kinds in that order. Each failed check ends in one function that throws, so the settings
 * at the end are reached only with a readable certificate and key.
 */
#include "ServerTls.h"

#include "MessagingError.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

namespace {

[[noreturn]] void unusable(const QString& why)
{
    throw MessagingError(MessagingErrorKind::Tls, QStringLiteral("TLS cannot be set up: %1").arg(why));
}

// QSslKey must be told the algorithm, so each kind is tried until one parses. No passphrase is
// given, and text that fits no kind yields a null key.
QSslKey readKey(const QByteArray& pem)
{
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa, QSsl::Dh}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return {};
}

} // namespace

QSslConfiguration serverTlsConfiguration(const QByteArray& certificatePem, const QByteArray& keyPem)
{
    if (!QSslSocket::supportsSsl())
        unusable(QStringLiteral("no TLS library (%1)").arg(QSslSocket::sslLibraryVersionString()));
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificatePem, QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull())
        unusable(QStringLiteral("the certificate is not a PEM certificate"));
    const QSslKey key = readKey(keyPem);
    if (key.isNull())
        unusable(QStringLiteral("the key is not an unencrypted PEM private key"));
    // The first certificate of the chain is the server's own. Only the algorithm is compared: an
    // EC key beside an RSA certificate stops here.
    if (key.algorithm() != chain.first().publicKey().algorithm())
        unusable(QStringLiteral("the key does not belong to the certificate"));

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Clients show no certificate: without the system's CA certificates each connection's TLS
    // context is made without loading them all.
    configuration.setCaCertificates({});
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    return configuration;
}
