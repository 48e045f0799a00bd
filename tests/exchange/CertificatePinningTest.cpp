#include "ExchangeFixture.h"
#include "core/ReplaceableTexts.h"
#include "exchange/CertificateChangeNotice.h"
#include "exchange/PinnedCertificates.h"
#include "tests/support/TestCertificates.h"

// The background exchanges against a TLS server: trust on first use, refusal of a changed
// certificate, the one notice and its acceptance.
class CertificatePinningTest : public ExchangeFixture {
protected:
    void SetUp() override
    {
        ExchangeFixture::SetUp();
        // With ServerTls absent the program uses TLS, which the tests here rely on. The record of
        // notices already shown is kept outside this object, so it is cleared: one left from an
        // earlier test could suppress a box expected here.
        DeleteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::ServerTls);
        forgetCertificateNotices();
    }
    // The fixture's server, now with certificate `which`, at the address returned.
    QString serveWith(int which, const QString& host = u"127.0.0.1"_qs)
    {
        server.close();
        const TestCertificate& pair = TestCertificates::get(which);
        server.setTls(pair.certificate, pair.key);
        port = server.listen();
        const QString address = u"%1:%2"_qs.arg(host).arg(port);
        setServerAddress(address);
        return address;
    }
    void poll(int kind = TMessagesDispatcher::kServerStatus)
    {
        dispatcher.raise(kind);
        ASSERT_TRUE(runNextWorker());
    }
    static QString fingerprint(int which) { return TestCertificates::get(which).fingerprint; }
    QString refusalLine(const QString& worker, const QString& address) const
    {
        // Certificate 0 is taken as the trusted one and 1 as the offered one, so the line fits
        // tests that pin 0 and serve 1.
        return u"!! %1 error - The certificate of %2 has changed: trusted SHA-256 %3, offered SHA-256 %4; "
               u"nothing was sent"_qs.arg(worker, address, fingerprint(0), fingerprint(1));
    }
};

TEST_F(CertificatePinningTest, FirstMeetingPinsTheCertificateAndItPassesFromThenOn)
{
    // The host name's case does not make another address.
    const QString address = serveWith(0, u"LocalHost"_qs);
    poll();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(PinnedCertificates::pinned(u"localhost:%1"_qs.arg(port)), fingerprint(0));
    EXPECT_EQ(PinnedCertificates::pinned(u"127.0.0.1:%1"_qs.arg(port)), QString());
    poll();
    poll(TMessagesDispatcher::kContactList);
    EXPECT_EQ(messages().size(), 3);
    EXPECT_EQ(PinnedCertificates::pinned(address), fingerprint(0));
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    EXPECT_TRUE(presenter.shown().isEmpty());
}

TEST_F(CertificatePinningTest, ChangedCertificateIsRefusedLoggedAndToldOnce)
{
    const QString address = serveWith(1);
    PinnedCertificates::pin(address, fingerprint(0));
    presenter.answerNext(mrNo);
    poll();
    poll();
    poll(TMessagesDispatcher::kContactList);

    EXPECT_TRUE(messages().isEmpty());
    // The same refusal met again by the later exchanges is not logged again.
    EXPECT_EQ(log, QStringList{refusalLine(u"TGetServerStatus"_qs, address)});
    ASSERT_EQ(presenter.shown().size(), 1);
    const MessageRequest& box = presenter.shown()[0];
    EXPECT_EQ(box.text, expandLineBreaks(formatText(defaultTxt(TextId::TxtCertificateChanged),
                                                    {address, fingerprint(0), fingerprint(1)})));
    EXPECT_EQ(box.type, DialogType::Warning);
    EXPECT_EQ(box.buttons, mbYes | mbNo);
    // Declined: the old pin stands.
    EXPECT_EQ(PinnedCertificates::pinned(address), fingerprint(0));
}

