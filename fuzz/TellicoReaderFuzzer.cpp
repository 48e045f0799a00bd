// Drives the Tellico reader with raw bytes, as a bare XML file or a data file, and with the
// same bytes as the tellico.xml of a data file that has a cover.

#include "transfer/TellicoReader.h"
#include "transfer/TransferRefusal.h"
#include "transfer/ZipArchive.h"
#include "transfer/ZipWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void read(const QByteArray& bytes)
{
    try {
        const TransferBatch batch = readTellico(bytes, QStringLiteral("fuzz.tc"));
        for (const TransferRecord& record : batch.records) {
            // What is taken is whole: a title, a rating of the catalogue's scale.
            if (record.title.trimmed().isEmpty() || record.rating < 0 || record.rating > 10 ||
                record.rating % 2)
                std::abort();
        }
        for (const SkippedRow& row : batch.skipped) {
            if (row.line <= 0 || row.reason.isEmpty())
                std::abort();
        }
    } catch (const TransferRefusal& refusal) {
        if (refusal.message().isEmpty())
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    read(input);
    if (!ZipArchive::looksLikeZip(input))
        read(zipArchiveOf(
            {{QStringLiteral("tellico.xml"), input}, {QStringLiteral("images/1.png"), "cover"}}));
    return 0;
}
