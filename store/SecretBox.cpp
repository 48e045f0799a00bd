#include "SecretBox.h"

#include "core/CatalogueError.h"
#include "core/SettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Tells a sealed value from plain text. If it changed, values already stored would be handed back
// as if they were plain.
const QByteArray kPrefix = QByteArrayLiteral("sbx1:");

void ensureSodium()
{
    // sodium_init() returns 1 when the library is already set up, so only a negative result is a
    // failure.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw CatalogueError(QStringLiteral("The cryptography library could not be initialised."));
}

bool readKey(const QString& path, QByteArray& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    key = file.readAll();
    // The cipher reads exactly this many bytes, so a file of any other size does not count as a
    // key.
    return key.size() == crypto_secretbox_KEYBYTES;
}

QByteArray loadOrCreateKey()
{
    ensureSodium();
    const QString path = secretKeyPath();
    QByteArray key;
    if (readKey(path, key))
        return key;
    QDir().mkpath(QFileInfo(path).absolutePath());
    key.resize(crypto_secretbox_KEYBYTES);
    randombytes_buf(key.data(), static_cast<size_t>(key.size()));
    const QByteArray encoded = QFile::encodeName(path);
    // O_EXCL lets only one process create the file and keeps an existing one from being
    // overwritten, even one of the wrong size. The mode is given at creation, so the file is not
    // open to other users even briefly.
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Another run made it meanwhile.
        if (errno == EEXIST && readKey(path, key))
            return key;
        throw CatalogueError(QStringLiteral("The key file \"%1\" cannot be made: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // A short write counts as a failure, and close() may be the first to report a write error.
    const bool written = ::write(fd, key.constData(), static_cast<size_t>(key.size())) == key.size();
    const bool closed = ::close(fd) == 0;
    // A partial file left behind would make later attempts fail on O_EXCL.
    if (!written || !closed) {
        ::unlink(encoded.constData());
        throw CatalogueError(QStringLiteral("The key file \"%1\" cannot be written.").arg(path));
    }
    return key;
}

} // namespace

QString secretKeyPath()
{
    return settingsFolder() + QStringLiteral("/Reelbook.key");
}

QString protectSecret(const QString& plain)
{
    const QByteArray key = loadOrCreateKey();
    const QByteArray message = plain.toUtf8();
    // The layout is 24 bytes of nonce, 16 of tag, then the text: 8 bytes of text make 48, or 64
    // Base64 characters after the prefix.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // Each call needs a new nonce, as reusing one under the same key would expose the texts.
    // Sealing the same text twice therefore gives different results.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return QString::fromLatin1(kPrefix + sealed.toBase64());
}

QString unprotectSecret(const QString& stored)
{
    if (!stored.startsWith(QLatin1String(kPrefix)))
        return stored;
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    // Anything shorter cannot hold nonce and tag, and the sizes computed below would become
    // negative.
    if (sealed.size() < static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return {};
    ensureSodium();
    QByteArray key;
    if (!readKey(secretKeyPath(), key))
        return {};
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const qsizetype cipherSize = sealed.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherSize - crypto_secretbox_MACBYTES, '\0');
    // The tag is checked before anything is decrypted, so a wrong key or a changed byte ends here.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherSize), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return {};
    return QString::fromUtf8(plain);
}
