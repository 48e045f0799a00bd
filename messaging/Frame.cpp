/*
 * Converts between a Frame and its bytes on the wire. Encoding compresses the payload, lays out
 * header, queue name and payload, and seals the result last. Decoding goes the other way in a
 * fixed order: frameSizeFromHeader judges the header, then the total size and the checksum must
 * match, and only then is the payload inflated. A reader on a connection can call
 * frameSizeFromHeader alone on the first 36 bytes to learn how much is still to come.
 */
#include "Frame.h"

#include "MessagingError.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <new>

namespace {
constexpr char kMagic[4] = {'R', 'B', 'M', 'F'};
constexpr quint16 kVersion = 1;
constexpr int kCompressionLevel = 5;
constexpr quint8 kFlagReplyData = 0x01;
// Offset of the checksum field, which is also the number of header bytes the checksum covers.
constexpr qsizetype kSealOffset = 32;

[[noreturn]] void fail(MessagingErrorKind kind, const QString& message)
{
    throw MessagingError(kind, message);
}

[[noreturn]] void oversized(qint64 bytes, qsizetype limit = kMaxFramePayload)
{
    fail(MessagingErrorKind::Oversized,
         QStringLiteral("frame announces %1 payload bytes, more than the limit of %2").arg(bytes).arg(limit));
}

template <typename T> T readLE(const char* at)
{
    return qFromLittleEndian<T>(at);
}

template <typename T> void writeLE(char* at, T value)
{
    qToLittleEndian<T>(value, at);
}

const Bytef* bytef(const char* data)
{
    return reinterpret_cast<const Bytef*>(data);
}

// Skips the checksum's own four bytes (32..35), so the result is the same whether the field is
// still zero or already filled. The frame must hold at least the whole header.
quint32 seal(QByteArrayView frame)
{
    // With a null buffer adler32() returns its starting value, from which the two calls below run
    // on as if the parts were contiguous.
    uLong sum = adler32(0L, Z_NULL, 0);
    sum = adler32(sum, bytef(frame.data()), kSealOffset);
    const QByteArrayView rest = frame.sliced(kFrameHeaderSize);
    sum = adler32(sum, bytef(rest.data()), static_cast<uInt>(rest.size()));
    return static_cast<quint32>(sum);
}

QByteArray deflatePayload(const QByteArray& payload)
{
    // zlib would turn empty input into a few bytes of stream; staying empty keeps the rule that
    // one length is 0 exactly when the other is.
    if (payload.isEmpty())
        return {};
    // The upper bound for this input length, so compress2() has room enough. It then overwrites
    // size with the bytes really used, to which the buffer is cut.
    uLongf size = compressBound(static_cast<uLong>(payload.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size, bytef(payload.constData()),
                             static_cast<uLong>(payload.size()), kCompressionLevel);
    if (rc == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (rc != Z_OK)
        fail(MessagingErrorKind::BadFrame, QStringLiteral("payload does not compress"));
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

// Owns zlib's inflate state and releases it on each way out of inflatePayload, the raising ones
// included. It is not copyable, because two copies would release the same state.
class InflateStream {
public:
    InflateStream()
    {
        if (inflateInit(&z) != Z_OK)
            throw std::bad_alloc();
    }
    ~InflateStream() { inflateEnd(&z); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    z_stream z{};
};

[[noreturn]] void badPayload()
{
    fail(MessagingErrorKind::BadFrame,
         QStringLiteral("compressed payload does not inflate to its announced size"));
}

// Inflates into a buffer that grows with the output, so a false announced size costs nothing.
QByteArray inflatePayload(QByteArrayView compressed, qsizetype size)
{
    // The header check has already made sure that the compressed part is empty too.
    if (size == 0)
        return {};
    InflateStream stream;
    z_stream& z = stream.z;
    // next_in may be declared without const, but inflate() does not write to its input.
    z.next_in = const_cast<Bytef*>(bytef(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());

    QByteArray out;
    qsizetype have = 0;
    int rc = Z_OK;
    while (have < size) {
        // The buffer starts at 64 KiB and doubles up to the announced size: for 200000 bytes it is
        // 65536, 131072, then 200000.
        if (have == out.size())
            out.resize(std::min(size, std::max<qsizetype>(out.size() * 2, 64 * 1024)));
        z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
        z.avail_out = static_cast<uInt>(out.size() - have);
        rc = inflate(&z, Z_NO_FLUSH);
        // avail_out is the room left over, so the difference is the output written so far.
        have = out.size() - z.avail_out;
        if (rc == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (rc == Z_STREAM_END)
            break;
        // Input that runs out early ends here as well: once inflate() can make no progress it
        // returns Z_BUF_ERROR.
        if (rc != Z_OK)
            badPayload();
    }
    // inflate() can fill the output before it has read the stream's trailer, so a correct stream
    // may still stand at Z_OK. One spare byte lets it finish; if that byte gets used, the payload
    // is longer than announced.
    if (rc != Z_STREAM_END) {
        // The output is full: the stream must end here without another byte.
        Bytef spare = 0;
        z.next_out = &spare;
        z.avail_out = 1;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (rc != Z_STREAM_END || z.avail_out != 1)
            badPayload();
    }
    // Refuses a stream that ended before the announced size and bytes left over behind its end.
    // Past this test the buffer is exactly size bytes long and needs no cut.
    if (have != size || z.avail_in != 0)
        badPayload();
    return out;
}
} // namespace

QByteArray encodeFrame(const Frame& frame)
{
    const QByteArray queue = frame.queue.toUtf8();
    if (queue.size() > kMaxQueueNameBytes)
        fail(
            MessagingErrorKind::Oversized,
            QStringLiteral("queue name of %1 bytes, more than %2").arg(queue.size()).arg(kMaxQueueNameBytes));
    if (frame.payload.size() > kMaxFramePayload)
        oversized(frame.payload.size());
    // Checked again after compression, since data that does not compress comes out slightly larger
    // than it went in.
    const QByteArray compressed = deflatePayload(frame.payload);
    if (compressed.size() > kMaxFramePayload)
        oversized(compressed.size());

    QByteArray out(kFrameHeaderSize, '\0');
    // Valid only until the appends below, which may move the buffer; the seal therefore asks for
    // out.data() again.
    char* h = out.data();
    std::copy(std::begin(kMagic), std::end(kMagic), h);
    writeLE<quint16>(h + 4, kVersion);
    h[6] = static_cast<char>(frame.kind);
    h[7] = static_cast<char>(frame.replyData ? kFlagReplyData : 0);
    writeLE<qint32>(h + 8, frame.code);
    writeLE<qint32>(h + 12, frame.param1);
    writeLE<qint32>(h + 16, frame.param2);
    writeLE<quint32>(h + 20, static_cast<quint32>(queue.size()));
    writeLE<quint32>(h + 24, static_cast<quint32>(compressed.size()));
    writeLE<quint32>(h + 28, static_cast<quint32>(frame.payload.size()));
    out += queue;
    out += compressed;
    // Comes last because it covers the header fields, the queue name and the compressed payload.
    writeLE<quint32>(out.data() + kSealOffset, seal(out));
    return out;
}

qsizetype frameSizeFromHeader(QByteArrayView header, qsizetype maxPayload)
{
    // A caller can only tighten the limit: a larger value counts as kMaxFramePayload, a negative
    // one as 0.
    const qsizetype limit = std::clamp<qsizetype>(maxPayload, 0, kMaxFramePayload);
    if (header.size() < kFrameHeaderSize)
        fail(MessagingErrorKind::BadFrame, QStringLiteral("frame header cut short at %1 of %2 bytes")
                                               .arg(header.size())
                                               .arg(kFrameHeaderSize));
    const char* h = header.data();
    if (!std::equal(std::begin(kMagic), std::end(kMagic), h))
        fail(MessagingErrorKind::BadFrame, QStringLiteral("not a message frame (wrong magic)"));
    const quint16 version = readLE<quint16>(h + 4);
    if (version != kVersion)
        fail(MessagingErrorKind::BadFrame, QStringLiteral("unsupported frame version %1").arg(version));
    const auto kind = static_cast<quint8>(h[6]);
    // The range test relies on the kinds being consecutive numbers; decodeFrame casts the byte
    // without testing it again.
    if (kind < quint8(FrameKind::Request) || kind > quint8(FrameKind::Error))
        fail(MessagingErrorKind::BadFrame, QStringLiteral("unknown frame kind %1").arg(kind));
    const auto flags = static_cast<quint8>(h[7]);
    if ((flags & ~kFlagReplyData) != 0)
        fail(MessagingErrorKind::BadFrame, QStringLiteral("unknown frame flags %1").arg(flags));
    const quint32 queue = readLE<quint32>(h + 20);
    const quint32 compressed = readLE<quint32>(h + 24);
    const quint32 size = readLE<quint32>(h + 28);
    // With the three lengths bounded, the sum returned below is at most 36 + 255 + 67108864 =
    // 67109155 and cannot overflow.
    if (queue > kMaxQueueNameBytes)
        fail(MessagingErrorKind::BadFrame, QStringLiteral("queue name of %1 bytes").arg(queue));
    if (compressed > limit)
        oversized(compressed, limit);
    if (size > limit)
        oversized(size, limit);
    if ((compressed == 0) != (size == 0))
        fail(MessagingErrorKind::BadFrame,
             QStringLiteral("compressed length %1 does not fit payload length %2").arg(compressed).arg(size));
    // The header counts in this size, so whoever has read it already must subtract
    // kFrameHeaderSize.
    return kFrameHeaderSize + qsizetype(queue) + qsizetype(compressed);
}

Frame decodeFrame(QByteArrayView bytes)
{
    // Judges the header first; once the total size matches too, the slices below stay inside the
    // bytes.
    const qsizetype size = frameSizeFromHeader(bytes);
    if (bytes.size() < size)
        fail(MessagingErrorKind::BadFrame,
             QStringLiteral("frame cut short at %1 of %2 bytes").arg(bytes.size()).arg(size));
    if (bytes.size() > size)
        fail(MessagingErrorKind::BadFrame,
             QStringLiteral("%1 stray bytes after the frame").arg(bytes.size() - size));
    const char* h = bytes.data();
    // Tested before inflating, so that damage on the way is reported as BadSeal and does not reach
    // zlib.
    if (readLE<quint32>(h + kSealOffset) != seal(bytes))
        fail(MessagingErrorKind::BadSeal, QStringLiteral("frame checksum does not match"));

    const auto queue = qsizetype(readLE<quint32>(h + 20));
    const auto compressed = qsizetype(readLE<quint32>(h + 24));
    Frame frame;
    frame.kind = static_cast<FrameKind>(h[6]);
    frame.replyData = (static_cast<quint8>(h[7]) & kFlagReplyData) != 0;
    frame.code = readLE<qint32>(h + 8);
    frame.param1 = readLE<qint32>(h + 12);
    frame.param2 = readLE<qint32>(h + 16);
    frame.queue = QString::fromUtf8(bytes.sliced(kFrameHeaderSize, queue));
    frame.payload = inflatePayload(bytes.sliced(kFrameHeaderSize + queue, compressed),
                                   qsizetype(readLE<quint32>(h + 28)));
    return frame;
}
