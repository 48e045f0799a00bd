#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// How much an archive may unpack to. A member larger than memberBytes, members adding up to
// more than totalBytes, or one that declares more than bombRatio times its packed size (once
// it is over bombFloorBytes) is refused before anything is inflated; what is inflated is
// counted against the same caps whatever the headers said.
struct ZipLimits {
    int64_t memberBytes = int64_t{200} * 1024 * 1024;
    int64_t totalBytes = int64_t{1024} * 1024 * 1024;
    int64_t bombRatio = 200;
    int64_t bombFloorBytes = int64_t{1024} * 1024;
};

// A ZIP archive opened for reading, from memory or from a file. Members are found by name and
// read into memory; their names are never used as paths. Every failure, a damaged archive
// included, throws TransferRefusal with a message for the user.
class ZipArchive {
public:
    // The archive's bytes, named source in the messages.
    static ZipArchive fromBytes(QByteArray bytes, const QString& source, const ZipLimits& limits = {});
    static ZipArchive fromFile(const QString& path, const ZipLimits& limits = {});
    // Whether the bytes begin as a ZIP archive does.
    static bool looksLikeZip(QByteArrayView head);

    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    // The members' names (folders left out), in the archive's order.
    const QStringList& names() const { return m_names; }
    bool contains(const QString& name) const { return m_index.contains(name); }
    // The unpacked bytes of a member; throws TransferRefusal when there is none of that name.
    QByteArray read(const QString& name);

private:
    struct Handle;
    ZipArchive(std::unique_ptr<Handle> handle, const QString& source, const ZipLimits& limits);
    void survey();

    std::unique_ptr<Handle> m_handle;
    QString m_source;
    ZipLimits m_limits;
    QStringList m_names;
    QHash<QString, uint64_t> m_index;
    QHash<QString, int64_t> m_declaredSize;
    int64_t m_inflated = 0; // over every read, against totalBytes
};
