#include "FriendFilmsRecords.h"

#include "MessagingError.h"
#include "OwnListRecords.h"
#include "Wire.h"

#include <QtEndian>

#include <cmath>

namespace {

[[noreturn]] void refuse(const QString& why)
{
    throw MessagingError(MessagingErrorKind::BadPayload,
                         QStringLiteral("friends' films reply refused: ") + why);
}

PlatformDateTime readDate(WireReader& in)
{
    const double value = in.readDouble();
    if (value == 0)
        return 0;
    if (!std::isfinite(value) || !fromPlatformDateTime(value).isValid())
        refuse(QStringLiteral("date-time %1 is out of range").arg(value));
    return value;
}

TFilmProperties readCopy(WireReader& in)
{
    TFilmProperties p;
    p.propertiesId = in.readInt32();
    p.titleId = in.readInt32();
    in.skip(4); // the sender's owner
    p.status = in.readInt16();
    p.filmType = in.readInt16();
    p.marker = in.readInt16();
    p.accessRights = in.readInt16();
    p.quality = in.readInt16();
    in.skip(2 + 4 + 4); // folder and borrower belong to the sender
    p.dateAdded = readDate(in);
    p.dateLent = readDate(in);
    in.skip(2 * TPropertiesSend::kNameUnits);
    p.mediaCount = in.readInt16();
    in.skip(4);
    return p;
}

TFilm readTitle(WireReader& in)
{
    TFilm f;
    f.id = in.readInt32();
    f.name = in.readFixedText(TFilmSend::kNameUnits);
    f.status = in.readInt16();
    f.archiveId = in.readInt32();
    f.numberInArchive = in.readInt32();
    f.seen = in.readInt16();
    f.rating = in.readInt16();
    const qint32 reviewBytes = in.readInt32();
    in.skip(4);
    if (reviewBytes < 0 || reviewBytes > kMaxReviewBytes)
        refuse(QStringLiteral("a review of %1 bytes").arg(reviewBytes));
    const QByteArray review = in.readBytes(reviewBytes);
    for (qsizetype i = 0; i + 1 < review.size(); i += 2) {
        const quint16 unit = qFromLittleEndian<quint16>(review.constData() + i);
        if (unit == 0)
            break;
        f.review.append(QChar(unit));
    }
    return f;
}

} // namespace

QByteArray TFriendFilmsHeader::encode() const
{
    WireWriter out;
    login.write(out);
    out.writeInt32(friendId);
    out.writeInt32(lastId);
    out.writePadding(4);
    out.writeDouble(updateDate);
    out.writeInt32(propertyCount);
    out.writeInt32(filmCount);
    return out.data();
}

FriendFilmsPart decodeFriendFilmsReply(const QByteArray& payload)
{
    if (payload.size() < TFriendFilmsHeader::kSize)
        refuse(QStringLiteral("%1 bytes are shorter than its header").arg(payload.size()));
    WireReader in(payload);
    FriendFilmsPart part;
    in.skip(56);
    part.lastId = in.readInt32();
    in.skip(4);
    part.updateDate = readDate(in);
    const qint32 copies = in.readInt32();
    const qint32 titles = in.readInt32();
    if (copies < 0 || titles < 0)
        refuse(QStringLiteral("negative counts %1 and %2").arg(copies).arg(titles));
    // Checked before anything is kept, so that a count cannot make the decoder reserve memory
    // the reply does not back.
    const qint64 fixedBytes = qint64(copies) * TPropertiesSend::kSize + qint64(titles) * TFilmSend::kSize;
    if (fixedBytes > in.remaining())
        refuse(QStringLiteral("%1 property and %2 film records do not fit in %3 bytes")
                   .arg(copies)
                   .arg(titles)
                   .arg(in.remaining()));
    part.copies.reserve(copies);
    for (qint32 i = 0; i < copies; ++i)
        part.copies.append(readCopy(in));
    part.titles.reserve(titles);
    for (qint32 i = 0; i < titles; ++i)
        part.titles.append(readTitle(in));
    return part;
}
