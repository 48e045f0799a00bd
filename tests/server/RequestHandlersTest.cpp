#include "ServerFixture.h"
#include "ServerLogCapture.h"

#include "messaging/ContactListRecords.h"
#include "messaging/FriendFilmsRecords.h"
#include "messaging/OwnListRecords.h"
#include "messaging/RegistrationRecords.h"
#include "messaging/ServerStatusRecord.h"
#include "server/LoginDelay.h"
#include "server/RegistrationLimit.h"
#include "server/RequestHandlers.h"

#include <memory>

namespace {
const QString kPeer = QStringLiteral("192.0.2.7");

Message request(qint32 code, const QByteArray& payload, bool replyData = false)
{
    Message m;
    m.code = code;
    m.replyData = replyData;
    m.data = payload;
    return m;
}

QByteArray contactRecord(const LoginBlock& login, qint32 flag, qint32 code)
{
    TMM_GetContactList record;
    record.login = login;
    record.flag = flag;
    record.code = code;
    return record.encode();
}

TAllFilms oneFilm(qint32 copyId, qint32 titleId, const QString& name)
{
    TAllFilms batch;
    TPropertiesSend copy;
    copy.propertiesId = copyId;
    copy.titleId = titleId;
    copy.mediaCount = 1;
    copy.quality = 2;
    copy.dateAdded = 45000.5;
    batch.properties.append(copy);
    TFilmSend film;
    film.id = titleId;
    film.name = name;
    film.review = QStringLiteral("review of ") + name;
    batch.films.append(film);
    return batch;
}

QByteArray friendFilmsRequest(const LoginBlock& login, qint32 friendCode)
{
    TFriendFilmsHeader header;
    header.login = login;
    header.friendId = friendCode;
    return header.encode();
}
} // namespace

class RequestHandlersTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        alice = registered(QStringLiteral("Alice"), QStringLiteral("alice-pw"));
        bob = registered(QStringLiteral("Bob"), QStringLiteral("bob-pw"));
        aliceLogin = {alice, QStringLiteral("alice-pw")};
        bobLogin = {bob, QStringLiteral("bob-pw")};
        handlers = std::make_unique<RequestHandlers>(status, delay);
    }

    Reply handle(const Message& message, const QString& peer = kPeer)
    {
        return handlers->handle(*store, message, peer);
    }

    // Everything the requests may change.
    QList<qint64> stored()
    {
        return {count(QStringLiteral("accounts")), count(QStringLiteral("friend_sides")),
                count(QStringLiteral("titles")), count(QStringLiteral("copies"))};
    }

    ServerStatusConfig status;
    LoginDelay delay{200};
    std::unique_ptr<RequestHandlers> handlers;
    qint32 alice = 0;
    qint32 bob = 0;
    LoginBlock aliceLogin;
    LoginBlock bobLogin;
};

