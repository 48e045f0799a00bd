// The program's own workers and the wizard's request against the real server on 127.0.0.1,
// with the users' catalogues attached in turn.

#include "ServerLogCapture.h"
#include "exchange/RegistrationExchange.h"
#include "exchange/TMessagesDispatcher.h"
#include "messaging/RegistrationRecords.h"
#include "server/CatalogueServer.h"
#include "server/ServerDatabase.h"
#include "store/CatalogueDatabase.h"
#include "store/CatalogueFile.h"
#include "store/ContactListOperations.h"
#include "store/FilmOperations.h"
#include "store/FriendsTabOperations.h"
#include "store/ServerAddress.h"
#include "store/StoredVariables.h"
#include "store/TransactionGuard.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/WaitFor.h"

#include <QFileInfo>
#include <QStringList>

class ServerExchangeTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        logCapture = std::make_unique<ServerLogCapture>();
        location = parseDatabaseUrl(u"sqlite:"_qs + path(u"server.sqlite"_qs), m_dir.path());
        server = startServer();
        setServerAddress(u"127.0.0.1:%1"_qs.arg(server->port()));
        dispatcher.setLogWriter([this](const QString& line) { programLog << line; });
        dispatcher.setUrlOpener([this](const QUrl& url) { opened << url; });
        dispatcher.setExchangeTimeout(10000);
        reader = std::make_unique<ServerDatabase>(location, u"test-reader"_qs);
    }

    // A server on the database of the test, answering status requests as given.
    std::unique_ptr<CatalogueServer> startServer(const ServerStatusConfig& status = {})
    {
        ServerConfig config;
        config.listenAddress = QHostAddress(QHostAddress::LocalHost);
        config.listenPort = 0;
        config.threads = 4;
        config.status = status;
        // Over TLS, as the program talks by default.
        config.tlsEnabled = true;
        config.tlsCertificate = TestCertificates::get(0).certificateFile;
        config.tlsKey = TestCertificates::get(0).keyFile;
        ServerStoreOptions options;
        options.hashCost = PasswordHashCost::minimum();
        auto started = std::make_unique<CatalogueServer>(config, location, options);
        started->start();
        return started;
    }

    void TearDown() override
    {
        reader.reset();
        server->stop(2000);
        server.reset();
        logCapture.reset();
        CatalogueFixture::TearDown();
    }

    // Attaches the user's catalogue, made when new, as opening a file does.
    void useCatalogue(const QString& user)
    {
        const QString file = path(user + u".cgdb"_qs);
        DetachBase();
        if (QFileInfo::exists(file))
            AttachBase(file);
        else
            newCatalogue(user + u".cgdb"_qs);
        dispatcher.Reset();
    }

    Reply wizardRequest(qint32 code, const QByteArray& payload)
    {
        Message message;
        message.code = code;
        message.replyData = true;
        message.data = payload;
        RegistrationExchange exchange(ServerAddress(), message, 10000);
        exchange.start();
        EXPECT_TRUE(exchange.wait(20000));
        EXPECT_EQ(exchange.error(), QString());
        return exchange.reply();
    }

    RegistrationReply registration(const QString& nickname, const QString& password)
    {
        TRegistrationRequest request;
        request.nickname = nickname;
        request.password = password;
        request.email = nickname.toLower() + u"@example.org"_qs;
        const Reply reply = wizardRequest(TRegistrationRequest::kMessageCode, request.encode());
        return RegistrationReply::decode(reply.result, reply.data);
    }

    // Registers through the wizard's request and stores the account as the wizard does.
    qint32 registerUser(const QString& nickname, const QString& password)
    {
        const RegistrationReply reply = registration(nickname, password);
        EXPECT_EQ(reply.outcome, RegistrationReply::Created) << reply.reason.toStdString();
        SetVar(u"login"_qs, QString::number(reply.uniqueCode));
        SetVar(u"password"_qs, password);
        SetVar(u"NickName"_qs, nickname);
        SetVar(u"UseInternet"_qs, u"1"_qs);
        return reply.uniqueCode;
    }

    // Runs the scheduler until no work is pending and no worker runs.
    bool drain()
    {
        for (int round = 0; round < 100; ++round) {
            if (!waitFor([this] { return !dispatcher.busy(); }, 20000))
                return false;
            bool pending = false;
            for (int kind = 1; kind <= TMessagesDispatcher::kServerStatus; ++kind)
                pending = pending || dispatcher.pending(kind) > 0;
            if (!pending)
                return true;
            dispatcher.Tick();
        }
        return false;
    }

    void run(TMessagesDispatcher::Kind kind)
    {
        dispatcher.raise(kind);
        ASSERT_TRUE(drain());
    }

    void addFilms(int count, const QString& prefix)
    {
        ScopedCommit step(catalogue().transaction);
        for (int i = 0; i < count; ++i) {
            TFilm film;
            film.name = u"%1 %2"_qs.arg(prefix).arg(i);
            TFilmProperties props;
            props.mediaCount = 1;
            InsertFilm(film, props);
        }
        step.commit();
    }

    int friendCopies(qint32 owner)
    {
        return scalar(u"select count(*) from FILM_PROPERTIES where FRIEND_ID_LNK=?"_qs, {owner}).toInt();
    }
    int unsent() { return scalar(u"select count(*) from FILM_PROPERTIES where SEND_STATUS=0"_qs).toInt(); }
    qint64 serverCopies(qint32 owner)
    {
        return reader->value(u"SELECT COUNT(*) FROM copies WHERE owner_code = ?"_qs, {owner}).toLongLong();
    }
    QStringList serverLog() { return logCapture->captured(); }
    int serverLogLines(const QString& part)
    {
        int n = 0;
        for (const QString& line : serverLog())
            n += line.contains(part) ? 1 : 0;
        return n;
    }

    // Alice and Bob register, Alice adds Bob, Bob is asked and accepts.
    void aliceAndBobBecomeFriends()
    {
        useCatalogue(u"bob"_qs);
        bob = registerUser(u"Bob"_qs, u"bob-password"_qs);
        useCatalogue(u"alice"_qs);
        alice = registerUser(u"Alice"_qs, u"alice-password"_qs);
        ASSERT_GT(alice, 0);
        ASSERT_GT(bob, 0);
        ASSERT_NE(alice, bob);

        addFriendCode(bob);
        run(TMessagesDispatcher::kAddFriend);
        EXPECT_EQ(ReadFriendState(bob), FriendState::kAdditionSent);
        // Alice's own request is not yet answered: her row stays as it is.
        run(TMessagesDispatcher::kContactList);
        EXPECT_EQ(ReadFriendState(bob), FriendState::kAdditionSent);

        useCatalogue(u"bob"_qs);
        run(TMessagesDispatcher::kContactList);
        ASSERT_EQ(ReadFriendState(alice), FriendState::kRequested);
        const QList<TFriend> requests = ReadFriendRequests();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].nickName, u"Alice"_qs);
        // The user answers Yes; the acceptance goes as an addition.
        ASSERT_TRUE(MoveFriendState(alice, FriendState::kRequested, FriendState::kAdditionPending));
        run(TMessagesDispatcher::kAddFriend);
        run(TMessagesDispatcher::kContactList);
        EXPECT_EQ(ReadFriendState(alice), FriendState::kConfirmed);

        useCatalogue(u"alice"_qs);
        run(TMessagesDispatcher::kContactList);
        EXPECT_EQ(ReadFriendState(bob), FriendState::kConfirmed);
    }

    QTemporaryDir serverDir;
    DatabaseLocation location;
    std::unique_ptr<ServerLogCapture> logCapture;
    std::unique_ptr<CatalogueServer> server;
    std::unique_ptr<ServerDatabase> reader;
    TMessagesDispatcher dispatcher;
    QStringList programLog;
    QList<QUrl> opened;
    qint32 alice = 0;
    qint32 bob = 0;
};

