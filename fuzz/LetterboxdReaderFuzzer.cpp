// Drives the Letterboxd reader with raw bytes, as one CSV file or an export, and with the bytes
// cut at each 0x1E into the files of an export, read as a ZIP and as separate files.

#include "transfer/LetterboxdReader.h"
#include "transfer/TransferRefusal.h"
#include "transfer/ZipArchive.h"
#include "transfer/ZipWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void check(const TransferBatch& batch)
{
    for (const TransferRecord& record : batch.records) {
        if (record.title.isEmpty() || record.rating < 0 || record.rating > 10)
            std::abort();
        // The watchlist's titles are the unseen ones in its folder.
        if (!record.folderPath.isEmpty() &&
            (record.folderPath != QStringList{kLetterboxdWatchlistFolder} || record.seen != false))
            std::abort();
    }
}

template <typename Read> void guarded(Read read)
{
    try {
        check(read());
    } catch (const TransferRefusal& refusal) {
        if (refusal.message().isEmpty())
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    guarded([&] { return readLetterboxd(input, QStringLiteral("watched.csv")); });
    if (ZipArchive::looksLikeZip(input))
        return 0;

    static const QString names[] = {QStringLiteral("watched.csv"), QStringLiteral("diary.csv"),
                                    QStringLiteral("reviews.csv"), QStringLiteral("ratings.csv"),
                                    QStringLiteral("watchlist.csv")};
    QList<QPair<QString, QByteArray>> files;
    const QList<QByteArray> parts = input.split('\x1e');
    for (qsizetype i = 0; i < parts.size() && i < 5; ++i)
        files.append({names[i], parts[i]});
    guarded([&] { return readLetterboxd(zipArchiveOf(files), QStringLiteral("export.zip")); });
    guarded([&] { return readLetterboxdFiles(files); });
    return 0;
}
