// The server's side of every request: what the program's encoders write, the server's decoders
// read back whole; what the server's encoders write, the program's decoders read back whole.

#include "messaging/ContactListRecords.h"
#include "messaging/FriendFilmsRecords.h"
#include "messaging/MessagingError.h"
#include "messaging/OwnListRecords.h"
#include "messaging/RegistrationRecords.h"
#include "messaging/ServerStatusRecord.h"
#include "messaging/Wire.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// One character outside the basic plane, so it takes two UTF-16 units and four UTF-8 bytes; it
// shows whether a full field or a text ending keeps the pair whole.
const QString kGrin = QString::fromUcs4(U"\U0001F600");

// The default password has 20 characters, as many as the longest one used for registration here.
LoginBlock login(qint32 code = 4242, const QString& password = u"пароль-20-символов!!"_qs)
{
    return LoginBlock{code, password};
}

// Builds a property record whose numbers include negatives and the limits of their types, so a
// field read with the wrong width or sign does not survive the round trip.
TPropertiesSend copy(qint32 id, qint32 title)
{
    TPropertiesSend p;
    p.propertiesId = id;
    p.titleId = title;
    p.owner = 0;
    p.status = 1;
    p.filmType = -2;
    p.marker = 3;
    p.accessRights = 2;
    p.quality = std::numeric_limits<qint16>::max();
    p.folderId = std::numeric_limits<qint32>::min();
    p.borrowerId = 77;
    p.dateAdded = 46373.75;
    // An odd id gets the zero date and an even one a large negative day number, so a list with
    // both kinds covers both.
    p.dateLent = id % 2 ? 0 : -693593.0;
    // 120 units in all, filling the field; the different last character shows that the end was not
    // lost.
    p.borrowerName = QString(119, u'б') + u"!"_qs;
    p.mediaCount = 6;
    return p;
}

TFilmSend film(qint32 id, const QString& review)
{
    TFilmSend f;
    f.id = id;
    // 298 units and a pair make exactly 300, so the pair occupies the last two places of the name.
    f.name = QString(298, u'ф') + kGrin;
    f.status = 0;
    f.archiveId = 1;
    f.numberInArchive = 69293;
    f.seen = 1;
    f.rating = -1;
    f.review = review;
    return f;
}

TFilmProperties toCopy(const TPropertiesSend& p)
{
    return p.toCopy();
}

// The check makes its own assertions; the name only labels a failure in the trace.
struct RoundTrip {
    const char* name;
    std::function<void()> check;
};

