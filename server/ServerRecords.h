#pragma once

#include "messaging/FriendFilmsRecords.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// The outcomes a request handler gets back from the server's store. Films go in and come out
// as messaging's own structs (TFilm, TFilmProperties, FriendFilmsPart).

// The outcome of a request, for the handler to turn into the wire's result code.
enum class Outcome {
    Done,       // result 1
    Refused,    // registration refused: reply 2 with the reason text
    NotAllowed, // the rules forbid it: an unknown code, oneself, no friend, the daily limit
    Invalid,    // the request's content breaks the records' limits; nothing was stored
};

// A copy's status in TFilmProperties.
inline constexpr qint16 kCopyPresent = 0;
inline constexpr qint16 kCopyDeleted = 1;

struct RegistrationResult {
    Outcome outcome = Outcome::Refused;
    qint32 code = 0; // the new unique code when Done
    QString reason;  // the refusal's text when Refused
};

struct LoginCheck {
    enum class Result { Accepted, Rejected, Throttled };
    Result result = Result::Rejected;
    // Rejected or Throttled: how long the handler holds back its failure reply. Attempts of
    // this peer at this account within it are refused unchecked, unless only the peer's
    // failures at other accounts make it this long.
    int retryAfterMs = 0;
    bool accepted() const { return result == Result::Accepted; }
};

// One entry of a contact list; status as the program maps it: 0 own request not yet answered,
// 1 a request to answer, 3 confirmed, 4 ended.
struct ContactEntry {
    qint32 code = 0;
    QString nickname;
    qint16 status = 0;
    bool operator==(const ContactEntry&) const = default;
};

struct ContactListResult {
    Outcome outcome = Outcome::Done;
    QList<ContactEntry> entries;
};

struct FriendChangeResult {
    Outcome outcome = Outcome::Done;
    QString reason; // for the log
};

struct UploadResult {
    Outcome outcome = Outcome::Done;
    QString reason; // for the log
};

// One part of a friend's list, or the refusal. The identifiers in `films` are the server's; its
// lastId is above 0 when more remains, and its updateDate goes back with the next request.
struct FriendListPart {
    Outcome outcome = Outcome::Done;
    FriendFilmsPart films;
};
