/*
 * Turns catalogue rows into the records of an own-list upload and the records into bytes. Each
 * fromRow picks its fields by column name, each write appends them to a WireWriter, and
 * encodeOwnListBatch joins header, property records and films into one payload. The order and
 * widths of the write calls are the wire layout itself, so a change there shifts every later
 * offset.
 */
#include "OwnListRecords.h"

#include "CatalogueDatabase.h"
#include "Wire.h"

namespace {

qint16 int16At(const CatalogueQuery& row, const char* column)
{
    // The cast keeps the low 16 bits only: 40000 in the column would become -25536. A value that
    // is no number gives 0.
    return static_cast<qint16>(row.field(QLatin1String(column)).toInt());
}

qint32 int32At(const CatalogueQuery& row, const char* column)
{
    return row.field(QLatin1String(column)).toInt();
}

PlatformDateTime dateAt(const CatalogueQuery& row, const char* column)
{
    const QVariant value = row.field(QLatin1String(column));
    // A null date is sent as 0.0; it is tested first so that no invalid QDateTime reaches the
    // conversion.
    return value.isNull() ? 0.0 : toPlatformDateTime(value.toDateTime());
}

} // namespace

void TOwnListHeader::write(WireWriter& out) const
{
    login.write(out);
    out.writeInt32(propertyCount);
    out.writeInt32(filmCount);
}

TPropertiesSend TPropertiesSend::fromRow(const CatalogueQuery& row)
{
    TPropertiesSend r;
    r.propertiesId = int32At(row, "PROPERTIES_ID");
    r.titleId = int32At(row, "ALL_FILMS_ID");
    r.owner = int32At(row, "FRIEND_ID_LNK");
    r.status = int16At(row, "STATUS");
    r.filmType = int16At(row, "FILM_TYPE");
    r.marker = int16At(row, "MARKER");
    r.accessRights = int16At(row, "ACCESS_RIGHTS");
    r.quality = int16At(row, "QUALITY_RATING");
    r.folderId = int32At(row, "FOLDER_BASE_ID");
    r.borrowerId = int32At(row, "TAKE_FRIEND_ID");
    r.dateAdded = dateAt(row, "ADD_DATE");
    r.dateLent = dateAt(row, "TAKE_DATE");
    r.borrowerName = row.field(QStringLiteral("TAKE_FRIEND_NAME_U")).toString();
    r.mediaCount = int16At(row, "DEVICE_COUNT");
    return r;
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
    // Five 16-bit fields from offset 12 end at 22; two bytes more put folderId at 24.
    out.writePadding(2);
    out.writeInt32(folderId);
    out.writeInt32(borrowerId);
    out.writeDouble(dateAdded);
    out.writeDouble(dateLent);
    // The text takes 121 * 2 = 242 bytes however short the name is, so mediaCount lands at 48 +
    // 242 = 290.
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

TFilmSend TFilmSend::fromRow(const CatalogueQuery& row)
{
    TFilmSend f;
    f.id = int32At(row, "ID");
    f.name = row.field(QStringLiteral("NAME_U")).toString();
    f.status = int16At(row, "STATUS");
    f.archiveId = int32At(row, "ARCHIV_ID");
    f.numberInArchive = int32At(row, "ID_IN_ARCHIV");
    f.seen = int16At(row, "FILM_SEE");
    f.rating = int16At(row, "FILM_RATING");
    f.review = row.field(QStringLiteral("FILM_REVIEW_U")).toString();
    return f;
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
    // Counts bytes, not characters: a review of 5 units announces 10. Films vary in length, so a
    // reader needs this to find the next one.
    out.writeInt32(reviewSize());
    out.writePadding(4);
    // May start uninitialized because the loop below fills both bytes of each unit.
    QByteArray units(review.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < review.size(); ++i) {
        const char16_t u = review[i].unicode();
        // Low byte first whatever the machine's own order: 0x0416 goes out as 16 04.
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
    // The counts come from the lists written below, so they always agree with them. Two properties
    // and one film with a 5-unit review make 60 + 2 * 296 + 628 + 10 = 1290 bytes.
    header.propertyCount = static_cast<qint32>(batch.properties.size());
    header.filmCount = static_cast<qint32>(batch.films.size());
    header.write(out);
    for (const TPropertiesSend& p : batch.properties)
        p.write(out);
    for (const TFilmSend& f : batch.films)
        f.write(out);
    return out.data();
}
