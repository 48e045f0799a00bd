#pragma once

#include <QByteArray>

#include <openssl/ssl.h>

#include <memory>

// The server's side of TLS: one OpenSSL context with the certificate chain and private key from
// PEM texts, TLS 1.2 or later, no client certificates asked for. Made once and shared by every
// connection (each of which only reads it), so that a handshake parses nothing again.
class ServerTlsContext {
public:
    // Raises MessagingError (Tls) when the certificate or the key cannot be read or the key
    // does not belong to the certificate.
    ServerTlsContext(const QByteArray& certificatePem, const QByteArray& keyPem);
    SSL_CTX* get() const { return m_context.get(); }

private:
    struct Free {
        void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
    };
    std::unique_ptr<SSL_CTX, Free> m_context;
};
