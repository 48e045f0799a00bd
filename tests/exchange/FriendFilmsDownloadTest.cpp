#include "ExchangeFixture.h"
#include "exchange/TGetFriendFilms.h"
#include "messaging/FriendFilmsRecords.h"
#include "messaging/MessagingError.h"
#include "messaging/OwnListRecords.h"
#include "messaging/Wire.h"
#include "store/CatalogueFile.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>

#include <limits>

namespace {

// One part of a friend's list as the server sends it. A lastId other than 0 means that more
// remains and is sent back in the next request; 0 ends the list. updateDate travels back in the
// same way.
struct ReplyPart {
    qint32 lastId = 0;
    PlatformDateTime updateDate = 0;
    QList<TPropertiesSend> copies;
    QList<TFilmSend> titles;
    // Counts written in the header in place of the real ones.
    std::optional<qint32> copyCount;
    // When left empty, encodeReply writes the real list size; a value here lets the header
    // contradict the records that follow it.
    std::optional<qint32> titleCount;
};

// Builds the header field by field: lastId at offset 56, the date at 64, the two counts at 72 and
// 76, so the records start at 80. The copies come before the titles, and a reader needs both
// counts to find where the titles begin. Offset 52, where a request names the friend, is left as
// padding.
QByteArray encodeReply(const ReplyPart& part)
{
    WireWriter out;
    out.writePadding(56);
    out.writeInt32(part.lastId);
    out.writePadding(4);
    out.writeDouble(part.updateDate);
    out.writeInt32(part.copyCount.value_or(static_cast<qint32>(part.copies.size())));
    out.writeInt32(part.titleCount.value_or(static_cast<qint32>(part.titles.size())));
    for (const TPropertiesSend& p : part.copies)
        p.write(out);
    for (const TFilmSend& f : part.titles)
        f.write(out);
    return out.data();
}

// The review is derived from the name, so a test can tell that both texts were stored with the
// right title. archiveId keeps its default unless a test sets it.
TFilmSend title(qint32 id, const QString& name)
{
    TFilmSend f;
    f.id = id;
    f.name = name;
    f.rating = 3;
    f.review = u"review of "_qs + name;
    return f;
}

// titleId is the title's global identifier from the reply, not a key of ALL_FILMS; the download
// has to translate it into the local ID.
TPropertiesSend copyOf(qint32 id, qint32 titleId, qint16 quality = 1)
{
    TPropertiesSend p;
    p.propertiesId = id;
    p.titleId = titleId;
    p.owner = 555; // the sender's own view: never used
    p.quality = quality;
    p.mediaCount = 2;
    p.dateAdded = 45000.5;
    return p;
}

struct Request {
    qint32 friendId = 0;
    qint32 lastId = 0;
    double updateDate = 0;
};

// Mirrors the header layout of encodeReply, with the friend's code at offset 52: 52 + 4 + 4 + 4 +
// 8 + 4 + 4 = 80 bytes. The last two integers sit where a reply has its counts and must be 0,
// since a request carries no records.
Request readRequest(const QByteArray& data)
{
    WireReader in(data);
    in.skip(52);
    Request r;
    r.friendId = in.readInt32();
    r.lastId = in.readInt32();
    in.skip(4);
    r.updateDate = in.readDouble();
    EXPECT_EQ(in.readInt32(), 0);
    EXPECT_EQ(in.readInt32(), 0);
    EXPECT_TRUE(in.atEnd());
    return r;
}

} // namespace

class FriendFilmsDownloadTest : public ExchangeFixture {
protected:
    void SetUp() override
    {
        ExchangeFixture::SetUp();
        addFriend(77);
    }
    // ADDED=2 marks a confirmed friend, the kind the download asks about. UPDATE_DATE stays null,
    // which a first request sends as 0.0.
    void addFriend(int code, int lastId = 0)
    {
        execSql(u"insert into FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED, LAST_ID) values (?, 'f', 2, ?)"_qs,
                {code, lastId});
    }
    // Answers every request with `reply` and runs one download.
    void download(const ReplyPart& reply)
    {
        // The reply is captured by value because the handler stays installed after this method has
        // returned.
        answer = [reply](const Message&) { return Reply{1, encodeReply(reply)}; };
        dispatcher.raise(TMessagesDispatcher::kFriendFilms);
        ASSERT_TRUE(runNextWorker());
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }
    // Own copies carry FRIEND_ID_LNK 0, so this counts just the rows that came from friends.
    int friendRows() { return count(u"select count(*) from FILM_PROPERTIES where FRIEND_ID_LNK<>0"_qs); }
    // Counts own titles as well, so tests compare it with a value taken before the download.
    int titleRows() { return count(u"select count(*) from ALL_FILMS"_qs); }
};

