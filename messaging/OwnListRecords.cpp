/*
 * Turns a batch of title copies and titles into an upload payload and back. encodeOwnListBatch
 * takes the counts from the lists and writes the header, the property records, then the films with
 * their reviews; decodeOwnListBatch reads the header first, because its counts tell
 * TAllFilms::read where one kind of record ends and the next begins. Nothing on the wire names a
 * field, so each write and its read must step through the same fields, widths and padding.
 */
#include "OwnListRecords.h"

#include "MessagingError.h"
#include "Wire.h"

#include <QtEndian>

void TOwnListHeader::write(WireWriter& out) const
{
    login.write(out);
    out.writeInt32(propertyCount);
    out.writeInt32(filmCount);
}

TOwnListHeader TOwnListHeader::read(WireReader& in)
{
    TOwnListHeader header;
    header.login = LoginBlock::read(in);
    header.propertyCount = in.readInt32();
    header.filmCount = in.readInt32();
    return header;
}

// Copies field by field: a field added to both structs must also be added here, in toCopy, write
// and read, or it silently falls back to its default on the way.
TPropertiesSend TPropertiesSend::fromCopy(const TFilmProperties& copy)
{
    TPropertiesSend r;
    r.propertiesId = copy.propertiesId;
    r.titleId = copy.titleId;
    r.owner = copy.owner;
    r.status = copy.status;
    r.filmType = copy.filmType;
    r.marker = copy.marker;
    r.accessRights = copy.accessRights;
    r.quality = copy.quality;
    r.folderId = copy.folderId;
    r.borrowerId = copy.borrowerId;
    r.dateAdded = copy.dateAdded;
    r.dateLent = copy.dateLent;
    r.borrowerName = copy.borrowerName;
    r.mediaCount = copy.mediaCount;
    return r;
}

TFilmProperties TPropertiesSend::toCopy() const
{
    TFilmProperties copy;
    copy.propertiesId = propertiesId;
    copy.titleId = titleId;
    copy.owner = owner;
    copy.status = status;
    copy.filmType = filmType;
    copy.marker = marker;
    copy.accessRights = accessRights;
    copy.quality = quality;
    copy.folderId = folderId;
    copy.borrowerId = borrowerId;
    copy.dateAdded = dateAdded;
    copy.dateLent = dateLent;
    copy.borrowerName = borrowerName;
    copy.mediaCount = mediaCount;
    return copy;
}

void TPropertiesSend::write(WireWriter& out) const
{
    out.writeInt32(propertiesId);
    out.writeInt32(titleId);
    out.writeInt32(owner);
    out.writeInt16(status);
    out.writeInt16(filmType);
    out.writeInt16(marker);
    out.writeInt16(accessRights);
    out.writeInt16(quality);
    // The five 16-bit fields end at offset 22; this padding puts folderId at 24.
    out.writePadding(2);
    out.writeInt32(folderId);
    out.writeInt32(borrowerId);
    out.writeDouble(dateAdded);
    out.writeDouble(dateLent);
    out.writeFixedText(borrowerName, kNameUnits);
    out.writeInt16(mediaCount);
    // Fills the record from offset 292 to kSize (296), the length TAllFilms::read reckons with for
    // each property record.
    out.writePadding(4);
}

QByteArray TPropertiesSend::encode() const
{
    WireWriter out;
    write(out);
    return out.data();
}

TPropertiesSend TPropertiesSend::read(WireReader& in)
{
    TPropertiesSend r;
    r.propertiesId = in.readInt32();
    r.titleId = in.readInt32();
    r.owner = in.readInt32();
    r.status = in.readInt16();
    r.filmType = in.readInt16();
    r.marker = in.readInt16();
    r.accessRights = in.readInt16();
    r.quality = in.readInt16();
    in.skip(2);
    r.folderId = in.readInt32();
    r.borrowerId = in.readInt32();
    r.dateAdded = in.readPlatformDateTime();
    r.dateLent = in.readPlatformDateTime();
    r.borrowerName = in.readFixedText(kNameUnits);
    r.mediaCount = in.readInt16();
    in.skip(4);
    return r;
}

TFilmSend TFilmSend::fromTitle(const TFilm& title)
{
    TFilmSend f;
    f.id = title.id;
    f.name = title.name;
    f.status = title.status;
    f.archiveId = title.archiveId;
    f.numberInArchive = title.numberInArchive;
    f.seen = title.seen;
    f.rating = title.rating;
    f.review = title.review;
    return f;
}

TFilm TFilmSend::toTitle() const
{
    TFilm title;
    title.id = id;
    title.name = name;
    title.status = status;
    title.archiveId = archiveId;
    title.numberInArchive = numberInArchive;
    title.seen = seen;
    title.rating = rating;
    title.review = review;
    return title;
}

