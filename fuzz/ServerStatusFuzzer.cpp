#include "messaging/MessagingError.h"
#include "messaging/ServerStatusRecord.h"

#include <cstddef>
#include <cstdint>

// A status reply from a peer laid over the request, as the status worker reads it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray request = TServerStatus{}.encode();
    try {
        const TServerStatus status = TServerStatus::fromReply(
            request, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        (void)status.notice.size();
        (void)status.address.size();
    } catch (const MessagingError&) {
    }
    return 0;
}
