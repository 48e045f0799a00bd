#include "CredentialCache.h"

#include "PasswordHashing.h"
#include "ServerError.h"

#include <QMutexLocker>

#include <sodium.h>

CredentialCache::CredentialCache(qsizetype capacity)
    : m_capacity(capacity)
{
    initialiseSodium();
    m_key = static_cast<unsigned char*>(sodium_malloc(crypto_generichash_KEYBYTES));
    if (!m_key)
        throw ServerError(QStringLiteral("Out of memory for the credential key"));
    crypto_generichash_keygen(m_key);
}

CredentialCache::~CredentialCache()
{
    sodium_free(m_key);
}

QByteArray CredentialCache::digest(qint32 code, const QString& password) const
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, m_key, crypto_generichash_KEYBYTES, crypto_generichash_BYTES);
    const quint32 bits = static_cast<quint32>(code);
    const unsigned char codeBytes[4] = {
        static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
        static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    crypto_generichash_update(&state, codeBytes, sizeof codeBytes);
    const QByteArray bytes = password.toUtf8();
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(bytes.constData()),
                              static_cast<unsigned long long>(bytes.size()));
    QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(out.data()), crypto_generichash_BYTES);
    return out;
}

bool CredentialCache::matches(qint32 code, const QByteArray& digest, qint32 revision) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(code);
    if (it == m_entries.constEnd() || it->revision != revision || it->digest.size() != digest.size())
        return false;
    return sodium_memcmp(it->digest.constData(), digest.constData(), static_cast<size_t>(digest.size())) == 0;
}

void CredentialCache::remember(qint32 code, const QByteArray& digest, qint32 revision)
{
    QMutexLocker lock(&m_mutex);
    // Bounded: when full, start again; each account then pays Argon2id once more.
    if (m_entries.size() >= m_capacity && !m_entries.contains(code))
        m_entries.clear();
    m_entries.insert(code, Entry{digest, revision});
}

void CredentialCache::forget(qint32 code)
{
    QMutexLocker lock(&m_mutex);
    m_entries.remove(code);
}
