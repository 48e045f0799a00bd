#include "messaging/ContactListRecords.h"
#include "ContactReplyBytes.h"
#include "messaging/MessagingError.h"

#include <gtest/gtest.h>

TEST(ContactListRecordsTest, RepliesAreReadAsWholeEntriesOnly)
{
    const QByteArray two = contactReply({{11, 3, u"Ann"_qs}, {12, 1, u""_qs}});
    ASSERT_EQ(two.size(), 60 + 2 * 252);
    const QList<TContactEntry> entries = TMM_GetContactList::decodeReply(two);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].code, 11);
    EXPECT_EQ(entries[0].status, 3);
    EXPECT_EQ(entries[0].nickName, u"Ann"_qs);
    EXPECT_EQ(entries[1].code, 12);
    EXPECT_EQ(entries[1].nickName, QString());

    struct Case {
        const char* name;
        QByteArray reply;
        qsizetype entries;
    };
    const QByteArray one = contactReply({{11, 3, u"Ann"_qs}});
    const Case cases[] = {
        {"head only", one.left(60), 0},
        {"a short entry only", one.left(60 + 251), 0},
        {"a whole entry and a short one", two.left(60 + 252 + 251), 1},
        {"a whole entry and one byte", two.left(60 + 252 + 1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TMM_GetContactList::decodeReply(c.reply).size(), c.entries);
    }
}

TEST(ContactListRecordsTest, RepliesShorterThanTheHeadAreRefused)
{
    const QByteArray one = contactReply({{11, 3, u"Ann"_qs}});
    for (const qsizetype size : {0, 1, 59}) {
        SCOPED_TRACE(size);
        try {
            TMM_GetContactList::decodeReply(one.left(size));
            ADD_FAILURE() << "accepted";
        } catch (const MessagingError& error) {
            EXPECT_EQ(error.kind(), MessagingErrorKind::BadPayload);
            EXPECT_EQ(error.message(),
                      u"contact-list reply refused: %1 bytes are shorter than its header"_qs.arg(size));
        }
    }
}

TEST(ContactListRecordsTest, NicknamesAreCutToTheColumn)
{
    const QString full(121, u'x');
    QString paired = QString(119, u'y') + QString::fromUcs4(U"\U0001F600") + u"z"_qs;
    ASSERT_EQ(paired.size(), 122);
    // Drops the z, which leaves the pair in units 119 and 120. A plain cut to 120 units would keep
    // its first half, so 119 letters are expected.
    paired.truncate(121);
    const QList<TContactEntry> entries =
        TMM_GetContactList::decodeReply(contactReply({{1, 0, full}, {2, 0, paired}, {3, 0, u"ab\0cd"_qs}}));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].nickName, QString(120, u'x'));
    EXPECT_EQ(entries[1].nickName, QString(119, u'y')); // never half a pair
    EXPECT_EQ(entries[2].nickName, u"ab"_qs);
}
