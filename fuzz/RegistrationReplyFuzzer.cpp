#include "messaging/RegistrationRecords.h"

#include <cstddef>
#include <cstdint>

// A registration reply from a peer: the first byte picks the result code (1, 2 or another),
// the rest is the payload. The same bytes are also read as a typed unique code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qint32 result = data[0] % 3 == 0 ? 7 : data[0] % 3;
    const QByteArray payload(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const RegistrationReply reply = RegistrationReply::decode(result, payload);
    if (reply.reason.size() > RegistrationReply::kMaxReasonLength)
        __builtin_trap();
    if (reply.outcome == RegistrationReply::Created && reply.uniqueCode <= 0)
        __builtin_trap();
    const UniqueCodeText code = UniqueCodeText::parse(QString::fromUtf8(payload));
    if (code.value < 0)
        __builtin_trap();
    return 0;
}