TEST_F(ServerExchangeTest, WizardRequestRegistersRefusesAndChecksAccounts)
{
    useCatalogue(u"alice"_qs);
    const RegistrationReply first = registration(u"Alice"_qs, u"alice-password"_qs);
    ASSERT_EQ(first.outcome, RegistrationReply::Created);
    EXPECT_GT(first.uniqueCode, 0);
    const RegistrationReply second = registration(u"Bob"_qs, u"bob-password"_qs);
    ASSERT_EQ(second.outcome, RegistrationReply::Created);
    EXPECT_NE(second.uniqueCode, first.uniqueCode);

    const RefusalTexts texts = RefusalTexts::defaults();
    const struct {
        QString nickname;
        QString password;
        QString reason;
    } refusals[] = {
        {u"alice"_qs, u"another-password"_qs, texts.nicknameTaken},
        {u"Carol"_qs, u"four"_qs, texts.passwordTooShort},
        {QString(), u"carol-password"_qs, texts.nicknameEmpty},
    };
    for (const auto& c : refusals) {
        const RegistrationReply reply = registration(c.nickname, c.password);
        EXPECT_EQ(reply.outcome, RegistrationReply::Refused) << c.nickname.toStdString();
        EXPECT_EQ(reply.reason, c.reason);
    }
    EXPECT_EQ(reader->value(u"SELECT COUNT(*) FROM accounts"_qs).toInt(), 2);

    // The existing-account page checks the code and the password with a contact-list request.
    const Reply right = wizardRequest(AccountCheckRequest::kMessageCode,
                                      AccountCheckRequest::encode({first.uniqueCode, u"alice-password"_qs}));
    EXPECT_EQ(right.result, AccountCheckRequest::kAccepted);
    const Reply wrong = wizardRequest(AccountCheckRequest::kMessageCode,
                                      AccountCheckRequest::encode({first.uniqueCode, u"bob-password"_qs}));
    EXPECT_NE(wrong.result, AccountCheckRequest::kAccepted);

    EXPECT_FALSE(serverLog().isEmpty());
    for (const QString& line : serverLog()) {
        EXPECT_FALSE(line.contains(u"alice-password"_qs)) << line.toStdString();
        EXPECT_FALSE(line.contains(u"bob-password"_qs)) << line.toStdString();
    }
}

