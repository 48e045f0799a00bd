#include "tests/exchange/ExchangeFixture.h"

#include "app/ExchangeTimers.h"
#include "app/FriendRequests.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueSeeds.h"
#include "store/ContactListOperations.h"
#include "ui/FriendsTab.h"

#include <QListWidget>
#include <QMainWindow>

#include <QtEndian>

#include <functional>

namespace {

// Answers each question through `answer`, which sees the text shown.
class AnsweringPresenter final : public MessagePresenter {
public:
    // Installs itself for its own lifetime and hands back the earlier presenter at the end, so
    // such objects must be destroyed in reverse order of creation.
    AnsweringPresenter() { m_previous = setMessagePresenter(this); }
    ~AnsweringPresenter() override { setMessagePresenter(m_previous); }

    MessageAnswer present(const MessageRequest& request) override
    {
        // Recorded before the callback runs, so a callback that looks at shown already finds its
        // own question there. With no callback set, the answer is No.
        shown.append(request);
        return {answer ? answer(request.text) : mrNo, false};
    }

    std::function<int(const QString&)> answer;
    QList<MessageRequest> shown;

private:
    MessagePresenter* m_previous = nullptr;
};

// Builds the expected text from the default wording, with the code first and the nickname second.
QString question(qint32 code, const QString& nick)
{
    return formatText(defaultTxt(TextId::TxtFriendRequest), {QString::number(code), nick});
}

} // namespace

class FriendRequestsTest : public ExchangeFixture {
protected:
    void SetUp() override
    {
        ExchangeFixture::SetUp();
        // Captures this fixture, which is why TearDown clears the refresher before the object goes
        // away.
        setFriendsRefresher([this] { ++refreshes; });
    }
    void TearDown() override
    {
        setFriendsRefresher({});
        ExchangeFixture::TearDown();
    }
    void addFriend(qint32 code, int state, const QString& nick)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(SaveFriend(code, nick));
        // SaveFriend takes no state, so the state is set afterwards with a direct update.
        execSql(u"update FRIEND_TABLE set ADDED=? where FRIEND_ID=?"_qs, {state, code});
    }
    int stateOf(qint32 code)
    {
        return scalar(u"select ADDED from FRIEND_TABLE where FRIEND_ID=?"_qs, {code}).toInt();
    }

    // As a member it is in place before SetUp and stays until after TearDown.
    AnsweringPresenter questions;
    int refreshes = 0;
};

TEST_F(FriendRequestsTest, YesAcceptsAnyOtherAnswerRefuses)
{
    addFriend(201, 5, u"Ann"_qs);
    addFriend(202, 5, u""_qs);
    addFriend(203, 5, u"<b>Bob</b>"_qs);
    addFriend(204, 2, u"Confirmed"_qs);
    // The code is matched with its quotes, as it stands in the question. 201 gets Yes, 202 No, and
    // 203 Cancel, as when a box is dismissed.
    questions.answer = [](const QString& text) {
        return text.contains(u"\"201\""_qs) ? mrYes : text.contains(u"\"202\""_qs) ? mrNo : mrCancel;
    };
    AskUserAddNewFriend();

    ASSERT_EQ(questions.shown.size(), 3);
    // Texts are gathered first and then looked up, so the test doesn't depend on the order of the
    // questions.
    QStringList texts;
    for (const MessageRequest& r : questions.shown) {
        texts << r.text;
        EXPECT_EQ(r.type, DialogType::Confirmation);
        EXPECT_EQ(r.buttons, mbYes | mbNo);
    }
    EXPECT_TRUE(texts.contains(question(201, u"Ann"_qs)));
    EXPECT_TRUE(texts.contains(question(202, u""_qs))); // the code and empty quotes
    EXPECT_TRUE(question(202, u""_qs).contains(u"\"\""_qs));
    EXPECT_TRUE(texts.contains(question(203, u"<b>Bob</b>"_qs))); // the nickname as it is
    EXPECT_EQ(stateOf(201), FriendState::kAdditionPending);
    EXPECT_EQ(stateOf(202), FriendState::kDeletionPending);
    EXPECT_EQ(stateOf(203), FriendState::kDeletionPending);
    // A friend already confirmed is not asked about and keeps its state.
    EXPECT_EQ(stateOf(204), FriendState::kConfirmed);
    EXPECT_EQ(refreshes, 1);

    // Nothing to ask: no question, the list is still refreshed.
    AskUserAddNewFriend();
    EXPECT_EQ(questions.shown.size(), 3);
    EXPECT_EQ(refreshes, 2);
}