TEST_F(CertificatePinningTest, ARefusalIsLoggedOnceUntilItChanges)
{
    const QString address = serveWith(1);
    PinnedCertificates::pin(address, fingerprint(0));
    presenter.answerNext(mrNo);
    for (int i = 0; i < 3; ++i)
        poll();
    poll(TMessagesDispatcher::kContactList);
    EXPECT_EQ(log, QStringList{refusalLine(u"TGetServerStatus"_qs, address)});
    log.clear();

    // Accepted, then refused as at first: the refusal is logged again, once.
    PinnedCertificates::pin(address, fingerprint(1));
    poll();
    EXPECT_EQ(messages().size(), 1);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    PinnedCertificates::pin(address, fingerprint(0));
    poll();
    poll(TMessagesDispatcher::kContactList);
    EXPECT_EQ(log, QStringList{refusalLine(u"TGetServerStatus"_qs, address)});
    log.clear();

    // Another trusted certificate makes another refusal: logged once again.
    const QString other = QStringList(32, u"AB"_qs).join(u':');
    PinnedCertificates::pin(address, other);
    poll();
    poll();
    EXPECT_EQ(
        log, QStringList{u"!! TGetServerStatus error - The certificate of %1 has changed: trusted SHA-256 "
                         u"%2, offered SHA-256 %3; nothing was sent"_qs.arg(address, other, fingerprint(1))});
    EXPECT_EQ(messages().size(), 1);
}

TEST_F(CertificatePinningTest, AcceptingTheNewCertificateLetsTheNextExchangeThrough)
{
    const QString address = serveWith(1);
    PinnedCertificates::pin(address, fingerprint(0));
    presenter.answerNext(mrYes);
    // Accepting moves the pin but does not repeat the refused exchange, so the server has still
    // received nothing; the next poll is the first to get through.
    poll();
    EXPECT_TRUE(messages().isEmpty());
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(PinnedCertificates::pinned(address), fingerprint(1));

    poll();
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(log, QStringList{refusalLine(u"TGetServerStatus"_qs, address)});
    EXPECT_EQ(presenter.shown().size(), 1);
}

TEST_F(CertificatePinningTest, TlsIsOnUnlessTheSettingTurnsItOff)
{
    // The fixture's plain server: with TLS on, the program says nothing to it in the clear.
    server.close();
    port = server.listen();
    const QString address = u"127.0.0.1:%1"_qs.arg(port);
    setServerAddress(address);
    poll();
    EXPECT_TRUE(messages().isEmpty());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(
        log[0].startsWith(u"!! TGetServerStatus error - TLS handshake with %1 failed: "_qs.arg(address)))
        << log[0].toStdString();
    EXPECT_TRUE(presenter.shown().isEmpty());

    for (const SettingValue& on : {SettingValue(1), SettingValue(u"yes"_qs)}) {
        WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::ServerTls, on, rtString);
        poll();
        EXPECT_TRUE(messages().isEmpty());
    }
    // A leading blank does not matter: 0 and " 0" both turn TLS off, while 1 and yes left it on.
    // One poll per value gives the two messages expected below.
    for (const SettingValue& off : {SettingValue(0), SettingValue(u" 0"_qs)}) {
        WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::ServerTls, off, rtString);
        poll();
    }
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(PinnedCertificates::pinned(address), QString());
}

TEST_F(CertificatePinningTest, PinsAreKeptPerAddressWhateverItsForm)
{
    struct Case {
        QString pinnedAs;
        QString readAs;
        bool same;
    };
    const Case cases[] = {
        {u"Catalogue.Example.ORG:4038"_qs, u"catalogue.example.org:4038"_qs, true},
        {u"catalogue.example.org:4038"_qs, u"catalogue.example.org:4039"_qs, false},
        {u"[::1]:4038"_qs, u"[::1]:4038"_qs, true},
        {u"[FE80::1]:4038"_qs, u"[fe80::1]:4038"_qs, true},
        {u"10.0.0.1:4038"_qs, u"10.0.0.2:4038"_qs, false},
        {u"host/with/slashes:1"_qs, u"host/with/slashes:1"_qs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pinnedAs.toStdString() + " / " + c.readAs.toStdString());
        // Pins stay from one row to the next: the first row leaves fingerprint 1 under
        // catalogue.example.org:4038, and the second row pins that same key, so pin must overwrite
        // for the checks below to read fingerprint 0 again.
        PinnedCertificates::pin(c.pinnedAs, fingerprint(0));
        EXPECT_EQ(PinnedCertificates::pinned(c.readAs), c.same ? fingerprint(0) : QString());
        EXPECT_EQ(PinnedCertificates::pinned(c.pinnedAs), fingerprint(0));
        PinnedCertificates::pin(c.pinnedAs, fingerprint(1));
        EXPECT_EQ(PinnedCertificates::pinned(c.pinnedAs), fingerprint(1));
    }
}
