#include "ExchangeFixture.h"
#include "exchange/TSendOwmListThread.h"
#include "messaging/OwnListRecords.h"
#include "messaging/Wire.h"
#include "store/CatalogueFile.h"
#include "store/FilmOperations.h"

#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <utility>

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
    // The answer comes once the worker has given up waiting for it.
    QSemaphore givenUp;
    answer = [&givenUp](const Message&) {
        givenUp.tryAcquire(1, 10000);
        return Reply{1, {}};
    };
    upload();
    givenUp.release();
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

TEST_F(OwnListUploadTest, ABatchStoredAfterAnotherCatalogueWasOpenedMarksNothingInIt)
{
    // A copy of the file holds the same rows at the same versions.
    addFilms(3);
    const QString first = catalogue().currentFile;
    const QString copy = path(u"copy.cgdb"_qs);
    DetachBase();
    ASSERT_TRUE(QFile::copy(first, copy));
    AttachBase(first);
    TSendOwmListThread worker(dispatcher, LoginBlock{}, ServerAddress());
    worker.GetList();
    ASSERT_EQ(worker.batch().properties.size(), 3);

    DetachBase();
    AttachBase(copy);
    catalogue().transaction.start();
    worker.UpdateSendStatus();
    catalogue().transaction.commit();
    EXPECT_EQ(unsent(), 3);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS where SEND_STATUS=0"_qs).toInt(), 3);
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
    // The second batch left when the first was stored; the status poll waited longest, so it
    // goes as soon as that one is stored, before the third.
    EXPECT_EQ(codes, (QList<qint32>{5, 5, 5, 7, 5}));
    EXPECT_EQ(unsent(), 0);
    EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kServerStatus), 0);
}

TEST_F(OwnListUploadTest, StoredBatchesAreMarkedAFewAtATimeAndAllOfThemWhenTheProgramCloses)
{
    constexpr int kBatches = 10;
    addFilms(kBatches * 51);
    // The ninth batch gets no answer until the program has closed.
    std::atomic<int> uploads{0};
    QSemaphore held;
    answer = [&](const Message& m) {
        if (m.code == 5 && ++uploads == kBatches - 1)
            held.acquire();
        return Reply{1, {}};
    };
    QList<int> unsentAfterBatch;
    const QMetaObject::Connection hook =
        QObject::connect(&dispatcher, &TMessagesDispatcher::workerFinished, [&](int kind) {
            if (kind == TMessagesDispatcher::kUploadOwnList)
                unsentAfterBatch << unsent();
        });
    // Whatever ends the test, the held answer is let go: a failed wait must not leave the
    // server's thread blocked for good.
    bool released = false;
    const auto release = qScopeGuard([&] {
        if (!std::exchange(released, true))
            held.release();
    });
    dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
    dispatcher.Tick();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return uploads == kBatches - 1 && unsentAfterBatch.size() == kBatches - 2; }, 60000));
    QObject::disconnect(hook);
    // The marks keep up with the batches stored: never more than four of them wait.
    for (int stored = 1; stored <= kBatches - 2; ++stored)
        EXPECT_LE(unsentAfterBatch[stored - 1], (kBatches - stored + 4) * 51) << stored;

    dispatcher.shutdown();
    released = true;
    held.release();
    // The batches stored are marked; the one the server never answered and the last are not.
    EXPECT_EQ(unsent(), 2 * 51);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
}

