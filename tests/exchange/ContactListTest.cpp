#include "ExchangeFixture.h"
#include "exchange/PendingFriendChecks.h"
#include "exchange/TAddonToContactList.h"
#include "exchange/TDeleteFriend.h"
#include "messaging/ContactListRecords.h"
#include "messaging/Wire.h"
#include "store/CatalogueSeeds.h"
#include "store/ContactListOperations.h"
#include "tests/messaging/ContactReplyBytes.h"

#include <QtEndian>

#include <limits>
#include <optional>

namespace {

QByteArray contactRecord(qint32 flag, qint32 code)
{
    WireWriter out;
    LoginBlock{4242, u"secret"_qs}.write(out);
    out.writeInt32(flag);
    out.writeInt32(code);
    return out.data();
}

} // namespace

class ContactListTest : public ExchangeFixture {
protected:
    void addFriend(qint32 code, int state, const QString& nick = {})
    {
        ASSERT_TRUE(SaveFriend(code, nick.isEmpty() ? u"old %1"_qs.arg(code) : nick));
        execSql(u"update FRIEND_TABLE set ADDED=?, NICNAME_U=? where FRIEND_ID=?"_qs,
                {state, nick.isEmpty() ? u"old %1"_qs.arg(code) : nick, code});
    }
    std::optional<int> stateOf(qint32 code)
    {
        // No value means no row or a null state, which keeps a missing friend apart from state 0,
        // an addition pending.
        const QVariant v = scalar(u"select ADDED from FRIEND_TABLE where FRIEND_ID=?"_qs, {code});
        return v.isValid() && !v.isNull() ? std::optional<int>(v.toInt()) : std::nullopt;
    }
    QString nickOf(qint32 code)
    {
        return scalar(u"select NICNAME_U from FRIEND_TABLE where FRIEND_ID=?"_qs, {code}).toString();
    }
    void clearMessages()
    {
        std::lock_guard lock(mutex);
        received.clear();
    }
    // Answers the contact-list fetch with `reply` (result 1 unless given) and runs it.
    void fetch(const QByteArray& reply, qint32 result = 1)
    {
        // The lambda is stored and called later, while the worker runs, so it copies the reply.
        // Messages other than 3 get result 1 and no data.
        answer = [reply, result](const Message& m) {
            return m.code == 3 ? Reply{result, reply} : Reply{1, {}};
        };
        dispatcher.raise(TMessagesDispatcher::kContactList);
        ASSERT_TRUE(runNextWorker());
        EXPECT_EQ(dispatcher.currentKind(), TMessagesDispatcher::kContactList);
    }
    QList<qint32> sentCodes(qint32 messageCode)
    {
        QList<qint32> codes;
        for (const Message& m : messages()) {
            // The code follows a 52-byte login block and the 4-byte flag, hence offset 56;
            // contactRecord writes the same layout.
            if (m.code == messageCode)
                codes << qFromLittleEndian<qint32>(m.data.constData() + 56);
        }
        return codes;
    }
};

TEST_F(ContactListTest, ANicknameWithHalfAPairIsStoredAndTheRestApplied)
{
    // A high half followed by b, and a low half at the end: neither has its partner, so each
    // becomes U+FFFD while the letters stay.
    const QString broken = u"a"_qs + QChar(0xD800) + u"b"_qs + QChar(0xDC00);
    fetch(contactReply({{91, 3, broken}, {92, 3, u"fine"_qs}}));
    EXPECT_EQ(nickOf(91), u"a\uFFFDb\uFFFD"_qs);
    EXPECT_EQ(stateOf(92), 2);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
}

