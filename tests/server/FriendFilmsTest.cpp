#include "ServerFixture.h"

#include "FriendMirror.h"

#include "server/ChangeMark.h"
#include "server/Counters.h"

#include <QDateTime>
#include <QMap>
#include <QSet>

#include <cmath>
#include <random>

namespace {
// The program's own conversion of the date-time value: local time at millisecond precision.
double throughTheProgram(double value)
{
    const QDate epoch(1899, 12, 30);
    const double whole = std::trunc(value);
    const qint64 ms = std::llround(std::fabs(value - whole) * 86'400'000);
    const QDateTime local(epoch.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
    const QDateTime back = local.toLocalTime();
    return double(epoch.daysTo(back.date())) + double(back.time().msecsSinceStartOfDay()) / 86'400'000;
}
} // namespace

class FriendFilmsTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        alice = registered(QStringLiteral("Alice"));
        bob = registered(QStringLiteral("Bob"));
        befriend(alice, bob);
    }

    void upload(qint32 user, const QList<TFilmProperties>& copies)
    {
        ASSERT_TRUE(uploadInBatches(*store, user, copies));
    }

    FriendFilmsPart next(Mirror& mirror, qint32 user, qint32 owner)
    {
        const FriendListPart part = store->friendFilms(user, owner, mirror.lastId, mirror.updateDate);
        EXPECT_EQ(part.outcome, Outcome::Done);
        EXPECT_LE(part.films.copies.size(), 250);
        mirror.apply(part.films);
        return part.films;
    }

    // Parts until the list has been taken to its end; the copies sent, by server identifier.
    QList<TFilmProperties> download(Mirror& mirror, qint32 user, qint32 owner)
    {
        QList<TFilmProperties> sent;
        for (int parts = 0; parts < 1000; ++parts) {
            const FriendFilmsPart part = next(mirror, user, owner);
            sent += part.copies;
            if (part.lastId == 0)
                break;
        }
        return sent;
    }

    static QSet<qint32> ids(const QList<TFilmProperties>& copies)
    {
        QSet<qint32> out;
        for (const TFilmProperties& copy : copies)
            out.insert(copy.propertiesId);
        return out;
    }

    qint32 alice = 0;
    qint32 bob = 0;
};

TEST_F(FriendFilmsTest, UploadsKeepServerIdentifiersUniqueAcrossUsersAndUpdateOnReupload)
{
    const qint32 carol = registered(QStringLiteral("Carol"));
    befriend(carol, alice);
    befriend(carol, bob);
    // The same catalogue numbers in two users' catalogues.
    upload(alice, {copyOf(2), copyOf(3)});
    upload(bob, {copyOf(2), copyOf(3)});

    Mirror ofAlice, ofBob;
    const QList<TFilmProperties> fromAlice = download(ofAlice, carol, alice);
    const QList<TFilmProperties> fromBob = download(ofBob, carol, bob);
    ASSERT_EQ(fromAlice.size(), 2);
    ASSERT_EQ(fromBob.size(), 2);
    QSet<qint32> all = ids(fromAlice) + ids(fromBob);
    for (const auto& mirror : {ofAlice, ofBob})
        for (qint32 title : mirror.titles.keys())
            all.insert(title);
    EXPECT_EQ(all.size(), 8);
    EXPECT_FALSE(all.contains(0));
    EXPECT_EQ(ofAlice.titles.first().review, QStringLiteral("review of 2"));

    // A re-upload updates the same rows; a deleted copy keeps its row with STATUS 1.
    const qint64 rows = count(QStringLiteral("copies"));
    TFilm renamed = titleOf(2);
    renamed.name = QStringLiteral("Новое название");
    ASSERT_EQ(store->storeOwnBatch(alice, {renamed}, {copyOf(2, 4)}).outcome, Outcome::Done);
    upload(alice, {copyOf(3, 0, 0, kCopyDeleted)});
    EXPECT_EQ(count(QStringLiteral("copies")), rows);
    EXPECT_EQ(count(QStringLiteral("titles")), 4);

    const QList<TFilmProperties> changes = download(ofAlice, carol, alice);
    EXPECT_EQ(ids(changes), ids(fromAlice));
    EXPECT_EQ(ofAlice.copies.size(), 2);
    EXPECT_EQ(ofAlice.shown(), QSet<QString>{QStringLiteral("2|4|Новое название")});
}

