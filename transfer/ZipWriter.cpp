#include "ZipWriter.h"

#include <zip.h>

#include <ctime>

namespace {

constexpr time_t kStamp = 946684800; // 2000-01-01

// The bytes a buffer source holds after an archive was written into it.
QByteArray contentsOf(zip_source_t* source)
{
    QByteArray bytes;
    if (zip_source_open(source) != 0)
        return bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
        bytes.resize(static_cast<qsizetype>(stat.size));
        if (zip_source_read(source, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
            bytes.clear();
    }
    zip_source_close(source);
    return bytes;
}

} // namespace

QByteArray zipArchiveOf(const QList<QPair<QString, QByteArray>>& members)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!target)
        return {};
    zip_source_keep(target); // the archive frees its source on close; the bytes are read after
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, nullptr);
    if (!archive) {
        zip_source_free(target);
        zip_source_free(target);
        return {};
    }
    bool ok = true;
    for (const auto& [name, bytes] : members) {
        zip_source_t* member =
            zip_source_buffer(archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        const zip_int64_t index = member ? zip_file_add(archive, name.toUtf8().constData(), member,
                                                        ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                                         : -1;
        if (index < 0) {
            zip_source_free(member);
            ok = false;
            break;
        }
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kStamp, 0); // the same bytes every time
    }
    if (!ok || zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(target);
        return {};
    }
    QByteArray bytes = contentsOf(target);
    zip_source_free(target);
    return bytes;
}