TEST_F(ContactListTest, StatusesAndStatesFollowTheTables)
{
    // Status 1 or 2 gives state 5, 3 gives 2 and 4 gives 4, unless the row holds a change not yet
    // sent: 0 and 3 win over what the server says. Statuses 0 and 7 keep an existing state; a new
    // row gets 0 from them, as from -1.
    struct Case {
        const char* name;
        std::optional<int> before; // no row when empty
        qint16 status;
        int after;
    };
    // Codes are 100 + the row's index.
    const Case cases[] = {
        {"new, status 0: an addition pending", std::nullopt, 0, 0},
        {"new, status 1: a request", std::nullopt, 1, 5},
        {"new, status 2: a request", std::nullopt, 2, 5},
        {"new, status 3: confirmed", std::nullopt, 3, 2},
        {"new, status 4: deleted", std::nullopt, 4, 4},
        {"new, status 7: an addition pending", std::nullopt, 7, 0},
        {"new, status -1: an addition pending", std::nullopt, -1, 0},
        {"sent, confirmed", 1, 3, 2},
        {"sent, now a request", 1, 1, 5},
        {"sent, deleted", 1, 4, 4},
        {"sent, status 0 keeps it", 1, 0, 1},
        {"sent, status 7 keeps it", 1, 7, 1},
        {"confirmed, deleted", 2, 4, 4},
        {"confirmed, status 0 keeps it", 2, 0, 2},
        {"deleted, confirmed again", 4, 3, 2},
        {"deleted, a request", 4, 2, 5},
        {"request, confirmed", 5, 3, 2},
        {"addition pending wins", 0, 3, 0},
        {"addition pending wins over a deletion", 0, 4, 0},
        {"deletion pending wins", 3, 3, 3},
        {"deletion pending wins over a request", 3, 2, 3},
    };
    QList<ContactReplyEntry> entries;
    for (qsizetype i = 0; i < std::ssize(cases); ++i) {
        // Index 7, for example, is code 107: seeded in state 1, listed with status 3, expected in
        // state 2. All rows travel in one reply, so one entry must not disturb another.
        const qint32 code = 100 + qint32(i);
        if (cases[i].before)
            addFriend(code, *cases[i].before);
        entries.append({code, cases[i].status, u"new %1"_qs.arg(code)});
    }
    fetch(contactReply(entries));

    for (qsizetype i = 0; i < std::ssize(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const qint32 code = 100 + qint32(i);
        EXPECT_EQ(stateOf(code), cases[i].after);
        // Even a row with a pending change takes the server's nickname: 117 stays in state 0 but
        // goes from "old 117" to "new 117".
        EXPECT_EQ(nickOf(code), u"new %1"_qs.arg(code)); // whatever the state
    }
    const QList<Message> sent = messages();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].code, 3);
    EXPECT_TRUE(sent[0].replyData);
    EXPECT_EQ(sent[0].data, contactRecord(0, 0));
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
}

TEST_F(ContactListTest, EntriesForTheUserOrCodeZeroAndRepeatsAreHandled)
{
    // Row 0 exists before the fetch and must keep both values; 4242 is the code the user logs in
    // with, and no row may appear for it.
    const QString ownNick = nickOf(0);
    const int ownState = *stateOf(0);
    fetch(contactReply(
        {{0, 3, u"intruder"_qs}, {4242, 2, u"myself"_qs}, {77, 2, u"first"_qs}, {77, 3, u"later"_qs}}));
    EXPECT_EQ(nickOf(0), ownNick);
    EXPECT_EQ(stateOf(0), ownState);
    EXPECT_EQ(stateOf(4242), std::nullopt);
    // A code listed twice: the later entry wins.
    EXPECT_EQ(stateOf(77), 2);
    EXPECT_EQ(nickOf(77), u"later"_qs);

    // The server's nickname is cut to what the column holds.
    fetch(contactReply({{78, 3, QString(121, u'n')}}));
    EXPECT_EQ(nickOf(78), QString(120, u'n'));
}

TEST_F(ContactListTest, CodesBelowOneAreSkippedAndTheRestApplied)
{
    fetch(contactReply({{-5, 2, u"negative"_qs},
                        {78, 2, u"after"_qs},
                        {std::numeric_limits<qint32>::min(), 3, u"lowest"_qs},
                        {79, 3, u"last"_qs}}));
    EXPECT_EQ(stateOf(-5), std::nullopt);
    EXPECT_EQ(stateOf(std::numeric_limits<qint32>::min()), std::nullopt);
    EXPECT_EQ(stateOf(78), 5);
    EXPECT_EQ(nickOf(78), u"after"_qs);
    EXPECT_EQ(stateOf(79), 2);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
}

TEST_F(ContactListTest, ShortRepliesAndOtherResultsApplyNothingAndStillRefresh)
{
    int refreshes = 0;
    dispatcher.setContactListRefresher([&] { ++refreshes; });
    addFriend(50, 1);
    const QByteArray reply = contactReply({{50, 3, u"A"_qs}, {51, 2, u"B"_qs}});

    fetch(reply, 2);
    EXPECT_EQ(stateOf(50), 1);
    EXPECT_EQ(stateOf(51), std::nullopt);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    // Shorter than its head: refused as a bad reply, with a line in the log.
    fetch(reply.left(59));
    EXPECT_EQ(stateOf(50), 1);
    EXPECT_EQ(refreshes, 2);
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(
        log[0],
        u"!! TRequestContactList error - contact-list reply refused: 59 bytes are shorter than its header"_qs);
    log.clear();

    // The short trailing entry is left out; the whole one before it is applied.
    fetch(reply.left(60 + 252 + 200));
    EXPECT_EQ(stateOf(50), 2);
    EXPECT_EQ(stateOf(51), std::nullopt);
    EXPECT_EQ(refreshes, 3);
}

