// Drives the wire reader: a login block, then a sequence of reads chosen by the input itself.
// Checks that every read stays inside the buffer and that the writer's fields keep their sizes.

#include "messaging/LoginBlock.h"
#include "messaging/MessagingError.h"
#include "messaging/Wire.h"

#include <cstdint>
#include <cstdlib>

namespace {
// Aborts instead of throwing, so a broken rule cannot be swallowed by the handlers for
// MessagingError and ends the run as a crash.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Takes one operation byte at a time, modulo 9, so every byte value means something: 13 reads a
// fixed text just as 4 does. It ends at the end of the input or by a MessagingError, which the
// caller accepts.
void readSequence(WireReader& reader)
{
    while (!reader.atEnd()) {
        const qsizetype before = reader.position();
        const auto op = static_cast<quint8>(reader.readBytes(1).at(0));
        switch (op % 9) {
        case 0:
            reader.readInt16();
            break;
        case 1:
            reader.readInt32();
            break;
        case 2:
            reader.readDouble();
            break;
        case 3:
            reader.readDateTime();
            break;
        case 4: {
            // A count of 1 to 256, so a field of zero units is never asked for.
            const int units = 1 + static_cast<quint8>(reader.readBytes(1).at(0));
            const QString text = reader.readFixedText(units);
            check(text.size() <= units);
            WireWriter writer;
            writer.writeFixedText(text, units);
            // The text may be shorter than its field, but the rewritten field must still take two
            // bytes per unit, 20 for 10 units.
            check(writer.size() == 2 * qsizetype(units));
            break;
        }
        case 5: {
            const QString text = reader.readShortText();
            WireWriter writer;
            writer.writeShortText(text);
            check(writer.size() == kShortTextSize);
            break;
        }
        case 6:
            reader.skip(static_cast<quint8>(reader.readBytes(1).at(0)));
            break;
        case 7:
            LoginBlock::read(reader);
            break;
        default:
            reader.readBytes(static_cast<quint8>(reader.readBytes(1).at(0)));
            break;
        }
        // The operation byte alone moves the position, so this holds even for a skip of zero
        // bytes, and the loop is sure to end.
        check(reader.position() > before && reader.remaining() >= 0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        WireReader reader(input);
        const LoginBlock login = LoginBlock::read(reader);
        check(reader.position() == LoginBlock::kSize);
        check(login.encode().size() == LoginBlock::kSize);
    } catch (const MessagingError&) {
    }
    // Starts again from the first byte with a new reader and its own handler, so an input that
    // fails as a login block is still tried as a sequence.
    try {
        WireReader reader(input);
        readSequence(reader);
    } catch (const MessagingError&) {
    }
    return 0;
}