TEST(RequestCodecsTest, EveryRecordRoundTripsWhole)
{
    const RoundTrip cases[] = {
        {"registration request, every field at its largest",
         [] {
             TRegistrationRequest r;
             // 118 units and the pair fill the 120 places of the nickname.
             r.nickname = QString(118, u'н') + kGrin;
             r.password = u"abcdefghijklmnopqrst"_qs;
             r.email = QString(80, u'e');
             r.news = true;
             EXPECT_EQ(TRegistrationRequest::decode(r.encode()), r);
         }},
        {"registration request, empty",
         [] {
             EXPECT_EQ(TRegistrationRequest::decode(TRegistrationRequest{}.encode()), TRegistrationRequest{});
         }},
        {"registration created",
         [] {
             const RegistrationReply sent = RegistrationReply::created(std::numeric_limits<qint32>::max());
             // The outcome travels outside the payload as the result number, so decoding needs
             // both parts.
             EXPECT_EQ(sent.result(), 1);
             EXPECT_EQ(RegistrationReply::decode(sent.result(), sent.encode()), sent);
         }},
        {"registration refused",
         [] {
             const RegistrationReply sent = RegistrationReply::refused(u"Псевдоним уже занят "_qs + kGrin);
             EXPECT_EQ(sent.result(), 2);
             // The text is sent as UTF-8 with one terminating byte, and its length is not stored.
             EXPECT_EQ(sent.encode().size(), sent.reason.toUtf8().size() + 1);
             EXPECT_EQ(RegistrationReply::decode(sent.result(), sent.encode()), sent);
         }},
        {"contact requests of codes 2, 3 and 4",
         [] {
             // The same record serves these requests with different flags and codes; a negative
             // code must come back unchanged as well.
             for (const auto& [flag, code] : {std::pair{1, 31337}, std::pair{0, 0}, std::pair{1, -5}}) {
                 TMM_GetContactList r;
                 r.login = login(7, u"x"_qs);
                 r.flag = flag;
                 r.code = code;
                 EXPECT_EQ(TMM_GetContactList::decode(r.encode()), r);
             }
         }},
        {"contact list reply",
         [] {
             // The names cover a full field, an empty one and one starting with a pair; the
             // numbers cover the largest qint32 and a negative value.
             const QList<TContactEntry> entries = {
                 {QString(119, u'я') + u"!"_qs, 2147483647, 3},
                 {QString(), 12, 1},
                 {kGrin + u" Вера"_qs, 13, -1},
             };
             const QByteArray reply = TMM_GetContactList::encodeReply(entries);
             // A reply is one fixed header followed by an entry of constant size for each contact.
             EXPECT_EQ(reply.size(), TMM_GetContactList::kSize + 3 * TContactEntry::kSize);
             EXPECT_EQ(TMM_GetContactList::decodeReply(reply), entries);
             EXPECT_TRUE(TMM_GetContactList::decodeReply(TMM_GetContactList::encodeReply({})).isEmpty());
         }},
        {"own-list upload with reviews of every size",
         [] {
             OwnListBatch batch;
             batch.login = login();
             // Copies 2 and 3 share title 10, which is sent once: the two lists have separate
             // counts and need not be equally long.
             batch.films.properties = {copy(2, 10), copy(3, 10), copy(4, 11), copy(5, 12)};
             // The reviews take 8000, 0 and 8 bytes. Film records therefore differ in length, and
             // the decoder finds the next one only by adding the review size of the one before.
             batch.films.films = {film(10, QString(4000, u'р')), film(11, {}), film(12, kGrin + u"ok"_qs)};
             EXPECT_EQ(decodeOwnListBatch(encodeOwnListBatch(batch.login, batch.films)), batch);
         }},
        {"own-list upload of nothing",
         [] {
             // With both counts zero the batch is just its header, and the empty password must
             // come back empty.
             const OwnListBatch empty{login(1, {}), {}};
             EXPECT_EQ(decodeOwnListBatch(encodeOwnListBatch(empty.login, empty.films)), empty);
         }},
        {"friends' films request",
         [] {
             TFriendFilmsHeader h;
             h.login = login();
             h.friendId = 31337;
             h.lastId = 250;
             h.updateDate = 46373.123456789;
             EXPECT_EQ(TFriendFilmsHeader::decodeRequest(h.encode()), h);
             // The same header is checked again with no date and no last id, since zeros must be
             // accepted too.
             h.updateDate = 0;
             h.lastId = 0;
             EXPECT_EQ(TFriendFilmsHeader::decodeRequest(h.encode()), h);
         }},
        {"friends' films reply",
         [] {
             FriendFilmsPart part;
             part.lastId = 250;
             part.updateDate = 46373.5;
             part.copies = {toCopy(copy(1001, 501)), toCopy(copy(1002, 502))};
             part.titles = {film(501, QString(4000, u'р')).toTitle(), film(502, {}).toTitle()};
             // The sender's owner, folder and borrower never travel.
             FriendFilmsPart expected = part;
             for (TFilmProperties& c : expected.copies) {
                 c.owner = 0;
                 c.folderId = 0;
                 c.borrowerId = 0;
                 c.borrowerName.clear();
             }
             const QByteArray reply = encodeFriendFilmsReply(part);
             // An 80-byte header, two copies, two titles and the 8000 bytes of the first review;
             // the second title has none.
             EXPECT_EQ(reply.size(), 80 + 2 * 296 + 2 * 628 + 8000);
             EXPECT_EQ(decodeFriendFilmsReply(reply), expected);
             // A part with no copies and no titles is a valid reply, not an error.
             EXPECT_EQ(decodeFriendFilmsReply(encodeFriendFilmsReply({})), FriendFilmsPart{});
         }},
        {"status request",
         [] {
             TServerStatus r;
             r.login = login(99, u"pw"_qs);
             EXPECT_EQ(TServerStatus::decode(r.encode()), r);
         }},
        {"status replies 2 and 3",
         [] {
             TServerStatus request;
             request.login = login();
             TServerStatus moved;
             moved.address = u"catalogue.example.org:4038"_qs;
             TServerStatus notice;
             // The #13#10 is six ordinary characters in this literal, not a line break, and must
             // arrive unchanged.
             notice.notice = u"Новая версия#13#10"_qs + QString(100, u'ы');
             notice.address = u"https://example.org/notices/7"_qs;
             notice.noticeNumber = 7;
             // The first reply sets only an address and the second sets all three fields, so
             // fields left empty are compared too. The login is not compared.
             for (const TServerStatus& reply : {moved, notice}) {
                 // The reply is read together with the bytes of the request it answers.
                 const TServerStatus seen = TServerStatus::fromReply(request.encode(), reply.encode());
                 EXPECT_EQ(seen.notice, reply.notice);
                 EXPECT_EQ(seen.address, reply.address);
                 EXPECT_EQ(seen.noticeNumber, reply.noticeNumber);
             }
         }},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// Takes the array by value, so the caller's valid message stays intact and can be the base of many
// cases. The four bytes at the offset must already exist, because nothing is appended.
QByteArray withInt32(QByteArray bytes, qsizetype at, qint32 value)
{
    qToLittleEndian<qint32>(value, bytes.data() + at);
    return bytes;
}

// The same for eight bytes, used to plant date values that the builders above do not produce.
QByteArray withDouble(QByteArray bytes, qsizetype at, double value)
{
    qToLittleEndian<double>(value, bytes.data() + at);
    return bytes;
}

// One broken message, the decoder it goes to and the words its error must begin with.
struct Malformed {
    const char* name;
    QByteArray payload;
    std::function<void(const QByteArray&)> decode;
    const char* prefix;
};

TEST(RequestCodecsTest, MalformedRequestsAreRefused)
{
    // The wrappers drop the decoded result and give the different decoders one signature, so that
    // a single table can hold them.
    const auto registration = [](const QByteArray& b) { TRegistrationRequest::decode(b); };
    const auto contact = [](const QByteArray& b) { TMM_GetContactList::decode(b); };
    const auto upload = [](const QByteArray& b) { decodeOwnListBatch(b); };
    const auto friendFilms = [](const QByteArray& b) { TFriendFilmsHeader::decodeRequest(b); };
    const auto status = [](const QByteArray& b) { TServerStatus::decode(b); };

    const QByteArray reg = TRegistrationRequest{}.encode();
    const QByteArray contactRequest = TMM_GetContactList{login(), 1, 5, {}}.encode();
    TAllFilms films;
    // One copy and one film with a two-unit review: 60 + 296 + 628 + 4 = 988 bytes. The cases
    // below change this batch.
    films.properties = {copy(2, 10)};
    films.films = {film(10, u"ab"_qs)};
    const QByteArray batch = encodeOwnListBatch(login(), films);
    // Comes to 976: the header, one property record and 620 bytes into the film.
    const qsizetype review = 60 + 296 + 620; // the film record's review size
    TFriendFilmsHeader header;
    header.login = login();
    const QByteArray friendRequest = header.encode();
    const QByteArray statusRequest = TServerStatus{login(), {}, {}, 0}.encode();
    // A login block with another version number in its first four bytes. Joined to the rest of a
    // request from byte 52 on, it changes nothing but the login.
    const QByteArray otherVersion = withInt32(login().encode(), 0, 101);

    // Each case breaks one rule and otherwise stays as consistent as it can. For the review of
    // 8,002 bytes, 7998 are added to the 4 already there, so the declared size matches the payload
    // and only the limit can refuse it. The review size of 6 has just 4 bytes behind it. With the
    // film count at 0, 632 bytes are left over, which is refused like one extra byte. The count of
    // 0x7fffffff multiplied by 296 does not fit in 32 bits, so it also guards the size
    // calculation.
    const Malformed cases[] = {
        {"registration one byte short", reg.chopped(1), registration, "registration request"},
        {"registration one byte long", reg + '\0', registration, "registration request"},
        {"registration of another version", withInt32(reg, 0, 99), registration, "registration request"},
        {"contact request one byte short", contactRequest.chopped(1), contact, "contact request"},
        {"contact request one byte long", contactRequest + '\0', contact, "contact request"},
        {"contact request of another version", otherVersion + contactRequest.mid(52), contact,
         "contact request"},
        {"upload shorter than its header", batch.left(59), upload, "own-list batch"},
        {"upload one byte short", batch.chopped(1), upload, "own-list batch"},
        {"upload one byte long", batch + '\0', upload, "own-list batch"},
        {"upload of another version", otherVersion + batch.mid(52), upload, "own-list batch"},
        {"upload with a negative property count", withInt32(batch, 52, -1), upload, "own-list batch"},
        {"upload with a negative film count", withInt32(batch, 56, -1), upload, "own-list batch"},
        {"upload counting more properties than it holds", withInt32(batch, 52, 2), upload, "own-list batch"},
        {"upload counting more films than it holds", withInt32(batch, 56, 2), upload, "own-list batch"},
        {"upload counting more records than any payload holds", withInt32(batch, 52, 0x7fffffff), upload,
         "own-list batch"},
        {"upload counting fewer films than it holds", withInt32(batch, 56, 0), upload, "own-list batch"},
        {"upload with a review of 8,002 bytes", withInt32(batch, review, 8002) + QByteArray(7998, 'r'),
         upload, "own-list batch"},
        {"upload with a negative review size", withInt32(batch, review, -2), upload, "own-list batch"},
        {"upload with a review longer than what follows", withInt32(batch, review, 6), upload,
         "own-list batch"},
        {"upload with a date that is no date-time",
         withDouble(batch, 60 + 32, std::numeric_limits<double>::quiet_NaN()), upload, "own-list batch"},
        {"friends' films request one byte short", friendRequest.chopped(1), friendFilms,
         "friends' films request"},
        {"friends' films request one byte long", friendRequest + '\0', friendFilms, "friends' films request"},
        {"friends' films request with a negative count", withInt32(friendRequest, 72, -1), friendFilms,
         "friends' films request"},
        {"friends' films request with a date past the year 9999", withDouble(friendRequest, 64, 3e6),
         friendFilms, "friends' films request"},
        {"friends' films request of another version", otherVersion + friendRequest.mid(52), friendFilms,
         "friends' films request"},
        {"status request one byte short", statusRequest.chopped(1), status, "status request"},
        {"status request one byte long", statusRequest + '\0', status, "status request"},
        {"status request of another version", otherVersion + statusRequest.mid(52), status, "status request"},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.decode(c.payload);
            // Reached only when the decoder accepted the message; without it such a case would
            // pass silently.
            ADD_FAILURE() << "no error raised";
        } catch (const MessagingError& error) {
            EXPECT_EQ(error.kind(), MessagingErrorKind::BadPayload);
            // Only the beginning is compared, so the reason after it can be reworded without
            // breaking the test.
            EXPECT_TRUE(error.message().startsWith(QLatin1String(c.prefix) + u" refused: "_qs))
                << error.message().toStdString();
        }
    }
}

TEST(RequestCodecsTest, AReplyTheProgramWouldRefuseIsNotEncoded)
{
    FriendFilmsPart part;
    // One unit over the limit: 4001 units are 8002 bytes.
    part.titles = {film(1, QString(4001, u'р')).toTitle()};
    try {
        encodeFriendFilmsReply(part);
        ADD_FAILURE() << "no error raised";
    } catch (const MessagingError& error) {
        // Encoding reports its own kind of error, distinct from the BadPayload raised for received
        // bytes.
        EXPECT_EQ(error.kind(), MessagingErrorKind::Oversized);
    }
    // Exactly 4000 units must still pass, which places the limit between the two lengths.
    part.titles = {film(1, QString(4000, u'р')).toTitle()};
    EXPECT_EQ(decodeFriendFilmsReply(encodeFriendFilmsReply(part)).titles, part.titles);
}

} // namespace
