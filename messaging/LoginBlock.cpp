/*
 * Writes and reads the fixed login block at the head of requests. Reading refuses a short buffer
 * or a foreign version before it takes the user's code and password.
 */
#include "LoginBlock.h"

#include "MessagingError.h"
#include "Wire.h"

void LoginBlock::write(WireWriter& out) const
{
    out.writeInt32(kProtocolVersion);
    out.writeInt32(uniqueCode);
    const qsizetype units = std::min<qsizetype>(password.size(), kPasswordUnits);
    for (qsizetype i = 0; i < units; ++i)
        out.writeInt16(static_cast<qint16>(password.at(i).unicode()));
    // Fills the password field up and adds the last four bytes: a password of 6 units leaves 2 *
    // 14 + 4 = 32 zeros, and 4 + 4 + 12 + 32 = 52.
    out.writePadding(2 * (kPasswordUnits - units) + 4);
}

QByteArray LoginBlock::encode() const
{
    WireWriter out;
    write(out);
    return out.data();
}

LoginBlock LoginBlock::read(WireReader& in)
{
    if (in.remaining() < kSize)
        throw MessagingError(
            MessagingErrorKind::BadPayload,
            QStringLiteral("login block cut short: %1 of %2 bytes").arg(in.remaining()).arg(kSize));
    // Checked first, since the layout behind it is known only for this version.
    const qint32 version = in.readInt32();
    if (version != kProtocolVersion)
        throw MessagingError(MessagingErrorKind::BadPayload,
                             QStringLiteral("login block of protocol version %1, expected %2")
                                 .arg(version)
                                 .arg(kProtocolVersion));
    LoginBlock block;
    block.uniqueCode = in.readInt32();
    block.password = in.readFixedText(kPasswordUnits);
    in.skip(4);
    return block;
}
