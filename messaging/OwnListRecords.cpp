#include "OwnListRecords.h"

#include "Wire.h"

void TOwnListHeader::write(WireWriter& out) const
{
    login.write(out);
    out.writeInt32(propertyCount);
    out.writeInt32(filmCount);
}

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
    out.writePadding(2);
    out.writeInt32(folderId);
    out.writeInt32(borrowerId);
    out.writeDouble(dateAdded);
    out.writeDouble(dateLent);
    out.writeFixedText(borrowerName, kNameUnits);
    out.writeInt16(mediaCount);
    out.writePadding(4);
}

QByteArray TPropertiesSend::encode() const
{
    WireWriter out;
    write(out);
    return out.data();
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
    out.writeInt32(reviewSize());
    out.writePadding(4);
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

bool TAllFilms::hasFilm(qint32 id) const
{
    for (const TFilmSend& f : films) {
        if (f.id == id)
            return true;
    }
    return false;
}

QByteArray encodeOwnListBatch(const LoginBlock& login, const TAllFilms& batch)
{
    WireWriter out;
    TOwnListHeader header;
    header.login = login;
    header.propertyCount = static_cast<qint32>(batch.properties.size());
    header.filmCount = static_cast<qint32>(batch.films.size());
    header.write(out);
    for (const TPropertiesSend& p : batch.properties)
        p.write(out);
    for (const TFilmSend& f : batch.films)
        f.write(out);
    return out.data();
}
