#include "messaging/OwnListRecords.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

qint32 i32(const QByteArray& b, qsizetype at)
{
    // Reads from any offset, aligned or not, but does not check bounds, so the tests assert the
    // size before reading from a long record.
    return qFromLittleEndian<qint32>(b.constData() + at);
}
qint16 i16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<qint16>(b.constData() + at);
}
double f64(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<double>(b.constData() + at);
}
QString units(const QByteArray& b, qsizetype at, int count)
{
    // Zero units are kept in the result, which lets a caller ask for one unit more than the text
    // and see its terminator.
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(static_cast<char16_t>(qFromLittleEndian<quint16>(b.constData() + at + 2 * i)));
    return s;
}

} // namespace

TEST(OwnListRecordsTest, PropertyRecordOffsets)
{
    TPropertiesSend p;
    p.propertiesId = 0x01020304;
    p.titleId = 7;
    p.owner = 0;
    p.status = 1;
    p.filmType = 3;
    p.marker = 2;
    p.accessRights = 1;
    p.quality = 4;
    p.folderId = 12;
    p.borrowerId = 99;
    p.dateAdded = 46373.25;
    p.dateLent = 0.0; // an empty TAKE_DATE
    // 120 units fill the name: the field starts at 48, takes 242 bytes with its terminator and
    // ends at 290, where the media count begins.
    p.borrowerName = QString(120, u'Ж');
    p.mediaCount = 5;
    const QByteArray b = p.encode();
    ASSERT_EQ(b.size(), 296);
    EXPECT_EQ(i32(b, 0), 0x01020304);
    EXPECT_EQ(i32(b, 4), 7);
    EXPECT_EQ(i16(b, 12), 1);
    EXPECT_EQ(i16(b, 14), 3);
    EXPECT_EQ(i16(b, 16), 2);
    EXPECT_EQ(i16(b, 18), 1);
    EXPECT_EQ(i16(b, 20), 4);
    // Two zero bytes follow the quality so that the folder id starts at 24, a multiple of four.
    EXPECT_EQ(i16(b, 22), 0);
    EXPECT_EQ(i32(b, 24), 12);
    EXPECT_EQ(i32(b, 28), 99);
    EXPECT_EQ(f64(b, 32), 46373.25);
    EXPECT_EQ(f64(b, 40), 0.0);
    EXPECT_EQ(units(b, 48, 120), QString(120, u'Ж')); // sent whole
    EXPECT_EQ(i16(b, 48 + 240), 0);                   // and terminated
    EXPECT_EQ(i16(b, 290), 5);
    EXPECT_EQ(i32(b, 292), 0);

    // A longer name is cut to 120 units, and unit 121 is still the terminator.
    p.borrowerName = QString(130, u'x');
    EXPECT_EQ(units(p.encode(), 48, 121), QString(120, u'x') + QChar(0));
}

TEST(OwnListRecordsTest, FilmRecordOffsetsAndReview)
{
    TFilmSend f;
    f.id = 2;
    f.name = QString(300, u'n');
    f.status = 1;
    f.archiveId = 1;
    f.numberInArchive = 133093;
    f.seen = 1;
    f.rating = 9;
    f.review = QString(4000, u'р');
    const QByteArray b = f.encode();
    // The fixed part is 628 bytes and the review follows it at two bytes a unit, without a
    // terminator.
    ASSERT_EQ(b.size(), 628 + 8000);
    EXPECT_EQ(i32(b, 0), 2);
    EXPECT_EQ(units(b, 4, 300), QString(300, u'n'));
    EXPECT_EQ(i16(b, 604), 0);
    EXPECT_EQ(i16(b, 606), 1);
    EXPECT_EQ(i32(b, 608), 1);
    EXPECT_EQ(i32(b, 612), 133093);
    EXPECT_EQ(i16(b, 616), 1);
    EXPECT_EQ(i16(b, 618), 9);
    // The review size counts bytes, not characters: 4000 units give 8000.
    EXPECT_EQ(i32(b, 620), 8000);
    EXPECT_EQ(i32(b, 624), 0);
    EXPECT_EQ(units(b, 628, 4000), f.review);

    f.review.clear();
    const QByteArray none = f.encode();
    EXPECT_EQ(none.size(), 628);
    EXPECT_EQ(i32(none, 620), 0);
}