TEST_F(FriendFilmsDownloadTest, ListArrivesInTwoParts)
{
    ReplyPart first;
    first.lastId = 250;
    first.updateDate = 46000.25;
    first.titles = {title(11, u"Alpha"_qs), title(12, u"Beta"_qs)};
    // Copies 101 and 103 share title 11, which must give two copies linked to a single title row.
    first.copies = {copyOf(101, 11), copyOf(102, 12), copyOf(103, 11, 4)};
    download(first);

    ASSERT_EQ(messages().size(), 1);
    const Message m = messages()[0];
    EXPECT_EQ(m.code, 6);
    EXPECT_TRUE(m.replyData);
    ASSERT_EQ(m.data.size(), TFriendFilmsHeader::kSize);
    const Request asked = readRequest(m.data);
    EXPECT_EQ(asked.friendId, 77);
    EXPECT_EQ(asked.lastId, 0);
    EXPECT_EQ(asked.updateDate, 0.0);

    EXPECT_EQ(friendRows(), 3);
    // The rows belong to the friend who was asked, 77, and not to the owner 555 named in the
    // record. SEND_STATUS 1 is the value the upload gives to rows already sent.
    EXPECT_EQ(count(u"select count(*) from FILM_PROPERTIES where FRIEND_ID_LNK=77 and SEND_STATUS=1"_qs), 3);
    EXPECT_EQ(count(u"select LAST_ID from FRIEND_TABLE where FRIEND_ID=77"_qs), 250);
    const QList<QVariantList> alpha = rows(
        u"select NAME_U, FILM_RATING, FILM_REVIEW_U, SEND_STATUS from ALL_FILMS where UNICK_GLOBAL_ID=11"_qs);
    ASSERT_EQ(alpha.size(), 1);
    EXPECT_EQ(alpha[0][0].toString(), u"Alpha"_qs);
    EXPECT_EQ(alpha[0][1].toInt(), 3);
    EXPECT_EQ(alpha[0][2].toString(), u"review of Alpha"_qs);
    EXPECT_EQ(alpha[0][3].toInt(), 1);
    EXPECT_EQ(count(u"select count(*) from FILM_PROPERTIES p join ALL_FILMS f on f.ID=p.ALL_FILMS_ID "
                    "where f.UNICK_GLOBAL_ID=11"_qs),
              2);
    // More remains: the next tick asks again.
    EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kFriendFilms), 1);

    ReplyPart second;
    second.lastId = 0;
    second.updateDate = 46001.0;
    second.titles = {title(13, u"Gamma"_qs)};
    second.copies = {copyOf(104, 13)};
    // The answer is set by hand because download() would raise the kind itself. Here the worker
    // can start only because the first part left the kind pending.
    answer = [second](const Message&) { return Reply{1, encodeReply(second)}; };
    ASSERT_TRUE(runNextWorker());
    ASSERT_EQ(messages().size(), 2);
    const Request next = readRequest(messages()[1].data);
    EXPECT_EQ(next.friendId, 77);
    EXPECT_EQ(next.lastId, 250);
    // Compared with a tolerance, since the date has been through the catalogue and back and may
    // have been rounded.
    EXPECT_NEAR(next.updateDate, 46000.25, 1e-6);
    EXPECT_EQ(friendRows(), 4);
    // The closing part resets the position to 0, so the next download of this friend starts from
    // the beginning.
    EXPECT_EQ(count(u"select LAST_ID from FRIEND_TABLE where FRIEND_ID=77"_qs), 0);
    EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kFriendFilms), 0);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
}