TEST_F(RequestHandlersTest, EachRequestGetsTheResultTheProgramActsOn)
{
    TRegistrationRequest registration;
    registration.nickname = QStringLiteral("Carol");
    registration.password = QStringLiteral("carol-pw");
    const Reply created = handle(request(1, registration.encode(), true));
    const RegistrationReply decoded = RegistrationReply::decode(created.result, created.data);
    ASSERT_EQ(decoded.outcome, RegistrationReply::Created);
    EXPECT_EQ(decoded.uniqueCode, bob + 1);
    const Reply taken = handle(request(1, registration.encode(), true));
    EXPECT_EQ(taken.result, 2);
    EXPECT_EQ(RegistrationReply::decode(taken.result, taken.data).reason,
              RefusalTexts::defaults().nicknameTaken);

    EXPECT_EQ(handle(request(2, contactRecord(aliceLogin, 1, bob))).result, 1);
    const Reply bobsList = handle(request(3, contactRecord(bobLogin, 0, 0), true));
    ASSERT_EQ(bobsList.result, 1);
    const QList<TContactEntry> entries = TMM_GetContactList::decodeReply(bobsList.data);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].code, alice);
    EXPECT_EQ(entries[0].nickName, QStringLiteral("Alice"));
    EXPECT_EQ(friendStateForServerStatus(entries[0].status), 5);
    EXPECT_EQ(handle(request(2, contactRecord(bobLogin, 1, alice))).result, 1);

    EXPECT_EQ(
        handle(request(5, encodeOwnListBatch(aliceLogin, oneFilm(2, 2, QStringLiteral("Solaris"))))).result,
        1);
    const Reply part = handle(request(6, friendFilmsRequest(bobLogin, alice), true));
    ASSERT_EQ(part.result, 1);
    const FriendFilmsPart films = decodeFriendFilmsReply(part.data);
    ASSERT_EQ(films.copies.size(), 1);
    ASSERT_EQ(films.titles.size(), 1);
    EXPECT_EQ(films.titles[0].name, QStringLiteral("Solaris"));
    EXPECT_EQ(films.titles[0].review, QStringLiteral("review of Solaris"));
    EXPECT_EQ(films.copies[0].titleId, films.titles[0].id);
    EXPECT_EQ(films.copies[0].quality, 2);
    EXPECT_EQ(films.lastId, 0);
    EXPECT_GT(films.updateDate, 0);

    EXPECT_EQ(handle(request(4, contactRecord(bobLogin, 1, alice))).result, 1);
    EXPECT_NE(handle(request(6, friendFilmsRequest(bobLogin, alice), true)).result, 1);
    EXPECT_NE(handle(request(2, contactRecord(aliceLogin, 1, 999999))).result, 1);
    EXPECT_NE(handle(request(2, contactRecord(aliceLogin, 1, alice))).result, 1);
}

TEST_F(RequestHandlersTest, StatusAnswersFromTheConfigForAnyone)
{
    TServerStatus poll;
    poll.login = {0, QString()}; // a program without an account asks too
    const QByteArray payload = poll.encode();
    EXPECT_EQ(handle(request(7, payload, true)).result, 1);

    status.noticeNumber = 6;
    status.noticeText = QStringLiteral("Новая версия#13#10Скачайте");
    status.noticePage = QStringLiteral("https://example.org/news");
    handlers = std::make_unique<RequestHandlers>(status, delay);
    const Reply notice = handle(request(7, payload, true));
    ASSERT_EQ(notice.result, TServerStatus::kNoticeResult);
    const TServerStatus shown = TServerStatus::fromReply(payload, notice.data);
    EXPECT_EQ(shown.notice, status.noticeText);
    EXPECT_EQ(shown.address, status.noticePage);
    EXPECT_EQ(shown.noticeNumber, 6);
    EXPECT_TRUE(shown.login.password.isEmpty());

    status.movedAddress = QStringLiteral("films.example.org:4040");
    handlers = std::make_unique<RequestHandlers>(status, delay);
    const Reply moved = handle(request(7, payload, true));
    ASSERT_EQ(moved.result, TServerStatus::kMovedResult);
    EXPECT_EQ(TServerStatus::fromReply(payload, moved.data).address, status.movedAddress);
}

