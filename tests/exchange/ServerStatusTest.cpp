#include "ExchangeFixture.h"
#include "core/SettingKeys.h"
#include "exchange/TGetServerStatus.h"
#include "messaging/ServerStatusRecord.h"
#include "messaging/Wire.h"

class ServerStatusTest : public ExchangeFixture {
protected:
    void replyWith(int result, const QString& notice, const QString& address, int number)
    {
        // The reply starts from the request's own record, so fields not set here go back as they
        // came. The values are captured by copy because the answer is used after this call has
        // returned.
        answer = [=](const Message& m) {
            TServerStatus status = TServerStatus::fromReply(m.data, {});
            status.notice = notice;
            status.address = address;
            status.noticeNumber = number;
            return Reply{result, status.encode()};
        };
    }
    void poll()
    {
        dispatcher.raise(TMessagesDispatcher::kServerStatus);
        ASSERT_TRUE(runNextWorker());
        // The poll is used up, so the next poll() begins with nothing waiting.
        EXPECT_EQ(dispatcher.pending(6), 0);
    }
    // Number of the last notice shown, from the user's settings; 0 while there has been none.
    static int lastShown()
    {
        return ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::LastMessageId).toInt();
    }
};

TEST_F(ServerStatusTest, RequestIsTheLoginBlockAndEmptyFields)
{
    poll();
    ASSERT_EQ(messages().size(), 1);
    const QByteArray data = messages()[0].data;
    // 52 bytes of login block and 516 bytes of empty status fields make 568.
    ASSERT_EQ(data.size(), 568);
    EXPECT_EQ(data.mid(52), QByteArray(516, '\0'));
}

TEST_F(ServerStatusTest, NoticeIsShownOncePerNumber)
{
    // The notice carries its line break as the text #13#10, which has to reach the dialog as a
    // real one.
    replyWith(3, u"Первое.#13#10Второе."_qs, u"https://reelbook.example.org/news/6"_qs, 6);
    poll();
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text, u"Первое.\r\nВторое."_qs);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Information);
    EXPECT_EQ(presenter.shown()[0].buttons, mbOK);
    EXPECT_EQ(lastShown(), 6);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(u"https://reelbook.example.org/news/6"_qs));

    // The stored number is 6, so neither 6 again nor the older 5 counts as new: no dialog, no
    // page, and the number does not go back.
    replyWith(3, u"again"_qs, u"https://reelbook.example.org/"_qs, 6);
    poll();
    replyWith(3, u"older"_qs, u"https://reelbook.example.org/"_qs, 5);
    poll();
    EXPECT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(lastShown(), 6);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ServerStatusTest, OnlyWebPagesAreOpened)
{
    // Each notice gets a higher number. With a repeated one the later pages would be skipped as
    // already shown and never reach the check of their address.
    int number = 1;
    for (const QString& page : {u"/usr/bin/xterm"_qs, u"file:///etc/passwd"_qs, u"calc.exe"_qs,
                                u"javascript:alert(1)"_qs, QString()}) {
        SCOPED_TRACE(page.toStdString());
        replyWith(3, u"notice"_qs, page, number++);
        poll();
    }
    // An address that is not opened does not hold back its notice.
    EXPECT_EQ(presenter.shown().size(), 5);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ServerStatusTest, NewAddressReachesTheNextWorker)
{
    MessagingServer second;
    std::atomic<int> reached{0};
    second.setHandler(u"Main"_qs, [&](const Message&) {
        ++reached;
        return Reply{0, {}};
    });
    const quint16 secondPort = second.listen();
    const QString address = u"127.0.0.1:%1"_qs.arg(secondPort);
    replyWith(2, {}, address, 0);
    poll();
    EXPECT_EQ(ServerAddress(), address);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::server).toText(), address);
    // The first poll only brought the new address; this one has to arrive at the second server,
    // while the first still has its single message.
    poll();
    EXPECT_EQ(reached.load(), 1);
    EXPECT_EQ(messages().size(), 1);
}

TEST_F(ServerStatusTest, UnusableAddressesAreLoggedAndIgnored)
{
    const QString before = ServerAddress();
    // Among these are a missing host or port, ports outside 1 to 65535, text after the port, and
    // characters no host may hold. The one with a line break would otherwise write a second,
    // invented line into the log.
    for (const QString& bad :
         {QString(), u"nohost"_qs, u"host:0"_qs, u"host:70000"_qs, u":4038"_qs, u"host:12|Other"_qs,
          u"host\r\n18.12.2026 10:00:00 000!! forged:4038"_qs, u"ho"_qs + QChar(0) + u"st:4038"_qs,
          u"host\t:4038"_qs, u"ex ample.org:4038"_qs, u"a..b:4038"_qs}) {
        SCOPED_TRACE(bad.toStdString());
        log.clear();
        replyWith(2, {}, bad, 0);
        poll();
        // A refused address changes neither the one in use nor the stored setting, so later polls
        // still reach the old server.
        EXPECT_EQ(ServerAddress(), before);
        EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::server));
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(u"!! TGetServerStatus error - "_qs));
    }
}

TEST_F(ServerStatusTest, OtherResultsChangeNothing)
{
    // The reply holds a notice, a well-formed address and a new number, so only the result code
    // can be what keeps them from being used.
    replyWith(1, u"notice"_qs, u"127.0.0.1:1"_qs, 9);
    poll();
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::server));
    EXPECT_EQ(lastShown(), 0);
    EXPECT_TRUE(log.isEmpty());
}

TEST(ServerAddressCheckTest, ReachableAddressesAreUsable)
{
    // Takes in both ends of the port range, a bracketed IPv6 address, a name in Cyrillic and one
    // with an underscore, which a stricter check would refuse.
    for (const QString& good : {u"catalogue.example.org:4038"_qs, u"127.0.0.1:1"_qs, u"[::1]:65535"_qs,
                                u"каталог.рф:4038"_qs, u"host_1:4038"_qs}) {
        SCOPED_TRACE(good.toStdString());
        EXPECT_TRUE(isUsableServerAddress(good));
    }
}

// A notice cannot turn itself around in the box nor set the box's direction.
TEST_F(ServerStatusTest, NoticeIsShownWithoutBidiControls)
{
    const char16_t controls[] = {0x200E, 0x200F, 0x061C, 0x202A, 0x202B, 0x202C,
                                 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
    int number = 1;
    for (const char16_t control : controls) {
        const QString c(QChar{control});
        replyWith(3, c + u"Server down at 10:00"_qs + c + u"#13#10\u05E9\u05DC\u05D5\u05DD"_qs + c,
                  u"https://reelbook.example.org/"_qs, number++);
        poll();
    }
    ASSERT_EQ(presenter.shown().size(), std::size(controls));
    for (const auto& shown : presenter.shown())
        EXPECT_EQ(shown.text, u"Server down at 10:00\r\n\u05E9\u05DC\u05D5\u05DD"_qs);
}