TEST_F(FriendRequestsTest, QuestionsDoNotStackAndAChangeMadeMeanwhileIsKept)
{
    addFriend(211, 5, u"Cid"_qs);
    addFriend(212, 5, u"Dee"_qs);
    // -1 means the nested call has not been tried yet, so it is made from the first question only.
    int nestedShown = -1;
    questions.answer = [&](const QString& text) {
        EXPECT_TRUE(friendRequestQuestionShown());
        if (nestedShown < 0) {
            // The timer fires while the box is open.
            const qsizetype before = questions.shown.size();
            // Must return without asking. In the first question shown holds 1 entry before and
            // after, which gives 0. It must not refresh either, or the count at the end would be
            // 2.
            AskUserAddNewFriend();
            nestedShown = int(questions.shown.size() - before);
        }
        if (text.contains(u"\"212\""_qs)) {
            // The user adds the code through the toolbar while asked: a No keeps that.
            execSql(u"update FRIEND_TABLE set ADDED=0 where FRIEND_ID=212"_qs);
        }
        return mrNo;
    };
    AskUserAddNewFriend();
    EXPECT_EQ(nestedShown, 0);
    EXPECT_EQ(questions.shown.size(), 2);
    EXPECT_FALSE(friendRequestQuestionShown());
    EXPECT_EQ(stateOf(211), FriendState::kDeletionPending);
    EXPECT_EQ(stateOf(212), FriendState::kAdditionPending);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(FriendRequestsTest, AnAnswerGivenAfterTheCatalogueWasClosedChangesNothing)
{
    addFriend(231, 5, u"Gus"_qs);
    addFriend(232, 5, u"Hal"_qs);
    questions.answer = [](const QString&) {
        // Closes the catalogue while the question is open. The Yes then has nowhere to go, and the
        // second friend must not be asked about at all.
        catalogue().database.disconnect();
        return mrYes;
    };
    AskUserAddNewFriend();
    EXPECT_EQ(questions.shown.size(), 1);
    // Connected again only so that the states can be read.
    catalogue().database.connect();
    EXPECT_EQ(stateOf(231), FriendState::kRequested);
    EXPECT_EQ(stateOf(232), FriendState::kRequested);
}

TEST_F(FriendRequestsTest, AnAcceptedRequestIsSentAsAnAddition)
{
    // A reply is a 60-byte head followed by entries of 252 bytes. In an entry the name starts at 0
    // in UTF-16, the code is at 244 and the state at 248. The zero bytes left after the three
    // letters end the name.
    QByteArray reply(60, '\0');
    QByteArray entry(252, '\0');
    const QString nick = u"Eve"_qs;
    for (qsizetype i = 0; i < nick.size(); ++i)
        qToLittleEndian<quint16>(nick.at(i).unicode(), entry.data() + 2 * i);
    qToLittleEndian<qint32>(301, entry.data() + 244);
    // The state numbers in the reply are not those of the table: 2 here is stored as a request,
    // while 2 in ADDED means confirmed.
    qToLittleEndian<qint16>(2, entry.data() + 248);
    reply += entry;
    // Code 3 is the request for the contact list; any other message gets a plain 1 with no data.
    answer = [reply](const Message& m) { return m.code == 3 ? Reply{1, reply} : Reply{1, {}}; };
    dispatcher.raise(TMessagesDispatcher::kContactList);
    ASSERT_TRUE(runNextWorker());
    ASSERT_EQ(stateOf(301), FriendState::kRequested);

    questions.answer = [](const QString&) { return mrYes; };
    AskUserAddNewFriend();
    ASSERT_EQ(questions.shown.size(), 1);
    EXPECT_EQ(questions.shown[0].text, question(301, nick));
    EXPECT_EQ(stateOf(301), FriendState::kAdditionPending);

    // raise() only marks the work as due. The worker run on the next line is what sends it.
    dispatcher.raise(TMessagesDispatcher::kAddFriend);
    ASSERT_TRUE(runNextWorker());
    const QList<Message> sent = messages();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].code, 2);
    // The friend's code follows the login block and one 4-byte field, which puts it at offset 56.
    EXPECT_EQ(qFromLittleEndian<qint32>(sent[1].data.constData() + 56), 301);
    EXPECT_EQ(stateOf(301), FriendState::kAdditionSent);
}