TEST_F(RequestHandlersTest, MalformedRequestsFailAndStoreNothing)
{
    const QByteArray contact = contactRecord(aliceLogin, 1, bob);
    QByteArray oldVersion = contact;
    oldVersion[0] = 99;
    QByteArray upload = encodeOwnListBatch(aliceLogin, oneFilm(2, 2, QStringLiteral("Stalker")));
    QByteArray miscounted = upload;
    miscounted[52] = 2; // two property records announced, one sent
    TRegistrationRequest registration;
    registration.nickname = QStringLiteral("Dave");
    registration.password = QStringLiteral("dave-pw");
    const struct {
        const char* what;
        Message message;
    } cases[] = {
        {"empty registration", request(1, {}, true)},
        {"short registration", request(1, registration.encode().left(300), true)},
        {"long registration", request(1, registration.encode() + QByteArray(1, '\0'), true)},
        {"empty addition", request(2, {})},
        {"addition with a fetch's flag", request(2, contactRecord(aliceLogin, 0, bob))},
        {"addition of another protocol version", request(2, oldVersion)},
        {"cut addition", request(2, contact.left(59))},
        {"cut contact list", request(3, contact.left(40), true)},
        {"cut deletion", request(4, contact.left(10))},
        {"upload with bytes missing", request(5, upload.left(upload.size() - 1))},
        {"upload with bytes after its records", request(5, upload + QByteArray(7, 'x'))},
        {"upload whose counts do not match", request(5, miscounted)},
        {"negative count", request(5, upload.left(52) + QByteArray::fromHex("ffffffff00000000"))},
        {"cut friends' films", request(6, friendFilmsRequest(bobLogin, alice).left(79), true)},
        {"cut status", request(7, QByteArray(100, '\0'), true)},
        {"unknown code", request(8, contact)},
    };
    const QList<qint64> before = stored();
    for (const auto& c : cases) {
        const Reply reply = handle(c.message);
        EXPECT_NE(reply.result, 1) << c.what;
        EXPECT_NE(reply.result, 2) << c.what; // neither a refusal nor a moved address
        EXPECT_NE(reply.result, 3) << c.what;
    }
    EXPECT_EQ(stored(), before);
}

TEST_F(RequestHandlersTest, WrongLoginsAreRefusedStoreNothingAndAreHeldBack)
{
    const LoginBlock wrong{alice, QStringLiteral("bob-pw")};
    const LoginBlock stranger{987654, QStringLiteral("alice-pw")};
    const QList<qint64> before = stored();
    int peers = 0;
    // Each from a peer of its own, so that the throttle holds none of them back.
    const auto peer = [&] { return QStringLiteral("192.0.2.%1").arg(++peers); };
    for (const LoginBlock& login : {wrong, stranger}) {
        EXPECT_EQ(handle(request(2, contactRecord(login, 1, bob)), peer()).result, WireResult::kLoginRefused);
        EXPECT_EQ(handle(request(3, contactRecord(login, 0, 0), true), peer()).result,
                  WireResult::kLoginRefused);
        EXPECT_EQ(handle(request(4, contactRecord(login, 1, bob)), peer()).result, WireResult::kLoginRefused);
        EXPECT_EQ(
            handle(request(5, encodeOwnListBatch(login, oneFilm(2, 2, QStringLiteral("Mirror")))), peer())
                .result,
            WireResult::kLoginRefused);
        EXPECT_EQ(handle(request(6, friendFilmsRequest(login, bob), true), peer()).result,
                  WireResult::kLoginRefused);
    }
    EXPECT_EQ(stored(), before);

    // The first two failures in a row from one peer are answered at once; the third carries
    // the throttle's delay, bounded by the delay's own limit (200 ms here).
    const QString repeated = QStringLiteral("198.51.100.1");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(handle(request(3, contactRecord(wrong, 0, 0), true), repeated).delayMs, 0);
    const Reply third = handle(request(3, contactRecord(wrong, 0, 0), true), repeated);
    EXPECT_EQ(third.result, WireResult::kLoginRefused);
    EXPECT_EQ(third.delayMs, 200);
    // While the peer must wait, even its right password is refused unchecked.
    EXPECT_EQ(handle(request(3, contactRecord(aliceLogin, 0, 0), true), repeated).result,
              WireResult::kLoginRefused);
    nowMs += LoginThrottle::kMaxDelayMs;
    EXPECT_EQ(handle(request(3, contactRecord(aliceLogin, 0, 0), true), repeated).result, 1);
}

