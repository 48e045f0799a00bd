#include "messaging/FriendFilmsRecords.h"
#include "messaging/MessagingError.h"
#include "messaging/OwnListRecords.h"
#include "messaging/Wire.h"

#include <gtest/gtest.h>

namespace {

// Builds the 80-byte head of a reply: padding up to 56, lastId there, four more bytes of padding,
// the date at 64 and the two record counts at 72 and 76.
QByteArray header(qint32 lastId, double date, qint32 copies, qint32 titles)
{
    WireWriter out;
    out.writePadding(56);
    out.writeInt32(lastId);
    out.writePadding(4);
    out.writeDouble(date);
    out.writeInt32(copies);
    out.writeInt32(titles);
    return out.data();
}

} // namespace

TEST(FriendFilmsRecordsTest, RequestHeaderLayout)
{
    TFriendFilmsHeader h;
    h.login.uniqueCode = 4242;
    h.friendId = 77;
    h.lastId = 250;
    h.updateDate = 46000.25;
    const QByteArray bytes = h.encode();
    ASSERT_EQ(bytes.size(), TFriendFilmsHeader::kSize);
    // Reading in sequence pins the order and width of the fields. 46000.25 has an exact binary
    // form, so it can be compared for equality.
    WireReader in(bytes);
    const LoginBlock login = LoginBlock::read(in);
    EXPECT_EQ(login.uniqueCode, 4242);
    EXPECT_EQ(in.readInt32(), 77);
    EXPECT_EQ(in.readInt32(), 250);
    EXPECT_EQ(in.readInt32(), 0);
    EXPECT_EQ(in.readDouble(), 46000.25);
    EXPECT_EQ(in.readInt32(), 0);
    EXPECT_EQ(in.readInt32(), 0);
}

TEST(FriendFilmsRecordsTest, DecodesRecordsAndIgnoresTheSendersOwnFields)
{
    TPropertiesSend p;
    p.propertiesId = 101;
    p.titleId = 11;
    // Owner, folder and borrower get nonzero values here, so that their clearing by the decoder
    // shows below.
    p.owner = 9;
    p.status = 1;
    p.filmType = 2;
    p.marker = 3;
    p.accessRights = 1;
    p.quality = 4;
    p.folderId = 66;
    p.borrowerId = 8;
    p.dateAdded = 45000.5;
    p.dateLent = 0;
    p.borrowerName = u"Борис"_qs;
    p.mediaCount = 3;
    TFilmSend f;
    f.id = 11;
    f.name = u"Сталкер"_qs;
    f.status = 0;
    f.archiveId = 1;
    f.numberInArchive = 12;
    f.seen = 1;
    f.rating = 5;
    // The review ends at its first 0 unit.
    f.review = u"Зона"_qs + QChar(0) + u"tail"_qs;
    WireWriter body;
    // Copies precede titles, in the same order as their counts in the head.
    p.write(body);
    f.write(body);
    const FriendFilmsPart part = decodeFriendFilmsReply(header(250, 46000.25, 1, 1) + body.data());

    EXPECT_EQ(part.lastId, 250);
    EXPECT_EQ(part.updateDate, 46000.25);
    ASSERT_EQ(part.copies.size(), 1);
    const TFilmProperties& c = part.copies[0];
    EXPECT_EQ(c.propertiesId, 101);
    EXPECT_EQ(c.titleId, 11);
    EXPECT_EQ(c.owner, 0);
    EXPECT_EQ(c.folderId, 0);
    EXPECT_EQ(c.borrowerId, 0);
    EXPECT_TRUE(c.borrowerName.isEmpty());
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.filmType, 2);
    EXPECT_EQ(c.marker, 3);
    EXPECT_EQ(c.accessRights, 1);
    EXPECT_EQ(c.quality, 4);
    EXPECT_EQ(c.dateAdded, 45000.5);
    EXPECT_EQ(c.dateLent, 0);
    EXPECT_EQ(c.mediaCount, 3);
    ASSERT_EQ(part.titles.size(), 1);
    const TFilm& t = part.titles[0];
    EXPECT_EQ(t.id, 11);
    EXPECT_EQ(t.name, u"Сталкер"_qs);
    EXPECT_EQ(t.archiveId, 1);
    EXPECT_EQ(t.numberInArchive, 12);
    EXPECT_EQ(t.seen, 1);
    EXPECT_EQ(t.rating, 5);
    EXPECT_EQ(t.review, u"Зона"_qs);
}

TEST(FriendFilmsRecordsTest, BytesAfterTheCountedRecordsAreNotRead)
{
    const FriendFilmsPart part = decodeFriendFilmsReply(header(0, 0, 0, 0) + QByteArray(1000, 'x'));
    EXPECT_TRUE(part.copies.isEmpty());
    EXPECT_TRUE(part.titles.isEmpty());
    // One copy is announced but its last byte is missing, so the decoder must raise rather than
    // return part of a record.
    EXPECT_THROW(decodeFriendFilmsReply(header(0, 0, 1, 0) + QByteArray(TPropertiesSend::kSize - 1, 0)),
                 MessagingError);
}
