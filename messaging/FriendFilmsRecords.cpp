#include "FriendFilmsRecords.h"

#include "MessagingError.h"
#include "Wire.h"
#include "core/ServerText.h"

namespace {

// The fields after the login block, in the order of the layout.
void writeFields(const TFriendFilmsHeader& h, WireWriter& out)
{
    out.writeInt32(h.friendId);
    out.writeInt32(h.lastId);
    // Brings the date to offset 64: 52 + 4 + 4 + 4. readFields must skip the same four bytes.
    out.writePadding(4);
    out.writeDouble(h.updateDate);
    out.writeInt32(h.propertyCount);
    out.writeInt32(h.filmCount);
}

void readFields(WireReader& in, TFriendFilmsHeader& h)
{
    h.friendId = in.readInt32();
    h.lastId = in.readInt32();
    in.skip(4);
    // The date is read through the date-time reader rather than as a bare double, whereas
    // writeFields puts it out as it stands.
    h.updateDate = in.readPlatformDateTime();
    h.propertyCount = in.readInt32();
    h.filmCount = in.readInt32();
}

// What a received copy keeps: the sender's own folder and borrower are no business of ours.
TFilmProperties withoutSendersFields(TFilmProperties copy)
{
    // Applied by the encoder and again by the decoder, so a received copy has these fields empty
    // whatever the sender put there. The parameter is by value, so the caller's copy stays
    // unchanged.
    copy.owner = 0;
    copy.folderId = 0;
    copy.borrowerId = 0;
    copy.borrowerName.clear();
    return copy;
}

} // namespace

QByteArray TFriendFilmsHeader::encode() const
{
    WireWriter out;
    login.write(out);
    writeFields(*this, out);
    return out.data();
}

TFriendFilmsHeader TFriendFilmsHeader::decodeRequest(const QByteArray& payload)
{
    return decodingPayload("friends' films request", [&] {
        requirePayloadSize(payload.size(), kSize);
        WireReader in(payload);
        TFriendFilmsHeader h;
        h.login = LoginBlock::read(in);
        readFields(in, h);
        // A request has no records behind its header, yet negative counts are refused; positive
        // ones are let through and kept.
        if (h.propertyCount < 0 || h.filmCount < 0)
            refusePayload(QStringLiteral("negative counts %1 and %2").arg(h.propertyCount).arg(h.filmCount));
        return h;
    });
}

FriendFilmsPart decodeFriendFilmsReply(const QByteArray& payload)
{
    return decodingPayload("friends' films reply", [&] {
        if (payload.size() < TFriendFilmsHeader::kSize)
            refusePayload(QStringLiteral("%1 bytes are shorter than its header").arg(payload.size()));
        WireReader in(payload);
        in.skip(LoginBlock::kSize);
        TFriendFilmsHeader h;
        readFields(in, h);
        const TAllFilms records = TAllFilms::read(in, h.propertyCount, h.filmCount);
        FriendFilmsPart part;
        part.lastId = h.lastId;
        part.updateDate = h.updateDate;
        part.copies.reserve(records.properties.size());
        for (const TPropertiesSend& p : records.properties)
            part.copies.append(withoutSendersFields(p.toCopy()));
        part.titles.reserve(records.films.size());
        for (const TFilmSend& f : records.films) {
            TFilm title = f.toTitle();
            title.name = serverTextToShow(title.name);
            title.review = serverTextToShow(title.review);
            part.titles.append(title);
        }
        return part;
    });
}

QByteArray encodeFriendFilmsReply(const FriendFilmsPart& part)
{
    // The records are built before the header because its counts come from them.
    TAllFilms records;
    records.properties.reserve(part.copies.size());
    for (const TFilmProperties& copy : part.copies)
        records.properties.append(TPropertiesSend::fromCopy(withoutSendersFields(copy)));
    records.films.reserve(part.titles.size());
    for (const TFilm& title : part.titles) {
        records.films.append(TFilmSend::fromTitle(title));
        // The review is measured in its wire form, which exists only once the record is built.
        // Raising here happens before a byte of the reply is written.
        if (records.films.last().reviewSize() > kMaxReviewBytes)
            throw MessagingError(MessagingErrorKind::Oversized,
                                 QStringLiteral("the review of title %1 has %2 bytes, more than %3")
                                     .arg(title.id)
                                     .arg(records.films.last().reviewSize())
                                     .arg(kMaxReviewBytes));
    }
    TFriendFilmsHeader h;
    h.lastId = part.lastId;
    h.updateDate = part.updateDate;
    h.propertyCount = static_cast<qint32>(records.properties.size());
    h.filmCount = static_cast<qint32>(records.films.size());
    WireWriter out;
    // A default block, version 100 and otherwise zeros, fills the first 52 bytes so that the other
    // fields keep their offsets. friendId likewise stays 0.
    h.login.write(out);
    writeFields(h, out);
    records.write(out);
    return out.data();
}
