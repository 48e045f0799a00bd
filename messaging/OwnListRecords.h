#pragma once

#include "LoginBlock.h"
#include "core/PlatformDateTime.h"
#include "core/Records.h"

#include <QByteArray>
#include <QList>
#include <QString>

class WireReader;
class WireWriter;

// The largest review a film record may carry, in bytes.
inline constexpr qint32 kMaxReviewBytes = 8000;

// Head of an own-list batch, 60 bytes:
//   0  52  login block
//  52   4  int32 number of property records
//  56   4  int32 number of film records after them
struct TOwnListHeader {
    static constexpr qsizetype kSize = 60;
    LoginBlock login;
    qint32 propertyCount = 0;
    qint32 filmCount = 0;
    void write(WireWriter& out) const;
    // Raises MessagingError (BadPayload) for a bad login block or a negative count.
    static TOwnListHeader read(WireReader& in);
};

// One copy of a title (TFilmProperties), 296 bytes:
//   0 int32 properties id        4 int32 title id          8 int32 owner
//  12 int16 status              14 int16 film type        16 int16 marker
//  18 int16 access rights       20 int16 quality          22 2 zero
//  24 int32 folder id           28 int32 borrower id
//  32 double date added         40 double date lent
//  48 121 UTF-16 units borrower name (at most 120)
// 290 int16 media count        292 4 zero
struct TPropertiesSend {
    static constexpr qsizetype kSize = 296;
    static constexpr int kNameUnits = 121;
    qint32 propertiesId = 0;
    qint32 titleId = 0;
    qint32 owner = 0;
    qint16 status = 0;
    qint16 filmType = 0;
    qint16 marker = 0;
    qint16 accessRights = 0;
    qint16 quality = 0;
    qint32 folderId = 0;
    qint32 borrowerId = 0;
    PlatformDateTime dateAdded = 0;
    PlatformDateTime dateLent = 0;
    QString borrowerName;
    qint16 mediaCount = 0;

    friend bool operator==(const TPropertiesSend&, const TPropertiesSend&) = default;

    static TPropertiesSend fromCopy(const TFilmProperties& copy);
    TFilmProperties toCopy() const;
    void write(WireWriter& out) const;
    QByteArray encode() const;
    // Every field; a date must be 0 or a date-time. Raises MessagingError (BadPayload).
    static TPropertiesSend read(WireReader& in);
};

// One title (TFilm), 628 bytes, followed on the wire by its review:
//   0 int32 id                   4 301 UTF-16 units name (at most 300)
// 606 int16 status             608 int32 archive id      612 int32 number in archive
// 616 int16 seen flag          618 int16 rating
// 620 int32 size of the review in bytes (2 per UTF-16 unit)  624 4 zero
// The review's UTF-16 units follow directly, without a terminating unit.
struct TFilmSend {
    static constexpr qsizetype kSize = 628;
    static constexpr int kNameUnits = 301;
    qint32 id = 0;
    QString name;
    qint16 status = 0;
    qint32 archiveId = 0;
    qint32 numberInArchive = 0;
    qint16 seen = 0;
    qint16 rating = 0;
    QString review;

    friend bool operator==(const TFilmSend&, const TFilmSend&) = default;

    static TFilmSend fromTitle(const TFilm& title);
    TFilm toTitle() const;
    qint32 reviewSize() const { return static_cast<qint32>(review.size() * 2); }
    // The record and its review.
    void write(WireWriter& out) const;
    QByteArray encode() const;
    // The record and its review, which ends early at a 0 unit (a last odd byte is not read).
    // Raises MessagingError (BadPayload) for a review size below 0 or above kMaxReviewBytes.
    static TFilmSend read(WireReader& in);
};

// A batch as the worker keeps it: the property records and the films they refer to.
struct TAllFilms {
    QList<TPropertiesSend> properties;
    QList<TFilmSend> films;

    friend bool operator==(const TAllFilms&, const TAllFilms&) = default;
    bool hasFilm(qint32 id) const;
    // Every property record, then every film with its review.
    void write(WireWriter& out) const;
    // The given numbers of property and film records. Raises MessagingError (BadPayload) for a
    // negative count or counts that what is left cannot hold, before anything is kept.
    static TAllFilms read(WireReader& in, qint32 propertyCount, qint32 filmCount);
};

// The payload of one upload: the header, every property record, every film with its review.
QByteArray encodeOwnListBatch(const LoginBlock& login, const TAllFilms& batch);

// An upload as the server receives it.
struct OwnListBatch {
    LoginBlock login;
    TAllFilms films;

    friend bool operator==(const OwnListBatch&, const OwnListBatch&) = default;
};

// Raises MessagingError (BadPayload), and gives nothing, for a bad login block, a negative
// count, counts that the payload cannot hold, a review above kMaxReviewBytes, a date that is no
// date-time, or bytes after the counted records.
OwnListBatch decodeOwnListBatch(const QByteArray& payload);