TEST_F(ContactListTest, AListOfMoreThanFiveThousandEntriesIsRefusedWhole)
{
    int refreshes = 0;
    dispatcher.setContactListRefresher([&] { ++refreshes; });
    const qint64 before = scalar(u"select count(*) from FRIEND_TABLE"_qs).toLongLong();
    QList<ContactReplyEntry> entries;
    for (qint32 i = 0; i < 5001; ++i)
        entries.append({10000 + i, 3, u"friend %1"_qs.arg(i)}); // never the user's 4242

    fetch(contactReply(entries));
    EXPECT_EQ(scalar(u"select count(*) from FRIEND_TABLE"_qs).toLongLong(), before);
    EXPECT_EQ(stateOf(10000), std::nullopt);
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(log.size(), 1) << log.join(u'\n').toStdString();
    EXPECT_EQ(
        log[0],
        u"!! TRequestContactList error - contact-list reply refused: 5001 entries are more than 5000"_qs);
    log.clear();

    entries.removeLast();
    fetch(contactReply(entries));
    EXPECT_EQ(scalar(u"select count(*) from FRIEND_TABLE"_qs).toLongLong(), before + 5000);
    EXPECT_EQ(stateOf(10000), 2);
    EXPECT_EQ(stateOf(14999), 2);
    EXPECT_EQ(refreshes, 2);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
}

TEST_F(ContactListTest, AdditionsAndDeletionsAreSentAndMarked)
{
    // Nothing pending: the workers end without the server.
    dispatcher.raise(TMessagesDispatcher::kAddFriend);
    ASSERT_TRUE(runNextWorker());
    dispatcher.raise(TMessagesDispatcher::kDeleteFriend);
    ASSERT_TRUE(runNextWorker());
    EXPECT_TRUE(messages().isEmpty());

    addFriend(61, 0);
    addFriend(62, 3);
    // The checks raise the two kinds because rows in states 0 and 3 are waiting; one run for each
    // then sends them, the addition first.
    CheckAdedAndNotSend(dispatcher);
    CheckDeltedAndNotSend(dispatcher);
    ASSERT_TRUE(runNextWorker());
    ASSERT_TRUE(runNextWorker());
    const QList<Message> sent = messages();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].code, 2);
    EXPECT_EQ(sent[0].data, contactRecord(1, 61));
    EXPECT_FALSE(sent[0].replyData);
    EXPECT_EQ(sent[1].code, 4);
    EXPECT_EQ(sent[1].data, contactRecord(1, 62));
    EXPECT_EQ(stateOf(61), 1);
    EXPECT_EQ(stateOf(62), 4);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();

    // Refused: the states stay and nothing is logged.
    addFriend(63, 0);
    addFriend(64, 3);
    // Result 2 is a refusal. Marking the rows anyway would take them out of the pending states,
    // and the user's change would be lost.
    answer = [](const Message&) { return Reply{2, {}}; };
    dispatcher.raise(TMessagesDispatcher::kAddFriend);
    dispatcher.raise(TMessagesDispatcher::kDeleteFriend);
    ASSERT_TRUE(runNextWorker());
    ASSERT_TRUE(runNextWorker());
    EXPECT_EQ(stateOf(63), 0);
    EXPECT_EQ(stateOf(64), 3);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();

    // No server: logged at the worker's level, the states stay.
    server.close();
    dispatcher.raise(TMessagesDispatcher::kAddFriend);
    ASSERT_TRUE(runNextWorker());
    dispatcher.raise(TMessagesDispatcher::kDeleteFriend);
    ASSERT_TRUE(runNextWorker());
    dispatcher.raise(TMessagesDispatcher::kContactList);
    ASSERT_TRUE(runNextWorker());
    ASSERT_EQ(log.size(), 3) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log[0].startsWith(u"!! TAddonToContactList error - "_qs)) << log[0].toStdString();
    EXPECT_TRUE(log[1].startsWith(u"!! TDeleteFriend error - "_qs)) << log[1].toStdString();
    EXPECT_TRUE(log[2].startsWith(u"!! TRequestContactList error - "_qs)) << log[2].toStdString();
    EXPECT_EQ(stateOf(63), 0);
    EXPECT_EQ(stateOf(64), 3);
}

