#include "ServerStatusRecord.h"

#include "MessagingError.h"
#include "Wire.h"
#include "core/ServerText.h"

namespace {

// The fields after the login block.
void readFields(WireReader& in, TServerStatus& status)
{
    status.notice = in.readShortText();
    status.address = in.readShortText();
    status.noticeNumber = in.readInt32();
}

} // namespace

QByteArray TServerStatus::encode() const
{
    WireWriter out;
    login.write(out);
    out.writeShortText(notice);
    out.writeShortText(address);
    out.writeInt32(noticeNumber);
    return out.data();
}

TServerStatus TServerStatus::fromReply(const QByteArray& request, const QByteArray& reply)
{
    QByteArray merged = request.left(kSize);
    if (merged.size() < kSize)
        merged.append(QByteArray(kSize - merged.size(), '\0'));
    const qsizetype overlay = std::min(reply.size(), kSize);
    merged.replace(0, overlay, reply.left(overlay));
    WireReader in(merged);
    TServerStatus status;
    in.skip(LoginBlock::kSize);
    readFields(in, status);
    // The notice is shown as it is, in a box of the program's.
    status.notice = serverTextToShow(status.notice);
    return status;
}

TServerStatus TServerStatus::decode(const QByteArray& payload)
{
    return decodingPayload("status request", [&] {
        requirePayloadSize(payload.size(), kSize);
        WireReader in(payload);
        TServerStatus status;
        status.login = LoginBlock::read(in);
        readFields(in, status);
        return status;
    });
}
