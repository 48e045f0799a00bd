#pragma once

#include <QSslConfiguration>

// The server's side of TLS: certificate chain and private key from PEM texts. Raises
// MessagingError (Tls) when either cannot be read or the key is of another kind than the
// certificate's.
QSslConfiguration serverTlsConfiguration(const QByteArray& certificatePem, const QByteArray& keyPem);