TEST_F(OwnListUploadTest, ARunOfBatchesGoesOnFromItsLastCopyAndARequestForAnUploadLooksFromTheFirst)
{
    // A copy of the first batch is made unsent again as soon as that batch is stored: by an
    // edit, which asks for an upload as the grid does, or behind the program's back.
    for (const bool requested : {true, false}) {
        SCOPED_TRACE(requested ? "requested" : "not requested");
        newCatalogue(requested ? u"requested.cgdb"_qs : u"behind.cgdb"_qs);
        dispatcher.Reset();
        SetVar(u"UseInternet"_qs, u"1"_qs);
        SetVar(u"login"_qs, u"4242"_qs);
        {
            std::lock_guard lock(mutex);
            received.clear();
        }
        addFilms(160);
        qint32 edited = 0;
        const QMetaObject::Connection hook =
            QObject::connect(&dispatcher, &TMessagesDispatcher::workerFinished, [&](int kind) {
                if (kind != TMessagesDispatcher::kUploadOwnList || edited != 0)
                    return;
                edited = readBatch(messages().constFirst().data).propertyIds[10];
                if (requested) {
                    TFilm film;
                    film.name = u"Edited"_qs;
                    TFilmProperties props;
                    props.propertiesId = edited;
                    props.filmType = 2;
                    UpdateFilm(film, props);
                    dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
                } else {
                    execSql(
                        u"update FILM_PROPERTIES set SEND_STATUS=0 where PROPERTIES_ID=%1"_qs.arg(edited));
                }
            });
        upload();
        QObject::disconnect(hook);
        ASSERT_NE(edited, 0);
        QList<Batch> batches;
        for (const Message& m : messages())
            batches << readBatch(m.data);
        ASSERT_GE(batches.size(), 4);
        EXPECT_EQ(batches[0].properties, 51);
        // Each batch goes on above the copies the one before it took; the second was on its
        // way when the request came, so the third looks from the first copy.
        for (qsizetype i = 1; i < batches.size(); ++i) {
            if (requested && i == 2)
                continue;
            EXPECT_GT(batches[i].propertyIds.constFirst(), batches[i - 1].propertyIds.constLast());
        }
        if (requested) {
            EXPECT_EQ(batches[2].propertyIds.constFirst(), edited);
            EXPECT_EQ(batches.size(), 4);
            EXPECT_EQ(unsent(), 0);
        } else {
            // Found by the next request, from the first copy on.
            EXPECT_EQ(batches.size(), 4);
            EXPECT_EQ(rows(u"select PROPERTIES_ID from FILM_PROPERTIES where SEND_STATUS=0"_qs),
                      (QList<QVariantList>{{edited}}));
            upload();
            ASSERT_EQ(messages().size(), 5);
            EXPECT_EQ(readBatch(messages()[4].data).propertyIds, (QList<qint32>{edited}));
            EXPECT_EQ(unsent(), 0);
        }
        EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    }
}

TEST_F(OwnListUploadTest, OnlyTheBatchsRowsThatStillHoldWhatWasSentAreMarked)
{
    // Own copies 2 and 3, a friend's copy 4 with its title 4 between them and own copies 5 to 7.
    addFilms(2);
    execSql(u"insert into FRIEND_TABLE (FRIEND_ID, NICNAME_U) values (9, 'f')"_qs);
    execSql(u"insert into ALL_FILMS (ID, NAME_U) values (gen_id(ID_GEN, 1), 'Theirs')"_qs);
    execSql(
        u"insert into FILM_PROPERTIES (ALL_FILMS_ID, FRIEND_ID_LNK) values ((select max(ID) from ALL_FILMS), 9)"_qs);
    addFilms(3);
    ASSERT_EQ(rows(u"select PROPERTIES_ID, ALL_FILMS_ID from FILM_PROPERTIES where FRIEND_ID_LNK=9"_qs),
              (QList<QVariantList>{{4, 4}}));

    for (const qint32 lent : {2, 3, 5, 6, 7}) {
        SCOPED_TRACE(lent);
        execSql(u"update FILM_PROPERTIES set SEND_STATUS=0"_qs);
        execSql(u"update ALL_FILMS set SEND_STATUS=0"_qs);
        TSendOwmListThread worker(dispatcher, LoginBlock{}, ServerAddress());
        worker.GetList();
        ASSERT_EQ(worker.batch().properties.size(), 5);
        LendFilm(lent, u"Someone %1"_qs.arg(lent));

        catalogue().transaction.start();
        worker.UpdateSendStatus();
        catalogue().transaction.commit();
        QList<QVariantList> expected;
        for (qint32 id = 2; id <= 7; ++id)
            expected.append({id, id == lent || id == 4 ? 0 : 1});
        EXPECT_EQ(rows(u"select PROPERTIES_ID, SEND_STATUS from FILM_PROPERTIES order by 1"_qs), expected);
        EXPECT_EQ(rows(u"select ID from ALL_FILMS where SEND_STATUS=0"_qs), (QList<QVariantList>{{4}}));
    }
}
