/*
 * Encodes the contact list request and cuts its reply into fixed-size entries, which follow a
 * header of kSize bytes.
 */
#include "ContactListRecords.h"

#include "Wire.h"

QByteArray TMM_GetContactList::encode() const
{
    WireWriter out;
    login.write(out);
    out.writeInt32(flag);
    out.writeInt32(code);
    return out.data();
}

QList<TContactEntry> TMM_GetContactList::decodeReply(const QByteArray& reply)
{
    QList<TContactEntry> entries;
    if (reply.size() < kSize)
        return entries;
    // The division rounds down, so an incomplete entry at the end of the reply is ignored.
    const qsizetype count = (reply.size() - kSize) / TContactEntry::kSize;
    entries.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // Each entry gets a reader over its own slice, so its fields cannot run into the next
        // entry.
        WireReader in(reply.mid(kSize + i * TContactEntry::kSize, TContactEntry::kSize));
        TContactEntry entry;
        entry.nickName = in.readFixedText(TContactEntry::kNameUnits);
        if (entry.nickName.size() > TContactEntry::kMaxNickNameUnits) {
            qsizetype kept = TContactEntry::kMaxNickNameUnits;
            // If the cut would fall inside a surrogate pair, the whole character goes, leaving no
            // lone half.
            if (entry.nickName.at(kept - 1).isHighSurrogate() && entry.nickName.at(kept).isLowSurrogate())
                --kept;
            entry.nickName.truncate(kept);
        }
        in.skip(2);
        entry.code = in.readInt32();
        entry.status = in.readInt16();
        entries.append(entry);
    }
    return entries;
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
    default:
        // Unlisted statuses become 0 instead of raising an error.
        return 0;
    }
}