TEST(OwnListRecordsTest, BatchLayout)
{
    TAllFilms batch;
    TPropertiesSend p;
    p.propertiesId = 5;
    batch.properties = {p, p};
    TFilmSend f;
    f.id = 8;
    f.review = u"ab"_qs;
    batch.films = {f};
    LoginBlock login;
    login.uniqueCode = 31;
    const QByteArray b = encodeOwnListBatch(login, batch);
    // The 60 bytes are the 52-byte login block and two int32 counts; the final 4 are the two units
    // of "ab".
    ASSERT_EQ(b.size(), 60 + 2 * 296 + 628 + 4);
    EXPECT_EQ(b.left(52), login.encode());
    EXPECT_EQ(i32(b, 52), 2);
    EXPECT_EQ(i32(b, 56), 1);
    EXPECT_EQ(i32(b, 60 + 296), 5);
    // Films start after the last property record, here at 60 + 592 = 652.
    EXPECT_EQ(i32(b, 60 + 2 * 296), 8);
}

TEST(OwnListRecordsTest, RecordsTravelWholeBetweenTheStoreAndTheWire)
{
    TFilmProperties copy;
    // The ids differ from each other, as do the small numbers, so two swapped fields would fail
    // the comparison.
    copy.propertiesId = 11;
    copy.titleId = 12;
    copy.owner = 13;
    copy.status = 1;
    copy.filmType = 2;
    copy.marker = 3;
    copy.accessRights = 4;
    copy.quality = 5;
    copy.folderId = 14;
    copy.borrowerId = 15;
    copy.dateAdded = 46373.5;
    copy.dateLent = 46374.25;
    copy.borrowerName = u"Вера"_qs;
    copy.mediaCount = 6;
    const QByteArray p = TPropertiesSend::fromCopy(copy).encode();
    EXPECT_EQ((QList<qint32>{i32(p, 0), i32(p, 4), i32(p, 8), i32(p, 24), i32(p, 28)}),
              (QList<qint32>{11, 12, 13, 14, 15}));
    EXPECT_EQ((QList<qint16>{i16(p, 12), i16(p, 14), i16(p, 16), i16(p, 18), i16(p, 20), i16(p, 290)}),
              (QList<qint16>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(f64(p, 32), 46373.5);
    EXPECT_EQ(f64(p, 40), 46374.25);
    EXPECT_EQ(units(p, 48, 5), u"Вера"_qs + QChar(0));
    // Going through the stored type and back must give the same bytes.
    EXPECT_EQ(TPropertiesSend::fromCopy(TPropertiesSend::fromCopy(copy).toCopy()).encode(), p);

    TFilm title;
    title.id = 21;
    title.name = u"Солярис"_qs;
    title.status = 1;
    title.archiveId = 1;
    title.numberInArchive = 69293;
    title.seen = 1;
    title.rating = 8;
    title.review = u"ok"_qs;
    const QByteArray f = TFilmSend::fromTitle(title).encode();
    EXPECT_EQ(i32(f, 0), 21);
    EXPECT_EQ(units(f, 4, 8), u"Солярис"_qs + QChar(0));
    EXPECT_EQ((QList<qint32>{i16(f, 606), i32(f, 608), i32(f, 612), i16(f, 616), i16(f, 618), i32(f, 620)}),
              (QList<qint32>{1, 1, 69293, 1, 8, 4}));
    EXPECT_EQ(units(f, 628, 2), u"ok"_qs);
    EXPECT_EQ(TFilmSend::fromTitle(TFilmSend::fromTitle(title).toTitle()).encode(), f);
}