TEST_F(FriendRequestsTest, TheFourSecondTimerAsksAndLogsAFailureOnce)
{
    addFriend(221, 5, u"Fay"_qs);
    ExchangeTimers timers(dispatcher);
    questions.answer = [](const QString&) { return mrYes; };
    timers.Timer3Timer();
    ASSERT_EQ(questions.shown.size(), 1);
    EXPECT_EQ(stateOf(221), FriendState::kAdditionPending);
    EXPECT_EQ(refreshes, 1);
    // Counted at the next tick, which sends it.
    EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kAddFriend), 0);

    // A refresher that keeps failing fills neither the screen nor the log.
    setFriendsRefresher([] { throw std::runtime_error("the list is gone"); });
    // Three ticks with the same failure must give one log line. The pending count also stays at 1
    // and does not grow with each tick.
    for (int i = 0; i < 3; ++i)
        timers.Timer3Timer();
    EXPECT_EQ(questions.shown.size(), 1);
    EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kAddFriend), 1);
    ASSERT_EQ(log.size(), 1) << log.join(u'\n').toStdString();
    EXPECT_EQ(log[0], u"!! TMainForm.AskUserAddNewFriend error - the list is gone"_qs);
}

TEST_F(FriendRequestsTest, TheFriendsListShowsAnAnsweredOrArrivingRequestAtTheTickAndReadsNothingElse)
{
    QMainWindow window;
    auto* client = new QWidget;
    window.setCentralWidget(client);
    FriendsTab tab(window, *client, dispatcher);
    setFriendsRefresher([&tab] { tab.RefreshFriendsIfChanged(); });
    const auto entries = [&tab] {
        QStringList out;
        for (int row = 1; row < tab.ListViewFriends->count(); ++row)
            out << tab.ListViewFriends->item(row)->text();
        return out;
    };
    tab.RefreshFriends();
    ExchangeTimers timers(dispatcher);
    questions.answer = [](const QString&) { return mrYes; };

    timers.Timer3Timer();
    // Nothing written since: neither the requests nor the list are read again.
    execUnseen(u"INSERT INTO FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) VALUES (230, 'Unseen', 5)"_qs);
    timers.Timer3Timer();
    EXPECT_TRUE(questions.shown.isEmpty());
    EXPECT_TRUE(entries().isEmpty());

    // A request arrives with the contact list: asked at the next tick, listed once answered.
    ApplyContactEntry(231, u"Gus"_qs, FriendState::kRequested);
    timers.Timer3Timer();
    EXPECT_EQ(questions.shown.size(), 2);
    EXPECT_EQ(stateOf(231), FriendState::kAdditionPending);
    EXPECT_EQ(entries(), (QStringList{u"Unseen"_qs, u"Gus"_qs}));
}
