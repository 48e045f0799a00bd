/*
 * Wraps libsodium's Argon2id hash strings, which hold their own salt and costs; verifying
 * therefore takes no cost argument, and stored hashes stay valid when the costs for new ones
 * change.
 */
#include "PasswordHashing.h"

#include "ServerError.h"

#include <sodium.h>

#include <atomic>

namespace {
std::atomic<quint64> verifications{0};
}

PasswordHashCost PasswordHashCost::interactive()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHashCost PasswordHashCost::minimum()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

void initialiseSodium()
{
    // A repeated call returns 1, so only a negative value is a failure.
    if (sodium_init() < 0)
        throw ServerError(QStringLiteral("libsodium cannot start"));
}

QByteArray hashPassword(const QString& password, const PasswordHashCost& cost)
{
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                              cost.opsLimit, cost.memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw ServerError(QStringLiteral("Out of memory while hashing a password"));
    // The string ends with a 0 inside the buffer, so this copies just the text.
    return QByteArray(out);
}

bool verifyPassword(const QByteArray& hash, const QString& password)
{
    ++verifications;
    const QByteArray bytes = password.toUtf8();
    // A malformed hash string gives false, just as a wrong password does.
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

quint64 passwordVerificationCount()
{
    return verifications.load();
}