TEST_F(ContactListTest, AChangeMadeWhileTheRequestWasOnItsWayIsKept)
{
    const LoginBlock login{4242, u"secret"_qs};
    addFriend(71, 0);
    addFriend(72, 3);
    // The workers' steps are called by hand, without the dispatcher or a server, so that a row can
    // change between choosing it and marking it.
    TAddonToContactList addition(dispatcher, login, ServerAddress());
    addition.GetFriendCode();
    ASSERT_EQ(addition.code(), 71);
    execSql(u"update FRIEND_TABLE set ADDED=3 where FRIEND_ID=71"_qs); // deleted meanwhile
    // UpdateStatus may move 71 to state 1 only from state 0; otherwise the deletion, now waiting
    // in state 3, would be overwritten.
    addition.UpdateStatus();
    EXPECT_EQ(stateOf(71), 3);

    TDeleteFriend deletion(dispatcher, login, ServerAddress());
    deletion.GetDeleteFriendCode();
    ASSERT_TRUE(deletion.code() == 71 || deletion.code() == 72);
    const qint32 code = deletion.code();
    execSql(u"update FRIEND_TABLE set ADDED=0 where FRIEND_ID=?"_qs, {code}); // added again meanwhile
    deletion.UpdateDeleteStatus();
    EXPECT_EQ(stateOf(code), 0);

    // Unchanged rows do move.
    addition.GetFriendCode();
    const qint32 added = addition.code();
    ASSERT_GT(added, 0);
    addition.UpdateStatus();
    EXPECT_EQ(stateOf(added), 1);
}

TEST_F(ContactListTest, RefusedChangesTakeTurns)
{
    for (qint32 code : {81, 82, 83})
        addFriend(code, 0);
    answer = [](const Message&) { return Reply{2, {}}; };
    for (int i = 0; i < 4; ++i) {
        dispatcher.raise(TMessagesDispatcher::kAddFriend);
        ASSERT_TRUE(runNextWorker());
    }
    const QList<qint32> codes = sentCodes(2);
    ASSERT_EQ(codes.size(), 4);
    // The first three may go in any order but must differ. A refused row stays in state 0, so
    // without turns the same code could be sent four times.
    EXPECT_EQ(QSet<qint32>(codes.begin(), codes.begin() + 3), (QSet<qint32>{81, 82, 83}));
    EXPECT_EQ(codes[3], codes[0]); // the one tried longest ago
}

TEST_F(ContactListTest, AdditionsTheServerKeepsRefusingHoldUpNothingElse)
{
    for (qint32 code = 101; code <= 112; ++code)
        addFriend(code, 0);
    addFilm(u"Solaris"_qs);
    // Additions alone are refused; uploads and polls succeed, so a delay in them can come only
    // from the order in which workers are started.
    answer = [](const Message& m) { return Reply{m.code == 2 ? 2 : 1, {}}; };
    dispatcher.raise(TMessagesDispatcher::kServerStatus);
    QList<int> served;
    for (int tick = 0; tick < 14; ++tick) {
        CheckAdedAndNotSend(dispatcher);
        CheckDeltedAndNotSend(dispatcher);
        dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
        if (tick % 6 == 0)
            dispatcher.raise(TMessagesDispatcher::kServerStatus);
        ASSERT_TRUE(runNextWorker()) << "tick " << tick;
        served << dispatcher.currentKind();
    }
    // Each window of four starts has an upload; the status polls went at their turn.
    for (qsizetype i = 0; i + 4 <= served.size(); ++i)
        EXPECT_TRUE(served.mid(i, 4).contains(TMessagesDispatcher::kUploadOwnList))
            << ::testing::PrintToString(std::vector<int>(served.begin(), served.end()));
    // Raised before the loop and at ticks 0, 6 and 12, but the first two come before any worker
    // has run, so three polls are due.
    EXPECT_EQ(served.count(TMessagesDispatcher::kServerStatus), 3)
        << ::testing::PrintToString(std::vector<int>(served.begin(), served.end()));
    EXPECT_EQ(
        scalar(u"select count(*) from FILM_PROPERTIES where SEND_STATUS=0 AND FRIEND_ID_LNK=0"_qs).toInt(),
        0);
    // The refused additions were tried in turn, none twice before all had been tried once.
    const QList<qint32> codes = sentCodes(2);
    // Six additions sent must show six codes; thirteen would show twelve, as there are twelve
    // friends.
    const qsizetype distinct = QSet<qint32>(codes.begin(), codes.end()).size();
    EXPECT_EQ(distinct, std::min<qsizetype>(codes.size(), 12));
    EXPECT_EQ(*stateOf(101), 0);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
}
