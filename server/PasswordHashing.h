#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// Argon2id costs for a new hash.
struct PasswordHashCost {
    unsigned long long opsLimit = 0;
    std::size_t memLimit = 0;
    static PasswordHashCost interactive();
    // The smallest costs libsodium takes; for tests that make many accounts.
    static PasswordHashCost minimum();
};

// Prepares libsodium; throws ServerError when it cannot start. Safe to call often.
void initialiseSodium();
// An Argon2id hash string (crypto_pwhash_str) of the password's UTF-8 bytes.
QByteArray hashPassword(const QString& password, const PasswordHashCost& cost);
// Checks a password against a hash string.
bool verifyPassword(const QByteArray& hash, const QString& password);
// How many times verifyPassword ran Argon2id in this process; tests read it.
quint64 passwordVerificationCount();
