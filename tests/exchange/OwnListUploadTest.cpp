#include "ExchangeFixture.h"
#include "FilmOperations.h"
#include "OwnListRecords.h"
#include "TSendOwmListThread.h"
#include "Wire.h"

#include <QTest>
#include <QThread>

namespace {

struct Batch {
    qint32 properties = 0;
    qint32 films = 0;
    QList<qint32> propertyIds;
    QList<qint32> filmIds;
};

// Reads a batch back as a receiver would, checking its size against the header.
Batch readBatch(const QByteArray& payload)
{
    WireReader in(payload);
    in.skip(52);
    Batch b;
    b.properties = in.readInt32();
    b.films = in.readInt32();
    for (int i = 0; i < b.properties; ++i) {
        const QByteArray record = in.readBytes(TPropertiesSend::kSize);
        WireReader r(record);
        b.propertyIds << r.readInt32();
    }
    for (int i = 0; i < b.films; ++i) {
        WireReader r(in.readBytes(TFilmSend::kSize));
        b.filmIds << r.readInt32();
        r.skip(616);
        in.skip(r.readInt32());
    }
    EXPECT_TRUE(in.atEnd());
    return b;
}

} // namespace

class OwnListUploadTest : public ExchangeFixture {
protected:
    void addFilms(int count, const QString& prefix = u"Film"_qs)
    {
        for (int i = 0; i < count; ++i) {
            TFilm film;
            film.name = u"%1 %2"_qs.arg(prefix).arg(i);
            TFilmProperties props;
            props.mediaCount = 1;
            InsertFilm(film, props);
        }
    }
    int unsent() { return scalar(u"select count(*) from FILM_PROPERTIES where SEND_STATUS=0"_qs).toInt(); }
    // Raises the upload once and waits until it rests: a full batch stored is followed by the
    // next one at once, without a tick of the timer.
    void upload()
    {
        dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
        ASSERT_TRUE(runNextWorker());
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return !dispatcher.busy() && dispatcher.pending(4) == 0; }, 10000));
    }
};

TEST_F(OwnListUploadTest, SixtyRowsGoAsFiftyOneThenNineAtOnce)
{
    addFilms(60);
    upload();
    ASSERT_EQ(messages().size(), 2);
    const Message first = messages()[0];
    EXPECT_EQ(first.code, 5);
    EXPECT_FALSE(first.replyData);
    const Batch a = readBatch(first.data);
    EXPECT_EQ(a.properties, 51);
    EXPECT_EQ(a.films, 51);
    const Batch b = readBatch(messages()[1].data);
    EXPECT_EQ(b.properties, 9);
    EXPECT_EQ(unsent(), 0);
    for (qint32 id : b.propertyIds)
        EXPECT_FALSE(a.propertyIds.contains(id));
    EXPECT_TRUE(log.isEmpty());

    upload(); // nothing left: the server is not contacted
    EXPECT_EQ(messages().size(), 2);
}

TEST_F(OwnListUploadTest, CopiesOfOneFilmSendTheFilmOnce)
{
    for (int i = 0; i < 3; ++i) {
        TFilm film;
        film.name = u"Same"_qs;
        film.archiveId = 1;
        film.numberInArchive = 555;
        film.review = QString(4000, u'r');
        InsertFilm(film, {});
    }
    upload();
    ASSERT_EQ(messages().size(), 1);
    const Batch batch = readBatch(messages()[0].data);
    EXPECT_EQ(batch.properties, 3);
    EXPECT_EQ(batch.films, 1);
    EXPECT_EQ(messages()[0].data.size(), 60 + 3 * 296 + 628 + 8000);
}

TEST_F(OwnListUploadTest, FriendsRowsAreNeverUploaded)
{
    addFilms(1);
    execSql(u"insert into FRIEND_TABLE (FRIEND_ID, NICNAME_U) values (9, 'f')"_qs);
    execSql(u"update FILM_PROPERTIES set FRIEND_ID_LNK=9"_qs);
    upload();
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(OwnListUploadTest, OtherResultsMarkNothingAndLogNothing)
{
    addFilms(2);
    answer = [](const Message&) { return Reply{0, {}}; };
    upload();
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(unsent(), 2);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(OwnListUploadTest, FailedExchangesAreLoggedAtTheWorkerLevel)
{
    addFilms(1);
    dispatcher.setExchangeTimeout(300);
    answer = [](const Message&) {
        QThread::msleep(1500);
        return Reply{1, {}};
    };
    upload();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(u"!! TSendOwmListThread error - "_qs)) << log[0].toStdString();
    EXPECT_EQ(unsent(), 1);

    log.clear();
    server.close(); // nobody listens any more: refused
    upload();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(u"!! TSendOwmListThread error - "_qs));
    EXPECT_TRUE(log[0].contains(u"127.0.0.1"_qs)) << log[0].toStdString();
    EXPECT_EQ(unsent(), 1);
}