TEST_F(FriendFilmsDownloadTest, NoConfirmedFriendAsksNothing)
{
    // With ADDED at 1 the worker still starts and ends normally, but it finds nobody to ask and
    // sends no message.
    execSql(u"update FRIEND_TABLE set ADDED=1 where FRIEND_ID=77"_qs);
    dispatcher.raise(TMessagesDispatcher::kFriendFilms);
    ASSERT_TRUE(runNextWorker());
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(FriendFilmsDownloadTest, StoredIdentifierUpdatesInPlace)
{
    ReplyPart part;
    part.titles = {title(11, u"Alpha"_qs)};
    part.copies = {copyOf(101, 11, 1)};
    download(part);
    const QVariant titleId = scalar(u"select ID from ALL_FILMS where UNICK_GLOBAL_ID=11"_qs);
    const int titlesBefore = titleRows();

    // Now friend 88's list carries the same identifiers, with other values and another title
    // link for the copy.
    addFriend(88);
    // A late date on 77 makes 88 the friend whose turn it is; the check after the download
    // confirms that 88 was asked.
    execSql(u"update FRIEND_TABLE set UPDATE_DATE='2030-01-01' where FRIEND_ID=77"_qs);
    ReplyPart again;
    again.titles = {title(11, u"Alpha, renamed"_qs), title(12, u"Other"_qs)};
    again.copies = {copyOf(101, 12, 5)};
    download(again);
    EXPECT_EQ(readRequest(messages().last().data).friendId, 88);

    // Two titles arrive but one row is added: 11 is found by its identifier and renamed under its
    // old ID, while 12 is new.
    EXPECT_EQ(titleRows(), titlesBefore + 1);
    EXPECT_EQ(scalar(u"select ID from ALL_FILMS where UNICK_GLOBAL_ID=11"_qs), titleId);
    EXPECT_EQ(scalar(u"select NAME_U from ALL_FILMS where UNICK_GLOBAL_ID=11"_qs).toString(),
              u"Alpha, renamed"_qs);
    const QList<QVariantList> copy = rows(
        u"select ALL_FILMS_ID, FRIEND_ID_LNK, QUALITY_RATING from FILM_PROPERTIES where UNICK_GLOBAL_ID=101"_qs);
    ASSERT_EQ(copy.size(), 1);
    // Of the stored copy only the values change, here the quality from 1 to 5. Its title link and
    // its friend stay as first stored, although the reply came from 88 and names title 12.
    EXPECT_EQ(copy[0][0], titleId);
    EXPECT_EQ(copy[0][1].toInt(), 77);
    EXPECT_EQ(copy[0][2].toInt(), 5);
}

TEST_F(FriendFilmsDownloadTest, CopyWhoseTitleIsNotInTheReplyIsSkipped)
{
    ReplyPart part;
    part.titles = {title(11, u"Alpha"_qs)};
    // Copy 102 names title 99, which the reply does not contain. That copy is left out without a
    // log line, and the rest of the part is still stored.
    part.copies = {copyOf(101, 11), copyOf(102, 99)};
    download(part);
    EXPECT_EQ(friendRows(), 1);
    EXPECT_EQ(count(u"select count(*) from FILM_PROPERTIES where UNICK_GLOBAL_ID=102"_qs), 0);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(FriendFilmsDownloadTest, UntrustedRepliesAreRefusedWhole)
{
    struct Case {
        const char* what;
        std::function<QByteArray()> payload;
    };
    // Each case spoils one thing in this reply. Its lastId of 250 would show up in LAST_ID if a
    // refused reply still moved the position.
    auto valid = [] {
        ReplyPart p;
        p.lastId = 250;
        p.titles = {title(11, u"Alpha"_qs)};
        p.copies = {copyOf(101, 11)};
        return p;
    };
    const Case cases[] = {
        {"shorter than its counts",
         [&] {
             ReplyPart p = valid();
             p.titleCount = 2;
             return encodeReply(p);
         }},
        {"cut inside a review",
         [&] {
             // Titles come last, so the end of the payload is the review: "review of Alpha" is 15
             // units or 30 bytes, of which 27 remain.
             const QByteArray whole = encodeReply(valid());
             return whole.left(whole.size() - 3);
         }},
        {"shorter than the header", [&] { return encodeReply(valid()).left(60); }},
        {"negative property count",
         [&] {
             ReplyPart p = valid();
             p.copyCount = -1;
             return encodeReply(p);
         }},
        {"negative film count",
         [&] {
             ReplyPart p = valid();
             p.titleCount = -5;
             return encodeReply(p);
         }},
        {"huge counts",
         [&] {
             // The largest qint32 value: multiplied by a record size it no longer fits in 32 bits,
             // so a size check in that width would be fooled.
             ReplyPart p = valid();
             p.copyCount = 0x7fffffff;
             p.titleCount = 0x7fffffff;
             return encodeReply(p);
         }},
        {"review over 8000 bytes",
         [&] {
             ReplyPart p = valid();
             // Reviews travel as two bytes per unit, so 4001 units make 8002 bytes, just over the
             // limit.
             p.titles[0].review = QString(4001, u'r');
             return encodeReply(p);
         }},
        {"a date that is no date",
         [&] {
             ReplyPart p = valid();
             p.updateDate = std::numeric_limits<double>::quiet_NaN();
             return encodeReply(p);
         }},
    };
    const int titlesBefore = titleRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        const QByteArray payload = c.payload();
        answer = [payload](const Message&) { return Reply{1, payload}; };
        dispatcher.raise(TMessagesDispatcher::kFriendFilms);
        ASSERT_TRUE(runNextWorker());
        EXPECT_EQ(friendRows(), 0);
        EXPECT_EQ(titleRows(), titlesBefore);
        // A refusal leaves the position alone and does not leave the kind pending, so a bad reply
        // is not requested again in a tight loop. It is reported in exactly one log line.
        EXPECT_EQ(count(u"select LAST_ID from FRIEND_TABLE where FRIEND_ID=77"_qs), 0);
        EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kFriendFilms), 0);
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(u"!! TGetFriendFilms.RefreshList error - "_qs)) << log[0].toStdString();
    }
    // A review of exactly 8000 bytes is taken.
    ReplyPart full = valid();
    full.titles[0].review = QString(4000, u'r');
    download(full);
    EXPECT_EQ(friendRows(), 1);
    EXPECT_EQ(count(u"select char_length(FILM_REVIEW_U) from ALL_FILMS where UNICK_GLOBAL_ID=11"_qs), 4000);
}

