#pragma once

#include "LoginBlock.h"
#include "PlatformDateTime.h"
#include "Records.h"

#include <QByteArray>
#include <QList>
#include <QString>

class WireWriter;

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
};

// One row of FILM_PROPERTIES, 296 bytes:
//   0 int32 PROPERTIES_ID        4 int32 ALL_FILMS_ID      8 int32 FRIEND_ID_LNK
//  12 int16 STATUS              14 int16 FILM_TYPE        16 int16 MARKER
//  18 int16 ACCESS_RIGHTS       20 int16 QUALITY_RATING   22 2 zero
//  24 int32 FOLDER_BASE_ID      28 int32 TAKE_FRIEND_ID
//  32 double ADD_DATE           40 double TAKE_DATE
//  48 121 UTF-16 units TAKE_FRIEND_NAME_U (at most 120)
// 290 int16 DEVICE_COUNT       292 4 zero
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

    static TPropertiesSend fromCopy(const TFilmProperties& copy);
    TFilmProperties toCopy() const;
    void write(WireWriter& out) const;
    QByteArray encode() const;
};

// One row of ALL_FILMS, 628 bytes, followed on the wire by its review:
//   0 int32 ID                   4 301 UTF-16 units NAME_U (at most 300)
// 606 int16 STATUS             608 int32 ARCHIV_ID       612 int32 ID_IN_ARCHIV
// 616 int16 FILM_SEE           618 int16 FILM_RATING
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

    static TFilmSend fromTitle(const TFilm& title);
    TFilm toTitle() const;
    qint32 reviewSize() const { return static_cast<qint32>(review.size() * 2); }
    // The record and its review.
    void write(WireWriter& out) const;
    QByteArray encode() const;
};

// A batch as the worker keeps it: the property records and the films they refer to.
struct TAllFilms {
    QList<TPropertiesSend> properties;
    QList<TFilmSend> films;
    bool hasFilm(qint32 id) const;
};

// The payload of one upload: the header, every property record, every film with its review.
QByteArray encodeOwnListBatch(const LoginBlock& login, const TAllFilms& batch);