TEST_F(OwnListUploadTest, ACollectThatFailsPartWaySendsNothing)
{
    // The third title cannot be read: the engine fails while the collect reads it, after the
    // first two titles are in the batch.
    execSql(u"alter table ALL_FILMS add UNREADABLE computed by "
            "(case when NAME_U='Poison' then 1/(ID-ID) else 0 end)"_qs);
    addFilms(2);
    addFilms(1, u"Poison"_qs);
    execSql(u"update ALL_FILMS set NAME_U='Poison' where NAME_U='Poison 0'"_qs);
    upload();
    EXPECT_TRUE(messages().isEmpty());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(u"!! TSendOwmListThread.GetList error - "_qs)) << log[0].toStdString();
    EXPECT_TRUE(log[0].contains(u"divide by zero"_qs)) << log[0].toStdString();
    EXPECT_EQ(unsent(), 3);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS where SEND_STATUS=1"_qs).toInt(), 0);
}

TEST_F(OwnListUploadTest, CopiesWithoutTheirTitleStayBehindAndTheRestIsSent)
{
    // A copy that names no title, and one whose title row is gone (a file whose foreign key
    // was lost), both before every good copy.
    execSql(u"insert into FILM_PROPERTIES (ALL_FILMS_ID, FRIEND_ID_LNK) values (null, 0)"_qs);
    const QString key =
        scalar(u"select trim(rc.RDB$CONSTRAINT_NAME) from RDB$RELATION_CONSTRAINTS rc "
               "join RDB$REF_CONSTRAINTS ref on ref.RDB$CONSTRAINT_NAME=rc.RDB$CONSTRAINT_NAME "
               "join RDB$RELATION_CONSTRAINTS uq on uq.RDB$CONSTRAINT_NAME=ref.RDB$CONST_NAME_UQ "
               "where rc.RDB$RELATION_NAME='FILM_PROPERTIES' and uq.RDB$RELATION_NAME='ALL_FILMS'"_qs)
            .toString();
    ASSERT_FALSE(key.isEmpty());
    execSql(u"alter table FILM_PROPERTIES drop constraint "_qs + key);
    execSql(u"insert into FILM_PROPERTIES (ALL_FILMS_ID, FRIEND_ID_LNK) values (999, 0)"_qs);
    const QList<int> broken{2, 3};
    ASSERT_EQ(scalar(u"select list(PROPERTIES_ID) from FILM_PROPERTIES"_qs).toString(), u"2,3"_qs);
    addFilms(52);

    const auto expectedLog = [&] {
        QStringList lines;
        for (int id : broken)
            lines << u"!! TSendOwmListThread.GetList error - Ошибка добавления фильма \"1\" "
                     "(copy %1 has no title and is not sent)"_qs.arg(id);
        return lines;
    };
    upload();
    ASSERT_EQ(messages().size(), 2);
    const Batch first = readBatch(messages()[0].data);
    EXPECT_EQ(first.properties, 51);
    EXPECT_EQ(first.films, 51);
    for (int id : broken)
        EXPECT_FALSE(first.propertyIds.contains(id));
    EXPECT_EQ(log, expectedLog());
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(readBatch(messages()[1].data).properties, 1);
    EXPECT_EQ(unsent(), 2);

    // Only the broken copies are left: nothing to send, and nothing logged again.
    upload();
    upload();
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(log, expectedLog());
    EXPECT_EQ(rows(u"select PROPERTIES_ID from FILM_PROPERTIES where SEND_STATUS=0 order by 1"_qs),
              (QList<QVariantList>{{2}, {3}}));
}

TEST_F(OwnListUploadTest, RowsChangedAfterTheCollectStayUnsent)
{
    addFilms(3);
    TSendOwmListThread worker(dispatcher, LoginBlock{}, ServerAddress());
    worker.GetList();
    ASSERT_EQ(worker.batch().properties.size(), 3);

    // The user edits one copy and lends another while the batch is on its way.
    TFilm film;
    film.name = u"Renamed"_qs;
    TFilmProperties props;
    props.propertiesId = worker.batch().properties[0].propertiesId;
    props.filmType = 3;
    UpdateFilm(film, props);
    LendFilm(worker.batch().properties[1].propertiesId, u"Someone"_qs);

    catalogue().transaction.start();
    worker.UpdateSendStatus();
    catalogue().transaction.commit();
    const auto states =
        rows(u"select PROPERTIES_ID, SEND_STATUS from FILM_PROPERTIES order by PROPERTIES_ID"_qs);
    ASSERT_EQ(states.size(), 3);
    EXPECT_EQ(states[0][1].toInt(), 0);
    EXPECT_EQ(states[1][1].toInt(), 0);
    EXPECT_EQ(states[2][1].toInt(), 1);
    EXPECT_EQ(scalar(u"select SEND_STATUS from ALL_FILMS where NAME_U='Renamed'"_qs).toInt(), 0);
}

TEST_F(OwnListUploadTest, BatchesFollowAtOnceOnlyWhileStoredAndOtherKindsKeepTheirTurn)
{
    addFilms(120);
    answer = [](const Message& m) { return Reply{m.code == 5 ? 0 : 1, {}}; };
    upload(); // refused: the next batch waits for the timer
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(unsent(), 120);

    answer = {};
    dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
    ASSERT_TRUE(runNextWorker());
    dispatcher.raise(TMessagesDispatcher::kServerStatus); // while the upload hurries on
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dispatcher.busy() && dispatcher.pending(4) == 0; }, 10000));
    QList<qint32> codes;
    for (const Message& m : messages())
        codes << m.code;
    // The status poll waited longest, so it goes between the first batch and the next.
    EXPECT_EQ(codes, (QList<qint32>{5, 5, 7, 5, 5}));
    EXPECT_EQ(unsent(), 0);
    EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kServerStatus), 0);
}
