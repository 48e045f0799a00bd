#pragma once

#include "LoginBlock.h"
#include "OwnListRecords.h"
#include "core/PlatformDateTime.h"
#include "core/Records.h"

#include <QByteArray>
#include <QList>

// Head of a friends' films request and of its reply, 80 bytes:
//   0  52  login block (request only)
//  52   4  int32 the friend's unique code (request only)
//  56   4  int32 position reached; in the reply above 0 while more of the list remains
//  60   4  zero
//  64   8  double date of the friend's last update
//  72   4  int32 number of property records (reply only)
//  76   4  int32 number of film records (reply only)
struct TFriendFilmsHeader {
    static constexpr qsizetype kSize = 80;
    LoginBlock login;
    qint32 friendId = 0;
    qint32 lastId = 0;
    PlatformDateTime updateDate = 0;
    qint32 propertyCount = 0;
    qint32 filmCount = 0;

    friend bool operator==(const TFriendFilmsHeader&, const TFriendFilmsHeader&) = default;

    QByteArray encode() const;
    // A request as the server receives it: exactly kSize bytes. Raises MessagingError
    // (BadPayload) for another size, a bad login block, a negative count or a date that is no
    // date-time.
    static TFriendFilmsHeader decodeRequest(const QByteArray& payload);
};

// One part of a friend's list as the reply carries it. Identifiers are the server's: a copy's
// propertiesId and titleId, a title's id.
struct FriendFilmsPart {
    qint32 lastId = 0;
    PlatformDateTime updateDate = 0;
    QList<TFilmProperties> copies;
    QList<TFilm> titles;

    friend bool operator==(const FriendFilmsPart&, const FriendFilmsPart&) = default;
};

// Decodes a whole reply. Raises MessagingError (BadPayload), and gives nothing, for a reply
// shorter than its counts say, a negative count, a review above kMaxReviewBytes or a date
// that is no date-time. Dates of 0 stay 0 (no date). The copies' owner, folder and borrower
// belong to the sender and are not taken.
FriendFilmsPart decodeFriendFilmsReply(const QByteArray& payload);

// The server's reply: the header, then the copies and the titles with their reviews. The
// copies' owner, folder and borrower are sent as 0 and an empty name, whatever they hold.
// Raises MessagingError (Oversized) for a review above kMaxReviewBytes, which the program
// would refuse with the whole reply.
QByteArray encodeFriendFilmsReply(const FriendFilmsPart& part);
