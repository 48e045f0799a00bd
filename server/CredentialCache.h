#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

// Credentials that passed Argon2id, kept only as a keyed BLAKE2b digest of code and password
// under a key made at random for this object (one per server process). An entry holds the
// account's revision, so a changed account no longer matches even in another process.
class CredentialCache {
public:
    explicit CredentialCache(qsizetype capacity = 100000);
    ~CredentialCache();
    CredentialCache(const CredentialCache&) = delete;
    CredentialCache& operator=(const CredentialCache&) = delete;

    QByteArray digest(qint32 code, const QString& password) const;
    bool matches(qint32 code, const QByteArray& digest, qint32 revision) const;
    void remember(qint32 code, const QByteArray& digest, qint32 revision);
    void forget(qint32 code);

private:
    struct Entry {
        QByteArray digest;
        qint32 revision = 0;
    };
    unsigned char* m_key; // in memory that libsodium guards and wipes
    qsizetype m_capacity;
    mutable QMutex m_mutex;
    QHash<qint32, Entry> m_entries;
};
