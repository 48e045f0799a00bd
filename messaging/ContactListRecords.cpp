#include "ContactListRecords.h"

#include "MessagingError.h"
#include "Wire.h"
#include "core/ServerText.h"

namespace {

// At most the column's units, never half a surrogate pair; a unit of a broken pair becomes
// U+FFFD, which the catalogue can store.
QString wellFormed(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Both units of a pair are taken or neither: with 119 units in the result a pair would
        // make 121, so the text ends at 119.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (out.size() + 2 > TContactEntry::kMaxNickNameUnits)
                break;
            out += c;
            out += text.at(++i);
            continue;
        }
        if (out.size() + 1 > TContactEntry::kMaxNickNameUnits)
            break;
        out += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
    }
    return out;
}

} // namespace

void TContactEntry::write(WireWriter& out) const
{
    // The parts must add up to kSize: 242 + 2 + 4 + 2 + 2 = 252.
    out.writeFixedText(nickName, kNameUnits);
    out.writePadding(2);
    out.writeInt32(code);
    out.writeInt16(status);
    out.writePadding(2);
}

TContactEntry TContactEntry::read(WireReader& in)
{
    TContactEntry entry;
    entry.nickName = in.readFixedText(kNameUnits);
    in.skip(2);
    entry.code = in.readInt32();
    entry.status = in.readInt16();
    in.skip(2);
    return entry;
}

QByteArray TMM_GetContactList::encode() const
{
    WireWriter out;
    login.write(out);
    out.writeInt32(flag);
    out.writeInt32(code);
    return out.data();
}

TMM_GetContactList TMM_GetContactList::decode(const QByteArray& payload)
{
    return decodingPayload("contact request", [&] {
        requirePayloadSize(payload.size(), kSize);
        WireReader in(payload);
        TMM_GetContactList request;
        request.login = LoginBlock::read(in);
        request.flag = in.readInt32();
        request.code = in.readInt32();
        return request;
    });
}

QByteArray TMM_GetContactList::encodeReply(const QList<TContactEntry>& entries)
{
    WireWriter out;
    out.writePadding(kSize);
    for (const TContactEntry& entry : entries)
        entry.write(out);
    return out.data();
}

QList<TContactEntry> TMM_GetContactList::decodeReply(const QByteArray& reply)
{
    return decodingPayload("contact-list reply", [&] {
        if (reply.size() < kSize)
            refusePayload(QStringLiteral("%1 bytes are shorter than its header").arg(reply.size()));
        QList<TContactEntry> entries;
        const qsizetype count = (reply.size() - kSize) / TContactEntry::kSize;
        if (count > kMaxEntries)
            refusePayload(QStringLiteral("%1 entries are more than %2").arg(count).arg(kMaxEntries));
        entries.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            WireReader in(reply.mid(kSize + i * TContactEntry::kSize, TContactEntry::kSize));
            TContactEntry entry = TContactEntry::read(in);
            entry.nickName = wellFormed(serverTextToShow(entry.nickName));
            entries.append(entry);
        }
        return entries;
    });
}

qint16 friendStateForServerStatus(qint16 status)
{
    switch (status) {
    case 1:
    case 2:
        return 5;
    case 3:
        return 2;
    case 4:
        return 4;
    // A status outside 1..4 is no error and gives 0.
    default:
        return 0;
    }
}