TEST_F(FriendFilmsTest, EveryFieldArrivesAsItWasUploaded)
{
    TFilm title;
    title.id = 77;
    title.name = QString(299, QChar(0x0416)) + QStringLiteral("!");
    title.status = 3;
    title.archiveId = 1;
    title.numberInArchive = 1234567;
    title.seen = 1;
    title.rating = 9;
    title.review = QStringLiteral("Отзыв\r\nс переносом и «кавычками» 'и' \"такими\"");
    TFilmProperties copy;
    copy.propertiesId = 88;
    copy.titleId = 77;
    copy.filmType = 3;
    copy.marker = 2;
    copy.accessRights = 1;
    copy.quality = 4;
    copy.dateAdded = 46008.123456789012;
    copy.dateLent = -1.0 / 3;
    copy.mediaCount = 32767;
    // The uploader's owner, folder and borrower stay in his catalogue: the friend gets them empty.
    TFilmProperties uploaded = copy;
    uploaded.owner = 5;
    uploaded.folderId = 12;
    uploaded.borrowerId = 3;
    uploaded.borrowerName = QStringLiteral("Сосед");
    ASSERT_EQ(store->storeOwnBatch(alice, {title}, {uploaded}).outcome, Outcome::Done);

    const FriendListPart part = store->friendFilms(bob, alice, 0, 0);
    ASSERT_EQ(part.films.copies.size(), 1);
    ASSERT_EQ(part.films.titles.size(), 1);
    TFilmProperties got = part.films.copies.first();
    TFilm gotTitle = part.films.titles.first();
    EXPECT_EQ(got.titleId, gotTitle.id);
    got.propertiesId = copy.propertiesId;
    got.titleId = copy.titleId;
    gotTitle.id = title.id;
    EXPECT_EQ(got, copy);
    EXPECT_EQ(gotTitle, title);

    // A text ends at its first 0 unit, as the program reads it.
    title.name = QStringLiteral("До нуля") + QChar(0) + QStringLiteral("после");
    title.review = QString(QChar(0)) + QStringLiteral("hidden");
    ASSERT_EQ(store->storeOwnBatch(alice, {title}, {copy}).outcome, Outcome::Done);
    const FriendListPart again = store->friendFilms(bob, alice, 0, 0);
    ASSERT_EQ(again.films.titles.size(), 1);
    EXPECT_EQ(again.films.titles.first().name, QStringLiteral("До нуля"));
    EXPECT_EQ(again.films.titles.first().review, QString());
}

// A batch cut short sends copies without their titles; they reach friends once the title does.
TEST_F(FriendFilmsTest, CopiesUploadedBeforeTheirTitleGoOutWithIt)
{
    upload(alice, {copyOf(2)});
    ASSERT_EQ(store->storeOwnBatch(alice, {}, {copyOf(3), copyOf(4)}).outcome, Outcome::Done);
    Mirror mirror;
    download(mirror, bob, alice);
    EXPECT_EQ(mirror.shown(), QSet<QString>{QStringLiteral("2|0|Фильм 2")});

    // The title of copy 3 comes with another copy of it; copy 4's title comes alone.
    TFilmProperties sibling = copyOf(5);
    sibling.titleId = titleOf(3).id;
    ASSERT_EQ(store->storeOwnBatch(alice, {titleOf(3)}, {sibling}).outcome, Outcome::Done);
    ASSERT_EQ(store->storeOwnBatch(alice, {titleOf(4)}, {}).outcome, Outcome::Done);
    download(mirror, bob, alice);
    EXPECT_EQ(mirror.shown(), (QSet<QString>{QStringLiteral("2|0|Фильм 2"), QStringLiteral("3|0|Фильм 3"),
                                             QStringLiteral("5|0|Фильм 3"), QStringLiteral("4|0|Фильм 4")}));
    // A title stored again sends nothing more.
    ASSERT_EQ(store->storeOwnBatch(alice, {titleOf(4)}, {}).outcome, Outcome::Done);
    EXPECT_TRUE(download(mirror, bob, alice).isEmpty());
}