void TFilmSend::write(WireWriter& out) const
{
    out.writeInt32(id);
    out.writeFixedText(name, kNameUnits);
    out.writeInt16(status);
    out.writeInt32(archiveId);
    out.writeInt32(numberInArchive);
    out.writeInt16(seen);
    out.writeInt16(rating);
    // The size counts bytes, not units: a review of 3 UTF-16 units announces 6. The reader depends
    // on it to find where the next film starts.
    out.writeInt32(reviewSize());
    out.writePadding(4);
    // Each unit is split low byte first, whatever the host's byte order: U+0416 becomes 16 04. The
    // buffer may start uninitialized because the loop sets both bytes of every unit.
    QByteArray units(review.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < review.size(); ++i) {
        const char16_t u = review[i].unicode();
        units[2 * i] = static_cast<char>(u & 0xff);
        units[2 * i + 1] = static_cast<char>(u >> 8);
    }
    out.writeBytes(units);
}

QByteArray TFilmSend::encode() const
{
    WireWriter out;
    write(out);
    return out.data();
}

TFilmSend TFilmSend::read(WireReader& in)
{
    TFilmSend f;
    f.id = in.readInt32();
    f.name = in.readFixedText(kNameUnits);
    f.status = in.readInt16();
    f.archiveId = in.readInt32();
    f.numberInArchive = in.readInt32();
    f.seen = in.readInt16();
    f.rating = in.readInt16();
    const qint32 reviewBytes = in.readInt32();
    in.skip(4);
    // Tested before readBytes, so that a negative or huge size never reaches it; 8000 bytes allow
    // 4000 units.
    if (reviewBytes < 0 || reviewBytes > kMaxReviewBytes)
        refusePayload(QStringLiteral("a review of %1 bytes").arg(reviewBytes));
    // Takes all the announced bytes at once, so the reader stands at the next film even when the
    // loop stops early at a zero unit.
    const QByteArray review = in.readBytes(reviewBytes);
    // With 5 bytes the loop handles i = 0 and 2 and ends at 4, where the pair would lack its
    // second byte.
    for (qsizetype i = 0; i + 1 < review.size(); i += 2) {
        const quint16 unit = qFromLittleEndian<quint16>(review.constData() + i);
        if (unit == 0)
            break;
        f.review.append(QChar(unit));
    }
    return f;
}

bool TAllFilms::hasFilm(qint32 id) const
{
    for (const TFilmSend& f : films) {
        if (f.id == id)
            return true;
    }
    return false;
}

void TAllFilms::write(WireWriter& out) const
{
    for (const TPropertiesSend& p : properties)
        p.write(out);
    for (const TFilmSend& f : films)
        f.write(out);
}

TAllFilms TAllFilms::read(WireReader& in, qint32 propertyCount, qint32 filmCount)
{
    if (propertyCount < 0 || filmCount < 0)
        refusePayload(QStringLiteral("negative counts %1 and %2").arg(propertyCount).arg(filmCount));
    // Checked before anything is kept, so that a count cannot make the decoder reserve memory
    // the payload does not back.
    const qint64 fixedBytes =
        qint64(propertyCount) * TPropertiesSend::kSize + qint64(filmCount) * TFilmSend::kSize;
    // The 64-bit sum cannot overflow for 32-bit counts. Two properties and one film need at least
    // 2 * 296 + 628 = 1220 bytes; reviews come on top, as their sizes are known only once each
    // film is read.
    if (fixedBytes > in.remaining())
        refusePayload(QStringLiteral("%1 property and %2 film records do not fit in %3 bytes")
                          .arg(propertyCount)
                          .arg(filmCount)
                          .arg(in.remaining()));
    TAllFilms all;
    all.properties.reserve(propertyCount);
    for (qint32 i = 0; i < propertyCount; ++i)
        all.properties.append(TPropertiesSend::read(in));
    all.films.reserve(filmCount);
    for (qint32 i = 0; i < filmCount; ++i)
        all.films.append(TFilmSend::read(in));
    return all;
}

QByteArray encodeOwnListBatch(const LoginBlock& login, const TAllFilms& batch)
{
    WireWriter out;
    TOwnListHeader header;
    header.login = login;
    // Counting the lists here keeps the header in step with the records written after it.
    header.propertyCount = static_cast<qint32>(batch.properties.size());
    header.filmCount = static_cast<qint32>(batch.films.size());
    header.write(out);
    batch.write(out);
    return out.data();
}

OwnListBatch decodeOwnListBatch(const QByteArray& payload)
{
    return decodingPayload("own-list batch", [&] {
        WireReader in(payload);
        const TOwnListHeader header = TOwnListHeader::read(in);
        OwnListBatch batch;
        batch.login = header.login;
        batch.films = TAllFilms::read(in, header.propertyCount, header.filmCount);
        // Leftover bytes mean that counts and records disagree, so the whole batch is refused
        // rather than its tail dropped.
        if (!in.atEnd())
            refusePayload(QStringLiteral("%1 bytes after the counted records").arg(in.remaining()));
        return batch;
    });
}
