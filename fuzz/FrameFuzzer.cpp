// Drives the frame decoder with raw bytes, with the same bytes resealed so that the checks
// behind the seal are reached, and with frames built from the input and then damaged.

#include "messaging/Frame.h"
#include "messaging/MessagingError.h"

#include <QtEndian>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

namespace {
void reseal(QByteArray& frame)
{
    const auto* bytes = reinterpret_cast<const Bytef*>(frame.constData());
    uLong sum = adler32(0L, Z_NULL, 0);
    sum = adler32(sum, bytes, 32);
    sum = adler32(sum, bytes + kFrameHeaderSize, static_cast<uInt>(frame.size() - kFrameHeaderSize));
    qToLittleEndian<quint32>(static_cast<quint32>(sum), frame.data() + 32);
}

void decode(QByteArrayView bytes)
{
    try {
        const Frame frame = decodeFrame(bytes);
        // Whatever decodes must encode to a frame that decodes to the same.
        if (!(decodeFrame(encodeFrame(frame)) == frame))
            std::abort();
    } catch (const MessagingError&) {
    }
}

// The first 14 input bytes choose the fields and the damage; the rest is the payload.
void buildAndDamage(QByteArrayView input)
{
    if (input.size() < 14)
        return;
    const char* in = input.data();
    Frame frame;
    frame.kind = static_cast<FrameKind>(1 + static_cast<quint8>(in[0]) % 3);
    frame.replyData = (in[1] & 1) != 0;
    frame.code = qFromLittleEndian<qint32>(in + 2);
    frame.param1 = qFromLittleEndian<qint32>(in + 6);
    frame.queue = QString::fromLatin1(in + 10, static_cast<quint8>(in[1]) % 5);
    frame.payload = input.sliced(14).toByteArray();
    QByteArray bytes = encodeFrame(frame);
    if (!(decodeFrame(bytes) == frame))
        std::abort();

    const quint16 at = qFromLittleEndian<quint16>(in + 10);
    bytes[at % bytes.size()] ^= static_cast<char>(in[12] | 1);
    if (in[13] & 1)
        reseal(bytes);
    decode(bytes);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    decode(input);
    if (input.size() >= kFrameHeaderSize) {
        QByteArray resealed = input.toByteArray();
        reseal(resealed);
        decode(resealed);
    }
    buildAndDamage(input);
    return 0;
}
