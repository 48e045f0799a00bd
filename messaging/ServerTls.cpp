#include "ServerTls.h"

#include "MessagingError.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <vector>

namespace {

[[noreturn]] void unusable(const QString& why)
{
    // What OpenSSL queued on the way is of no use to the next caller on this thread.
    ERR_clear_error();
    throw MessagingError(MessagingErrorKind::Tls, QStringLiteral("TLS cannot be set up: %1").arg(why));
}

struct FreeBio {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, FreeBio>;
struct FreeX509 {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Certificate = std::unique_ptr<X509, FreeX509>;
struct FreeKey {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, FreeKey>;

Bio readFrom(const QByteArray& pem)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        unusable(QStringLiteral("out of memory"));
    return bio;
}

// An encrypted key is refused rather than asked a passphrase for on the terminal.
int noPassphrase(char*, int, int, void*)
{
    return -1;
}

} // namespace

ServerTlsContext::ServerTlsContext(const QByteArray& certificatePem, const QByteArray& keyPem)
{
    std::vector<Certificate> chain;
    const Bio certificates = readFrom(certificatePem);
    while (X509* certificate = PEM_read_bio_X509(certificates.get(), nullptr, noPassphrase, nullptr))
        chain.emplace_back(certificate);
    if (chain.empty())
        unusable(QStringLiteral("the certificate is not a PEM certificate"));
    const Key key(PEM_read_bio_PrivateKey(readFrom(keyPem).get(), nullptr, noPassphrase, nullptr));
    if (!key)
        unusable(QStringLiteral("the key is not an unencrypted PEM private key"));

    m_context.reset(SSL_CTX_new(TLS_server_method()));
    if (!m_context || SSL_CTX_set_min_proto_version(m_context.get(), TLS1_2_VERSION) != 1)
        unusable(
            QStringLiteral("no TLS context (%1)").arg(QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION))));
    if (SSL_CTX_use_certificate(m_context.get(), chain.front().get()) != 1)
        unusable(QStringLiteral("the certificate is not usable"));
    for (std::size_t i = 1; i < chain.size(); ++i) {
        if (SSL_CTX_add1_chain_cert(m_context.get(), chain[i].get()) != 1)
            unusable(QStringLiteral("the certificate chain is not usable"));
    }
    if (SSL_CTX_use_PrivateKey(m_context.get(), key.get()) != 1 ||
        SSL_CTX_check_private_key(m_context.get()) != 1)
        unusable(QStringLiteral("the key does not belong to the certificate"));
    SSL_CTX_set_verify(m_context.get(), SSL_VERIFY_NONE, nullptr);
    // Sessions resume from tickets alone: a cache on this side would only grow, under a lock
    // that every I/O thread takes.
    SSL_CTX_set_session_cache_mode(m_context.get(), SSL_SESS_CACHE_OFF);
    ERR_clear_error();
}