TEST_F(FriendFilmsDownloadTest, UsersOwnRowsAreNeverChanged)
{
    const int ownCopy = addFilm(u"Mine"_qs);
    const int ownTitle =
        scalar(u"select ALL_FILMS_ID from FILM_PROPERTIES where PROPERTIES_ID=?"_qs, {ownCopy}).toInt();
    // Own rows carry 0; one also carries identifiers a friend's list uses.
    const int ownCopy2 = addFilm(u"Mine too"_qs);
    execSql(u"update FILM_PROPERTIES set UNICK_GLOBAL_ID=700 where PROPERTIES_ID=?"_qs, {ownCopy2});
    execSql(u"update ALL_FILMS set UNICK_GLOBAL_ID=600 where ID=(select ALL_FILMS_ID from FILM_PROPERTIES "
            "where PROPERTIES_ID=?)"_qs,
            {ownCopy2});
    // Whole rows are compared, so a change in any column, an added row or a lost one makes the
    // test fail.
    const QList<QVariantList> before = rows(u"select * from ALL_FILMS order by ID"_qs);
    const QList<QVariantList> copiesBefore = rows(u"select * from FILM_PROPERTIES order by PROPERTIES_ID"_qs);

    ReplyPart part;
    // Identifiers a lookup could confuse with own rows: 0, which own rows carry by default, the
    // negated local key, and 600, which an own title holds. The copies try the same with 0,
    // -ownCopy and 700, and with ownCopy, the plain local key. None may update or insert anything,
    // and none is logged as an error.
    part.titles = {title(0, u"Zero"_qs), title(-ownTitle, u"Negative"_qs), title(600, u"Not mine"_qs)};
    part.copies = {copyOf(0, 600, 5), copyOf(-ownCopy, 600, 5), copyOf(700, 600, 5), copyOf(ownCopy, 0, 5)};
    download(part);

    EXPECT_EQ(rows(u"select * from ALL_FILMS order by ID"_qs), before);
    EXPECT_EQ(rows(u"select * from FILM_PROPERTIES order by PROPERTIES_ID"_qs), copiesBefore);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
}