TEST_F(FriendFilmsTest, ABatchBeyondTheRecordsLimitsIsRefusedWhole)
{
    TFilm longName = titleOf(5);
    longName.name = QString(301, u'x');
    TFilm longReview = titleOf(6);
    longReview.review = QString(4001, u'r');
    TFilmProperties noTitle = copyOf(7);
    noTitle.titleId = 0;
    struct Case {
        QList<TFilm> titles;
        QList<TFilmProperties> copies;
    };
    const QList<Case> cases = {
        {{titleOf(4), longName}, {copyOf(4), copyOf(5)}},
        {{longReview}, {copyOf(6)}},
        {{titleOf(7)}, {noTitle}},
        {{titleOf(8)}, {copyOf(8), copyOf(0)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store->storeOwnBatch(alice, c.titles, c.copies).outcome, Outcome::Invalid);
    EXPECT_EQ(count(QStringLiteral("copies")), 0);
    EXPECT_EQ(count(QStringLiteral("titles")), 0);
    EXPECT_EQ(Counters::current(*db, Counters::kChange), 0);

    TFilm limits = titleOf(9);
    limits.name = QString(300, u'x');
    limits.review = QString(4000, u'r');
    EXPECT_EQ(store->storeOwnBatch(alice, {limits}, {copyOf(9)}).outcome, Outcome::Done);
}

TEST_F(FriendFilmsTest, TwoPartsBringTheWholeListAndChangesMadeMeanwhile)
{
    QList<TFilmProperties> copies;
    for (qint32 id = 2; id < 302; ++id)
        copies.append(copyOf(id));
    upload(alice, copies);

    Mirror mirror;
    const FriendFilmsPart first = next(mirror, bob, alice);
    EXPECT_EQ(first.copies.size(), 250);
    EXPECT_EQ(first.titles.size(), 250);
    EXPECT_EQ(first.lastId, 250);

    // While the download runs: a copy already sent changes, one not yet sent changes, one is new.
    upload(alice, {copyOf(2, 3), copyOf(301, 2), copyOf(400)});

    const FriendFilmsPart second = next(mirror, bob, alice);
    EXPECT_EQ(second.lastId, 0);
    QSet<qint32> sent = ids(first.copies);
    EXPECT_TRUE((sent & ids(second.copies)).size() <= 1)
        << "only the copy changed after it was sent comes twice";
    sent += ids(second.copies);
    EXPECT_EQ(sent.size(), 301);

    QSet<QString> expected;
    for (qint32 id = 3; id < 301; ++id)
        expected.insert(QStringLiteral("%1|0|Фильм %1").arg(id));
    expected +=
        {QStringLiteral("2|3|Фильм 2"), QStringLiteral("301|2|Фильм 301"), QStringLiteral("400|0|Фильм 400")};
    EXPECT_EQ(mirror.shown(), expected);

    // The list is complete: the next download brings nothing until something changes, then that.
    EXPECT_TRUE(download(mirror, bob, alice).isEmpty());
    upload(alice, {copyOf(150, 1)});
    const QList<TFilmProperties> later = download(mirror, bob, alice);
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(later.first().quality, 1);
    EXPECT_TRUE(mirror.shown().contains(QStringLiteral("150|1|Фильм 150")));
}

TEST_F(FriendFilmsTest, HiddenCopiesAreNeverSentAndOnceSentGoOnceAsDeleted)
{
    // Copy 3 is hidden from the start, copy 4 open to friends only, copy 5 open to all.
    upload(alice, {copyOf(3, 0, 2), copyOf(4, 0, 1), copyOf(5, 0, 0)});
    Mirror mirror;
    QList<TFilmProperties> sent = download(mirror, bob, alice);
    EXPECT_EQ(mirror.shown(), (QSet<QString>{QStringLiteral("4|0|Фильм 4"), QStringLiteral("5|0|Фильм 5")}));
    for (const TFilm& title : mirror.titles)
        EXPECT_NE(title.name, QStringLiteral("Фильм 3"));

    // Edited while still hidden: still nothing. Then copy 5 is hidden.
    upload(alice, {copyOf(3, 4, 2), copyOf(5, 0, 2)});
    const qint32 five = [&] {
        for (const TFilmProperties& copy : sent)
            if (copy.dateAdded == 5)
                return copy.propertiesId;
        return 0;
    }();
    sent = download(mirror, bob, alice);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().propertiesId, five);
    EXPECT_EQ(sent.first().status, kCopyDeleted);
    EXPECT_EQ(sent.first().quality, 0);
    EXPECT_EQ(mirror.shown(), QSet<QString>{QStringLiteral("4|0|Фильм 4")});
    // Once only.
    EXPECT_TRUE(download(mirror, bob, alice).isEmpty());

    // A friend who starts afterwards gets neither hidden copy, in no form.
    const qint32 carol = registered(QStringLiteral("Carol"));
    befriend(carol, alice);
    Mirror fresh;
    sent = download(fresh, carol, alice);
    EXPECT_EQ(ids(sent).size(), 1);
    EXPECT_EQ(fresh.shown(), QSet<QString>{QStringLiteral("4|0|Фильм 4")});

    // Made visible again, it comes back.
    upload(alice, {copyOf(5, 1, 0)});
    download(mirror, bob, alice);
    EXPECT_TRUE(mirror.shown().contains(QStringLiteral("5|1|Фильм 5")));
}

TEST_F(FriendFilmsTest, OnlyAConfirmedFriendGetsTheFilms)
{
    upload(alice, {copyOf(2), copyOf(3)});
    const qint32 stranger = registered(QStringLiteral("Stranger"));
    const qint32 asking = registered(QStringLiteral("Asking"));
    ASSERT_EQ(store->addFriend(asking, alice).outcome, Outcome::Done);
    const qint32 former = registered(QStringLiteral("Former"));
    befriend(former, alice);
    ASSERT_EQ(store->deleteFriend(alice, former).outcome, Outcome::Done);

    for (const qint32 user : {stranger, asking, former, alice}) {
        const FriendListPart part = store->friendFilms(user, alice, 0, 0);
        EXPECT_EQ(part.outcome, Outcome::NotAllowed) << user;
        EXPECT_TRUE(part.films.copies.isEmpty());
        EXPECT_TRUE(part.films.titles.isEmpty());
    }
    EXPECT_EQ(store->friendFilms(bob, alice, 0, 0).films.copies.size(), 2);
}

// Random edits, some of them while a download in small parts is under way: whenever a run of
// parts ends, the friend has exactly what he may see.
TEST_F(FriendFilmsTest, EveryRunEndsWithWhatTheFriendMaySee)
{
    ServerStoreOptions options;
    options.hashCost = PasswordHashCost::minimum();
    options.partSize = 7;
    ServerStoreShared small(options);
    ServerStore smallParts(*db, small);

    std::mt19937 random(4038);
    QMap<qint32, TFilmProperties> current;
    Mirror mirror;
    for (int round = 0; round < 60; ++round) {
        QList<TFilmProperties> batch;
        const int edits = int(random() % 12);
        for (int i = 0; i < edits; ++i) {
            const qint32 id = 2 + qint32(random() % 40);
            const qint16 access = qint16(random() % 3);
            const qint16 status = random() % 6 == 0 ? kCopyDeleted : kCopyPresent;
            batch.append(copyOf(id, qint16(random() % 5), access, status));
            current[id] = batch.last();
        }
        upload(alice, batch);
        // One part now and then; a whole run every few rounds.
        const FriendListPart part = smallParts.friendFilms(bob, alice, mirror.lastId, mirror.updateDate);
        ASSERT_EQ(part.outcome, Outcome::Done);
        EXPECT_LE(part.films.copies.size(), 7);
        mirror.apply(part.films);
        if (round % 5 == 4) {
            while (mirror.lastId > 0)
                mirror.apply(smallParts.friendFilms(bob, alice, mirror.lastId, mirror.updateDate).films);
            QSet<QString> expected;
            for (const TFilmProperties& copy : current)
                if (copy.status == kCopyPresent && copy.accessRights != 2)
                    expected.insert(
                        QStringLiteral("%1|%2|Фильм %1").arg(copy.propertiesId).arg(copy.quality));
            EXPECT_EQ(mirror.shown(), expected) << "round " << round;
        }
    }
}

// The program downloads first the friend whose UPDATE_DATE is lowest: a friend just taken
// must sort after one taken before, whoever made the changes in between.
TEST_F(FriendFilmsTest, TheLastPartsDateSortsFriendsByWhenTheyWereTaken)
{
    const qint32 carol = registered(QStringLiteral("Carol"));
    befriend(carol, bob);
    upload(alice, {copyOf(2)});
    Mirror ofAlice, ofCarol;
    download(ofAlice, bob, alice);
    upload(carol, {copyOf(3)});
    download(ofCarol, bob, carol);
    EXPECT_LT(ofAlice.updateDate, ofCarol.updateDate);
    // Carol changes again; Alice, taken longest ago, is taken next and then sorts after Carol.
    upload(carol, {copyOf(3, 1)});
    EXPECT_TRUE(download(ofAlice, bob, alice).isEmpty());
    EXPECT_GT(ofAlice.updateDate, ofCarol.updateDate);
    EXPECT_EQ(download(ofCarol, bob, carol).size(), 1);
}

TEST(ChangeMark, SurvivesTheProgramsDateConversionAndKeepsOrder)
{
    const QList<qint64> changes = {1, 2, 999, 21'599'999, 21'600'000, 21'600'001, 123'456'789'012LL};
    double previous = 0;
    for (const qint64 change : changes) {
        const double mark = ChangeMark::encode(change);
        EXPECT_GT(mark, previous) << change;
        previous = mark;
        EXPECT_EQ(throughTheProgram(mark), mark) << change;
        EXPECT_EQ(ChangeMark::decode(throughTheProgram(mark), change), change);
        // A mark beyond the last change given out is not believed.
        EXPECT_EQ(ChangeMark::decode(mark, change - 1), 0);
    }
    // Values that are no mark: nothing, a real date and time at midnight or in the evening,
    // negative and not finite.
    for (const double value : {0.0, 46000.0, 46000.9, -3.5, std::nan(""), HUGE_VAL})
        EXPECT_EQ(ChangeMark::decode(value, 1'000'000'000'000LL), 0) << value;
}