TEST_F(ServerExchangeTest, FriendsExchangeTheirListsInParts)
{
    ASSERT_NO_FATAL_FAILURE(aliceAndBobBecomeFriends());

    // Alice: 300 films, one of them hidden from everyone.
    addFilms(300, u"Alice's film"_qs);
    const int hidden =
        scalar(u"select min(PROPERTIES_ID) from FILM_PROPERTIES where FRIEND_ID_LNK=0"_qs).toInt();
    execSql(u"update FILM_PROPERTIES set ACCESS_RIGHTS=2 where PROPERTIES_ID=?"_qs, {hidden});
    const QString hiddenName =
        scalar(u"select f.NAME_U from ALL_FILMS f join FILM_PROPERTIES p on p.ALL_FILMS_ID=f.ID "
               "where p.PROPERTIES_ID=?"_qs,
               {hidden})
            .toString();
    run(TMessagesDispatcher::kUploadOwnList);
    EXPECT_EQ(unsent(), 0);
    EXPECT_EQ(serverCopies(alice), 300);

    useCatalogue(u"bob"_qs);
    addFilms(3, u"Bob's film"_qs);
    run(TMessagesDispatcher::kUploadOwnList);
    EXPECT_EQ(serverCopies(bob), 3);

    run(TMessagesDispatcher::kFriendFilms);
    EXPECT_EQ(friendCopies(alice), 299);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS where NAME_U=?"_qs, {hiddenName}).toInt(), 0);
    EXPECT_EQ(scalar(u"select LAST_ID from FRIEND_TABLE where FRIEND_ID=?"_qs, {alice}).toInt(), 0);
    // 250 copies, then the other 49.
    EXPECT_EQ(serverLogLines(u"250 copies, 250 titles, more: yes"_qs), 1);
    EXPECT_EQ(serverLogLines(u"49 copies, 49 titles, more: no"_qs), 1);

    // A copy that Alice edits reaches Bob with the next download.
    useCatalogue(u"alice"_qs);
    execSql(u"update FILM_PROPERTIES set QUALITY_RATING=3, SEND_STATUS=0 where PROPERTIES_ID=?"_qs,
            {hidden + 1});
    run(TMessagesDispatcher::kUploadOwnList);
    run(TMessagesDispatcher::kFriendFilms);
    EXPECT_EQ(friendCopies(bob), 3);

    useCatalogue(u"bob"_qs);
    run(TMessagesDispatcher::kFriendFilms);
    EXPECT_EQ(friendCopies(alice), 299);
    EXPECT_EQ(
        scalar(u"select count(*) from FILM_PROPERTIES where FRIEND_ID_LNK=? and QUALITY_RATING=3"_qs, {alice})
            .toInt(),
        1);
    EXPECT_TRUE(programLog.isEmpty()) << programLog.join(u'\n').toStdString();
}

TEST_F(ServerExchangeTest, LoneSurrogatesReachFriendsAsReplacementCharacters)
{
    const auto units = [](std::initializer_list<char16_t> list) {
        QString text;
        for (const char16_t unit : list)
            text.append(QChar(unit));
        return text;
    };
    useCatalogue(u"bob"_qs);
    bob = registerUser(u"Bob"_qs, u"bob-password"_qs);
    useCatalogue(u"alice"_qs);
    alice = registerUser(units({u'x', 0xD800, u'A', 0xDC00, 0xDFFF, 0xD83D, 0xDE00}), u"alice-password"_qs);
    ASSERT_GT(alice, 0);
    ASSERT_GT(bob, 0);
    const QString expected = units({u'x', 0xFFFD, u'A', 0xFFFD, 0xFFFD, 0xD83D, 0xDE00});
    EXPECT_EQ(reader->value(u"SELECT nickname FROM accounts WHERE code = ?"_qs, {alice}).toString(),
              expected);

    addFriendCode(bob);
    run(TMessagesDispatcher::kAddFriend);
    useCatalogue(u"bob"_qs);
    run(TMessagesDispatcher::kContactList);
    const QList<TFriend> requests = ReadFriendRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].nickName, expected);
    EXPECT_TRUE(programLog.isEmpty()) << programLog.join(u'\n').toStdString();
}