TEST_F(FriendFilmsDownloadTest, TitlesAreCutAtACharacterBoundary)
{
    // 299 units and a pair that would end at unit 301: the pair goes whole.
    const QString name = QString(299, u'a') + QString::fromUcs4(U"\U0001F3AC");
    ReplyPart part;
    // Title 12 is exactly 300 units long and must stay whole, which shows that the limit is 300
    // and that the 299 units of title 11 come from keeping the surrogate pair together.
    part.titles = {title(11, name), title(12, QString(300, u'b'))};
    part.copies = {copyOf(101, 11), copyOf(102, 12)};
    download(part);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    EXPECT_EQ(scalar(u"select NAME_U from ALL_FILMS where UNICK_GLOBAL_ID=11"_qs).toString(),
              QString(299, u'a'));
    EXPECT_EQ(scalar(u"select NAME_U from ALL_FILMS where UNICK_GLOBAL_ID=12"_qs).toString(),
              QString(300, u'b'));
    EXPECT_EQ(friendRows(), 2);
}

TEST_F(FriendFilmsDownloadTest, BrokenListWaitsUntilEveryOtherFriendWasServed)
{
    // 77's download is under way, and its list is always refused.
    execSql(u"update FRIEND_TABLE set LAST_ID=500 where FRIEND_ID=77"_qs);
    // Neither has a LAST_ID, so 77, whose list is already begun, goes first.
    addFriend(20);
    addFriend(30);
    answer = [](const Message& m) {
        WireReader in(m.data);
        in.skip(52);
        const qint32 code = in.readInt32();
        // 30 bytes cannot hold the 80-byte header, so each download for 77 is refused.
        if (code == 77)
            return Reply{1, QByteArray(30, '\0')};
        ReplyPart p;
        // Gives 20 the date 46020 and 30 the date 46030, so 20 is the one due sooner when their
        // second turn comes.
        p.updateDate = 46000 + code;
        p.titles = {title(code * 10, u"t"_qs)};
        p.copies = {copyOf(code * 10, code * 10)};
        return Reply{1, encodeReply(p)};
    };
    QList<qint32> asked;
    for (int i = 0; i < 5; ++i) {
        // Raised in each round because neither a refused reply nor a finished list leaves the kind
        // pending.
        dispatcher.raise(TMessagesDispatcher::kFriendFilms);
        ASSERT_TRUE(runNextWorker());
        asked << readRequest(messages().last().data).friendId;
    }
    // After its failure 77 waits until 20 and 30 have been served, then gets another try before 20
    // comes round again. Its position of 500 survives both refusals.
    EXPECT_EQ(asked, (QList<qint32>{77, 20, 30, 77, 20}));
    EXPECT_EQ(count(u"select LAST_ID from FRIEND_TABLE where FRIEND_ID=77"_qs), 500);
}

TEST_F(FriendFilmsDownloadTest, NewAndOldCataloguesHaveTheGlobalIdIndexes)
{
    auto indexes = [this] {
        return count(u"select count(*) from RDB$INDICES where RDB$INDEX_NAME in "
                     "('ALL_FILMS_GLOBAL_ID', 'FILM_PROPERTIES_GLOBAL_ID')"_qs);
    };
    EXPECT_EQ(indexes(), 2);
    const QString basever = GetVar(u"basever"_qs);

    // A file of a version before the schema steps: no indexes and no step recorded.
    execSql(u"DROP INDEX ALL_FILMS_GLOBAL_ID"_qs);
    execSql(u"DROP INDEX FILM_PROPERTIES_GLOBAL_ID"_qs);
    for (const QString& table : {u"TITLE_SUMMARIES"_qs, u"TITLE_NAMES"_qs, u"DETAIL_NAMES"_qs,
                                 u"TITLE_COVERS"_qs, u"TITLE_DETAILS"_qs})
        execSql(u"DROP TABLE "_qs + table);
    execSql(u"DROP GENERATOR DETAIL_NAME_ID_GEN"_qs);
    execSql(u"delete from DIF_VARS where NAME_U='schemastep'"_qs);
    const QString file = catalogue().currentFile;
    DetachBase();
    AttachBase(file);
    EXPECT_EQ(indexes(), 2);
    EXPECT_EQ(GetVar(u"basever"_qs), basever);
}

