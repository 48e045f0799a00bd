#include "ZipArchive.h"

#include "TransferRefusal.h"

#include "core/ReplaceableTexts.h"

#include <QFile>

#include <zip.h>

namespace {

constexpr int64_t kMegabyte = 1024 * 1024;

[[noreturn]] void refuse(TextId id, const QStringList& args)
{
    throw TransferRefusal(formatText(Txt(id), args));
}

QString megabytes(int64_t bytes)
{
    return QString::number(bytes / kMegabyte);
}

} // namespace

struct ZipArchive::Handle {
    QByteArray bytes; // what a buffer source reads; must outlive the archive
    zip_t* archive = nullptr;

    ~Handle()
    {
        if (archive)
            zip_discard(archive);
    }
};

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle, const QString& source, const ZipLimits& limits)
    : m_handle(std::move(handle))
    , m_source(source)
    , m_limits(limits)
{
    survey();
}

ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

bool ZipArchive::looksLikeZip(QByteArrayView head)
{
    // A local file header, or the end record of an archive with no members.
    return head.startsWith(QByteArrayView("PK\x03\x04", 4)) ||
           head.startsWith(QByteArrayView("PK\x05\x06", 4));
}

ZipArchive ZipArchive::fromBytes(QByteArray bytes, const QString& source, const ZipLimits& limits)
{
    if (!looksLikeZip(bytes))
        refuse(TextId::ErrImportZipDamaged, {source});
    auto handle = std::make_unique<Handle>();
    handle->bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(
        handle->bytes.constData(), static_cast<zip_uint64_t>(handle->bytes.size()), 0, &error);
    if (buffer)
        handle->archive = zip_open_from_source(buffer, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (buffer && !handle->archive)
        zip_source_free(buffer);
    zip_error_fini(&error);
    if (!handle->archive)
        refuse(TextId::ErrImportZipDamaged, {source});
    return ZipArchive(std::move(handle), source, limits);
}

ZipArchive ZipArchive::fromFile(const QString& path, const ZipLimits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !looksLikeZip(file.peek(4)))
        refuse(TextId::ErrImportZipDamaged, {path});
    file.close();
    auto handle = std::make_unique<Handle>();
    int error = 0;
    handle->archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!handle->archive)
        refuse(TextId::ErrImportZipDamaged, {path});
    return ZipArchive(std::move(handle), path, limits);
}

// Takes the members' names and checks their declared sizes, before anything is inflated.
void ZipArchive::survey()
{
    zip_t* archive = m_handle->archive;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        refuse(TextId::ErrImportZipDamaged, {m_source});
    int64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, ZIP_FL_ENC_GUESS, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
            !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE))
            refuse(TextId::ErrImportZipDamaged, {m_source});
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(u'/'))
            continue;

        const auto size = static_cast<int64_t>(std::min<zip_uint64_t>(stat.size, INT64_MAX));
        const auto packed = static_cast<int64_t>(std::min<zip_uint64_t>(stat.comp_size, INT64_MAX));
        if (size > m_limits.memberBytes)
            refuse(TextId::ErrImportZipMemberTooLarge, {name, m_source, megabytes(m_limits.memberBytes)});
        if (size > m_limits.bombFloorBytes && size / std::max<int64_t>(packed, 1) > m_limits.bombRatio)
            refuse(TextId::ErrImportZipBomb,
                   {name, m_source, QString::number(size / std::max<int64_t>(packed, 1))});
        total += size;
        if (total > m_limits.totalBytes)
            refuse(TextId::ErrImportZipTooLarge, {m_source, megabytes(m_limits.totalBytes)});

        const bool encrypted =
            (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
        const bool known = (stat.valid & ZIP_STAT_COMP_METHOD) &&
                           zip_compression_method_supported(static_cast<zip_int32_t>(stat.comp_method), 0);
        if (encrypted || !known)
            refuse(TextId::ErrImportZipUnsupported, {name, m_source});

        // A repeated name keeps its first member.
        if (!m_index.contains(name)) {
            m_index.insert(name, index);
            m_declaredSize.insert(name, size);
            m_names.append(name);
        }
    }
}

QByteArray ZipArchive::read(const QString& name)
{
    const auto found = m_index.constFind(name);
    if (found == m_index.constEnd())
        refuse(TextId::ErrImportZipNoMember, {m_source, name});
    const int64_t declared = m_declaredSize.value(name);

    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(m_handle->archive, *found, 0),
                                                           &zip_fclose);
    if (!file)
        refuse(TextId::ErrImportZipDamaged, {m_source});

    // Reads past the declared size, so that a member that holds more than it says is found
    // out, and stops at the caps.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(declared));
    char chunk[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), chunk, sizeof chunk);
        if (got < 0)
            refuse(TextId::ErrImportZipDamaged, {m_source});
        if (got == 0)
            break;
        if (bytes.size() + got > m_limits.memberBytes)
            refuse(TextId::ErrImportZipMemberTooLarge, {name, m_source, megabytes(m_limits.memberBytes)});
        if (m_inflated + got > m_limits.totalBytes)
            refuse(TextId::ErrImportZipTooLarge, {m_source, megabytes(m_limits.totalBytes)});
        if (bytes.size() + got > declared)
            refuse(TextId::ErrImportZipDamaged, {m_source});
        bytes.append(chunk, static_cast<qsizetype>(got));
        m_inflated += got;
    }
    if (bytes.size() != declared)
        refuse(TextId::ErrImportZipDamaged, {m_source});
    return bytes;
}
