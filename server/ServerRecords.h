#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// What a request handler hands to the server's store and gets back from it. The fields mirror
// the wire records of an own-list batch and of a friends' films part.

// The outcome of a request, for the handler to turn into the wire's result code.
enum class Outcome {
    Done,       // result 1
    Refused,    // registration refused: reply 2 with the reason text
    NotAllowed, // the rules forbid it: an unknown code, oneself, no friend, the daily limit
    Invalid,    // the request's content breaks the records' limits; nothing was stored
};

// A title. `id` is the catalogue's own ID in an upload and the server's identifier in a download.
struct FilmTitle {
    qint32 id = 0;
    QString name;
    qint16 status = 0;
    qint32 archiveId = 0;
    qint32 numberInArchive = 0;
    qint16 seen = 0;
    qint16 rating = 0;
    QString review;
    bool operator==(const FilmTitle&) const = default;
};

// A copy. `id` and `titleId` are the catalogue's PROPERTIES_ID and ALL_FILMS_ID in an upload,
// the server's identifiers of the copy and of its title in a download. Folder and lending
// names stay in the owner's catalogue: the server neither keeps nor sends them.
struct FilmCopy {
    qint32 id = 0;
    qint32 titleId = 0;
    qint16 status = 0; // 0 present, 1 deleted
    qint16 filmType = 0;
    qint16 marker = 0;
    qint16 accessRights = 0; // 0 everyone, 1 friends only, 2 hidden
    qint16 quality = 0;
    double dateAdded = 0;
    double dateLent = 0;
    qint16 mediaCount = 0;
    bool operator==(const FilmCopy&) const = default;
};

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
    // Rejected or Throttled: how long the handler holds back its failure reply, and how long
    // this peer's further attempts are refused unchecked.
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

// One part of a friend's list: LAST_ID above 0 when more remains, and the UPDATE_DATE to
// send back with the next request.
struct FriendListPart {
    Outcome outcome = Outcome::Done;
    qint32 lastId = 0;
    double updateDate = 0;
    QList<FilmCopy> copies;
    QList<FilmTitle> titles;
};