TEST_F(FriendFilmsDownloadTest, PartThatFailsToApplyStoresNothingAndIsAskedAgain)
{
    ReplyPart part;
    part.lastId = 250;
    part.updateDate = 46000;
    part.titles = {title(11, u"Alpha"_qs), title(12, u"No such archive"_qs)};
    // The reply itself is well formed, so it gets past decoding and fails while being stored.
    // Title 11 is valid and comes first, yet it must vanish too: a part is stored as a whole or
    // not at all.
    part.titles[1].archiveId = 999;
    part.copies = {copyOf(101, 11), copyOf(102, 12)};
    const int titlesBefore = titleRows();
    download(part);
    EXPECT_EQ(titleRows(), titlesBefore);
    EXPECT_EQ(friendRows(), 0);
    // Position and date belong to the same unit as the rows. If LAST_ID moved to 250 although the
    // rows were lost, the next request would skip them for good.
    EXPECT_EQ(count(u"select LAST_ID from FRIEND_TABLE where FRIEND_ID=77"_qs), 0);
    EXPECT_TRUE(scalar(u"select UPDATE_DATE from FRIEND_TABLE where FRIEND_ID=77"_qs).isNull());
    EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kFriendFilms), 0);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(u"!! TGetFriendFilms.RefreshList error - "_qs)) << log[0].toStdString();

    // The only friend is asked again at the next offer, from the same position.
    part.titles[1].archiveId = 1;
    download(part);
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(readRequest(messages()[1].data).lastId, 0);
    EXPECT_EQ(friendRows(), 2);
    EXPECT_EQ(count(u"select LAST_ID from FRIEND_TABLE where FRIEND_ID=77"_qs), 250);
}

TEST_F(FriendFilmsDownloadTest, OtherResultsStoreNothing)
{
    // The body has the length of a full header with zero counts, so it is the result code 2 that
    // decides here. Unlike a malformed reply with result 1, this is not logged.
    answer = [](const Message&) { return Reply{2, QByteArray(80, '\0')}; };
    dispatcher.raise(TMessagesDispatcher::kFriendFilms);
    ASSERT_TRUE(runNextWorker());
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(friendRows(), 0);
    EXPECT_TRUE(log.isEmpty());
}

// A poll asks every confirmed friend once, in turn, a download under way going on to its end
// first; after the first, each ask follows the stored part at once, without waiting for a tick.
TEST_F(FriendFilmsDownloadTest, APollAsksEveryFriendInTurnAndPartsFollowAtOnce)
{
    addFriend(20);
    addFriend(30);
    // 30 has two parts; the others one.
    answer = [](const Message& m) {
        const Request asked = readRequest(m.data);
        ReplyPart p;
        p.updateDate = 46000 + asked.friendId;
        const qint32 id = asked.friendId * 10 + asked.lastId;
        p.titles = {title(id, u"t"_qs)};
        p.copies = {copyOf(id, id)};
        if (asked.friendId == 30 && asked.lastId == 0)
            p.lastId = 1;
        return Reply{1, encodeReply(p)};
    };
    const auto askedFriends = [this] {
        QList<qint32> asked;
        for (const Message& m : messages())
            asked << readRequest(m.data).friendId;
        return asked;
    };
    for (int poll = 1; poll <= 2; ++poll) {
        dispatcher.pollFriendFilms();
        EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kFriendFilms), 3);
        // One tick starts the first; the rest follow without another.
        dispatcher.Tick();
        ASSERT_SOON(!dispatcher.busy() && dispatcher.pending(TMessagesDispatcher::kFriendFilms) == 0);
        const QList<qint32> asked = askedFriends();
        ASSERT_EQ(asked.size(), 4 * poll);
        // Never asked: by code; then by the dates their lists came with, the same order here.
        EXPECT_EQ(asked.mid(4 * (poll - 1)), (QList<qint32>{20, 30, 30, 77})) << "poll " << poll;
    }
    EXPECT_EQ(friendRows(), 4);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
}

// A part that is refused is not followed at once: the next ask waits for a tick.
TEST_F(FriendFilmsDownloadTest, ARefusedPartWaitsForTheNextTick)
{
    addFriend(20);
    answer = [](const Message&) { return Reply{1, QByteArray(30, '\0')}; };
    dispatcher.pollFriendFilms();
    ASSERT_TRUE(runNextWorker());
    QCoreApplication::processEvents();
    EXPECT_FALSE(dispatcher.busy());
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kFriendFilms), 1);
}
