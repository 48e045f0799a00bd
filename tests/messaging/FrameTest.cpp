#include "messaging/Frame.h"
#include "RandomBytes.h"
#include "messaging/MessagingError.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>

namespace {
void putU32(QByteArray& frame, qsizetype offset, quint32 value)
{
    qToLittleEndian<quint32>(value, frame.data() + offset);
}

quint32 getU32(const QByteArray& frame, qsizetype offset)
{
    return qFromLittleEndian<quint32>(frame.constData() + offset);
}

// Recomputes the seal so that a damage behind it is what the decoder meets.
void reseal(QByteArray& frame)
{
    const auto* bytes = reinterpret_cast<const Bytef*>(frame.constData());
    uLong sum = adler32(0L, Z_NULL, 0);
    // The sum runs over bytes 0 to 31 and then from 36 to the end, leaving out the four bytes at
    // 32 that hold the seal itself. The frame must therefore have its 36 header bytes, or the
    // second length would wrap.
    sum = adler32(sum, bytes, 32);
    sum = adler32(sum, bytes + 36, static_cast<uInt>(frame.size() - 36));
    putU32(frame, 32, static_cast<quint32>(sum));
}

// The queue name takes four bytes, so the compressed payload starts at 36 + 4 = 40, and the
// payload is 21 * 40 = 840 bytes long. The damage cases depend on both numbers.
Frame sampleRequest()
{
    Frame frame;
    frame.kind = FrameKind::Request;
    frame.replyData = true;
    frame.code = 5;
    frame.param1 = -1;
    frame.param2 = 0x7fffffff;
    frame.queue = QStringLiteral("Main");
    frame.payload = QByteArray("films and more films ").repeated(40);
    return frame;
}

TEST(FrameTest, EncodedFramesDecodeToThemselves)
{
    Frame reply;
    reply.kind = FrameKind::Reply;
    reply.code = -7;
    reply.payload = randomBytes(1 << 20, 1);
    // With no queue name and no payload, this frame covers the empty fields.
    Frame error;
    error.kind = FrameKind::Error;
    error.code = 3;
    Frame nonAscii = sampleRequest();
    // Outside ASCII the encoded length of the name need not equal its number of characters.
    nonAscii.queue = QStringLiteral("Очередь");

    for (const Frame& frame : {sampleRequest(), reply, error, nonAscii}) {
        SCOPED_TRACE(frame.queue.toStdString() + " code " + std::to_string(frame.code));
        const QByteArray bytes = encodeFrame(frame);
        // A receiver learns from the header when a frame is complete, so the announced size must
        // match to the byte.
        EXPECT_EQ(frameSizeFromHeader(bytes), bytes.size());
        EXPECT_TRUE(decodeFrame(bytes) == frame);
    }
}

TEST(FrameTest, PayloadTravelsCompressed)
{
    Frame frame = sampleRequest();
    frame.payload = QByteArray(1 << 20, 'z');
    EXPECT_LT(encodeFrame(frame).size(), 64 * 1024);
}

struct Damage {
    const char* name;
    std::function<void(QByteArray&)> apply;
    MessagingErrorKind expected;
};

TEST(FrameTest, DamagedFramesAreRefused)
{
    // The lambdas below capture this by reference, so it has to outlive the loop that runs them.
    const quint32 pastLimit = kMaxFramePayload + 1;
    const Damage cases[] = {
        {"payload byte flipped", [](QByteArray& f) { f[f.size() - 3] ^= 0x40; }, MessagingErrorKind::BadSeal},
        {"code byte flipped", [](QByteArray& f) { f[8] ^= 0x01; }, MessagingErrorKind::BadSeal},
        {"queue byte flipped", [](QByteArray& f) { f[36] ^= 0x20; }, MessagingErrorKind::BadSeal},
        {"seal flipped", [](QByteArray& f) { f[33] ^= 0x01; }, MessagingErrorKind::BadSeal},
        {"wrong magic", [](QByteArray& f) { f[0] = 'X'; }, MessagingErrorKind::BadFrame},
        {"other version", [](QByteArray& f) { f[4] = 2; }, MessagingErrorKind::BadFrame},
        {"unknown kind", [](QByteArray& f) { f[6] = 9; }, MessagingErrorKind::BadFrame},
        {"unknown flag", [](QByteArray& f) { f[7] |= 0x80; }, MessagingErrorKind::BadFrame},
        {"header cut short", [](QByteArray& f) { f.truncate(35); }, MessagingErrorKind::BadFrame},
        {"last byte missing", [](QByteArray& f) { f.chop(1); }, MessagingErrorKind::BadFrame},
        {"stray byte after", [](QByteArray& f) { f.append('\0'); }, MessagingErrorKind::BadFrame},
        {"queue name too long", [](QByteArray& f) { putU32(f, 20, 256); }, MessagingErrorKind::BadFrame},
        {"compressed length past the limit, header alone",
         [&](QByteArray& f) {
             // With the body gone and the seal stale, Oversized can come only from a limit that is
             // tested before either of them.
             f.truncate(36);
             putU32(f, 24, pastLimit);
         },
         MessagingErrorKind::Oversized},
        {"payload length past the limit, header alone",
         [&](QByteArray& f) {
             f.truncate(36);
             putU32(f, 28, pastLimit);
         },
         MessagingErrorKind::Oversized},
        {"lengths at their maximum, header alone",
         [](QByteArray& f) {
             // Added up in 32 bits, 36 + 4 + 0xffffffff + 0xffffffff wraps round to 38, which
             // would pass for a small frame; the refusal must come all the same.
             f.truncate(36);
             putU32(f, 24, 0xffffffff);
             putU32(f, 28, 0xffffffff);
         },
         MessagingErrorKind::Oversized},
        {"payload length without compressed bytes",
         [](QByteArray& f) {
             // Keeps the header and the name; the payload length at 28 still says 840 while the
             // compressed length becomes 0.
             f.truncate(36 + 4);
             putU32(f, 24, 0);
             reseal(f);
         },
         MessagingErrorKind::BadFrame},
        {"compressed bytes are no zlib stream",
         [](QByteArray& f) {
             // The stream now begins with the bytes 200 and 237 (40 * 37 and 41 * 37 modulo 256).
             // 200 * 256 + 237 is no multiple of 31, as the start of a zlib stream has to be.
             for (qsizetype i = 40; i < f.size(); ++i)
                 f[i] = static_cast<char>(i * 37);
             reseal(f);
         },
         MessagingErrorKind::BadFrame},
        {"payload length one more than the stream holds",
         [](QByteArray& f) {
             // Announces 841 bytes for a stream that inflates to 840; the next case announces 839.
             putU32(f, 28, getU32(f, 28) + 1);
             reseal(f);
         },
         MessagingErrorKind::BadFrame},
        {"payload length one less than the stream holds",
         [](QByteArray& f) {
             putU32(f, 28, getU32(f, 28) - 1);
             reseal(f);
         },
         MessagingErrorKind::BadFrame},
        {"stream cut short",
         [](QByteArray& f) {
             // Takes off the checksum that closes a zlib stream. The compressed length drops by
             // the same 4, so the frame's size still agrees with its header.
             f.chop(4);
             putU32(f, 24, getU32(f, 24) - 4);
             reseal(f);
         },
         MessagingErrorKind::BadFrame},
        {"bytes after the stream",
         [](QByteArray& f) {
             f.append("tail");
             putU32(f, 24, getU32(f, 24) + 4);
             reseal(f);
         },
         MessagingErrorKind::BadFrame},
    };
    const QByteArray intact = encodeFrame(sampleRequest());
    ASSERT_TRUE(decodeFrame(intact) == sampleRequest());
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one damage from carrying over into the next.
        QByteArray frame = intact;
        c.apply(frame);
        try {
            decodeFrame(frame);
            ADD_FAILURE() << "decoded";
        } catch (const MessagingError& error) {
            EXPECT_EQ(error.kind(), c.expected) << error.message().toStdString();
        }
    }
}

TEST(FrameTest, EncoderRefusesWhatTheDecoderWouldRefuse)
{
    Frame longQueue = sampleRequest();
    // A name of 256 is refused by the decoder with BadFrame above; the encoder reports it as
    // Oversized.
    longQueue.queue = QString(256, QLatin1Char('q'));
    Frame hugePayload = sampleRequest();
    // A run of one letter compresses well, so the limit has to be applied to the length before
    // compression.
    hugePayload.payload = QByteArray(kMaxFramePayload + 1, 'h');
    for (const Frame& frame : {longQueue, hugePayload}) {
        try {
            encodeFrame(frame);
            ADD_FAILURE() << "encoded";
        } catch (const MessagingError& error) {
            EXPECT_EQ(error.kind(), MessagingErrorKind::Oversized);
        }
    }
}
} // namespace