TEST(LoginDelay, BoundsTheDelayAndEndsItOnStop)
{
    LoginDelay delay(1000);
    EXPECT_EQ(delay.delayFor(0), 0);
    EXPECT_EQ(delay.delayFor(500), 500);
    EXPECT_EQ(delay.delayFor(60000), 1000);
    delay.stop();
    EXPECT_EQ(delay.delayFor(500), 0);
}

TEST_F(RequestHandlersTest, AnUploadThatFailsOnAFullDiskIsLoggedOnce)
{
    if (db->isPostgres())
        GTEST_SKIP() << "SQLite's own rollback on a full disk";
    // RAISE(ROLLBACK) ends the transaction as SQLite does on a full disk; RAISE(ABORT) fails the
    // statement only, and the transaction must still be rolled back.
    const struct {
        const char* what;
        const char* raise;
    } cases[] = {
        {"transaction ended by the failure", "ROLLBACK"},
        {"transaction left open", "ABORT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db->exec(QStringLiteral("CREATE TRIGGER disk_full BEFORE INSERT ON copies BEGIN "
                                "SELECT RAISE(%1, 'database or disk is full'); END")
                     .arg(QLatin1String(c.raise)));
        const QList<qint64> before = stored();
        const QByteArray upload = encodeOwnListBatch(aliceLogin, oneFilm(2, 2, QStringLiteral("Solaris")));
        QStringList lines;
        {
            const ServerLogCapture log;
            EXPECT_EQ(handle(request(5, upload)).result, 0);
            lines = log.captured();
        }
        ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral(" from 192.0.2.7 failed: "))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("database or disk is full"))) << lines[0].toStdString();
        EXPECT_EQ(stored(), before);

        // With room again, the connection takes the same upload.
        db->exec(QStringLiteral("DROP TRIGGER disk_full"));
        EXPECT_EQ(handle(request(5, upload)).result, 1);
        EXPECT_EQ(count(QStringLiteral("copies")), before[3] + 1);
        db->exec(QStringLiteral("DELETE FROM copies"));
        db->exec(QStringLiteral("DELETE FROM titles"));
    }
}

TEST_F(RequestHandlersTest, OneAddressRegistersAtMostTenAccountsAnHour)
{
    const auto registration = [&](int n, const QString& peer) {
        TRegistrationRequest record;
        record.nickname = QStringLiteral("User %1").arg(n);
        record.password = QStringLiteral("secret");
        const Reply reply = handle(request(1, record.encode(), true), peer);
        return RegistrationReply::decode(reply.result, reply.data);
    };
    const qint64 before = count(QStringLiteral("accounts"));
    for (int n = 1; n <= 10; ++n) {
        ASSERT_EQ(registration(n, kPeer).outcome, RegistrationReply::Created) << n;
        nowMs += 60'000;
    }
    // Past the tenth within the hour, refused with the configured text and nothing stored.
    const RegistrationReply eleventh = registration(11, kPeer);
    EXPECT_EQ(eleventh.outcome, RegistrationReply::Refused);
    EXPECT_EQ(eleventh.reason, RefusalTexts::defaults().tooManyRegistrations);
    EXPECT_EQ(count(QStringLiteral("accounts")), before + 10);
    // A taken nickname counts as an attempt and is refused the same way.
    EXPECT_EQ(registration(1, kPeer).reason, RefusalTexts::defaults().tooManyRegistrations);

    EXPECT_EQ(registration(12, QStringLiteral("198.51.100.3")).outcome, RegistrationReply::Created);
    // An hour after the first, one attempt is free again.
    nowMs += RegistrationLimit::kWindowMs - 10 * 60'000;
    EXPECT_EQ(registration(13, kPeer).outcome, RegistrationReply::Created);
    EXPECT_EQ(registration(14, kPeer).outcome, RegistrationReply::Refused);
    EXPECT_EQ(count(QStringLiteral("accounts")), before + 12);
}