TEST_F(ServerExchangeTest, WrongPasswordIsRefusedAndNothingStored)
{
    ASSERT_NO_FATAL_FAILURE(aliceAndBobBecomeFriends());
    addFilms(5, u"Alice's film"_qs);
    SetVar(u"password"_qs, u"not-alices-password"_qs);
    run(TMessagesDispatcher::kUploadOwnList);
    EXPECT_EQ(unsent(), 5);
    EXPECT_EQ(serverCopies(alice), 0);

    // Nor does a deletion get through: Bob stays her friend on the server.
    markFriendsDeleted({bob});
    run(TMessagesDispatcher::kDeleteFriend);
    EXPECT_EQ(ReadFriendState(bob), FriendState::kDeletionPending);
    useCatalogue(u"bob"_qs);
    run(TMessagesDispatcher::kContactList);
    EXPECT_EQ(ReadFriendState(alice), FriendState::kConfirmed);

    // With her password again, the rows go out.
    useCatalogue(u"alice"_qs);
    SetVar(u"password"_qs, u"alice-password"_qs);
    run(TMessagesDispatcher::kUploadOwnList);
    EXPECT_EQ(unsent(), 0);
    EXPECT_EQ(serverCopies(alice), 5);
    EXPECT_GE(serverLogLines(u"login refused: code %1"_qs.arg(alice)), 2);
}

TEST_F(ServerExchangeTest, StrangerGetsNoFilms)
{
    ASSERT_NO_FATAL_FAILURE(aliceAndBobBecomeFriends());
    addFilms(4, u"Alice's film"_qs);
    run(TMessagesDispatcher::kUploadOwnList);
    ASSERT_EQ(serverCopies(alice), 4);

    useCatalogue(u"carol"_qs);
    registerUser(u"Carol"_qs, u"carol-password"_qs);
    // Carol's catalogue takes Alice for a confirmed friend; the server does not.
    execSql(u"insert into FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) values (?, ?, 2)"_qs,
            {alice, u"Alice"_qs});
    run(TMessagesDispatcher::kFriendFilms);
    EXPECT_EQ(friendCopies(alice), 0);
    EXPECT_EQ(serverLogLines(u"not a confirmed friend"_qs), 1);

    // Nor is a request to be friends enough.
    addFriendCode(alice);
    run(TMessagesDispatcher::kAddFriend);
    execSql(u"update FRIEND_TABLE set ADDED=2 where FRIEND_ID=?"_qs, {alice});
    run(TMessagesDispatcher::kFriendFilms);
    EXPECT_EQ(friendCopies(alice), 0);
}

TEST_F(ServerExchangeTest, NoticeAndNewAddressReachAProgramWithoutAccount)
{
    useCatalogue(u"alice"_qs);
    SetVar(u"UseInternet"_qs, u"1"_qs);
    ServerStatusConfig notice;
    notice.noticeNumber = 6;
    notice.noticeText = u"Сервер обновлён.#13#10Спасибо."_qs;
    notice.noticePage = u"https://example.org/news/6"_qs;
    server->stop(2000);
    server = startServer(notice);
    setServerAddress(u"127.0.0.1:%1"_qs.arg(server->port()));
    run(TMessagesDispatcher::kServerStatus);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text, u"Сервер обновлён.\r\nСпасибо."_qs);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(notice.noticePage));

    // The server moves the program to another one, which has a notice of its own.
    ServerStatusConfig second;
    second.noticeNumber = 7;
    second.noticeText = u"Second server"_qs;
    const std::unique_ptr<CatalogueServer> target = startServer(second);
    const QString targetAddress = u"127.0.0.1:%1"_qs.arg(target->port());
    ServerStatusConfig moved;
    moved.movedAddress = targetAddress;
    server->stop(2000);
    server = startServer(moved);
    setServerAddress(u"127.0.0.1:%1"_qs.arg(server->port()));
    run(TMessagesDispatcher::kServerStatus);
    EXPECT_EQ(ServerAddress(), targetAddress);
    run(TMessagesDispatcher::kServerStatus);
    ASSERT_EQ(presenter.shown().size(), 2);
    EXPECT_EQ(presenter.shown()[1].text, u"Second server"_qs);
    target->stop(2000);
    EXPECT_TRUE(programLog.isEmpty()) << programLog.join(u'\n').toStdString();
}
