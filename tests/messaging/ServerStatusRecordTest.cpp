#include "messaging/ServerStatusRecord.h"

#include <gtest/gtest.h>

TEST(ServerStatusRecordTest, ShortReplyKeepsTheRestOfTheRequest)
{
    TServerStatus request;
    request.noticeNumber = 77;
    const QByteArray sent = request.encode();
    TServerStatus reply;
    reply.notice = u"hello"_qs;
    const QByteArray replyBytes = reply.encode().left(308);
    const TServerStatus merged = TServerStatus::fromReply(sent, replyBytes);
    EXPECT_EQ(merged.notice, u"hello"_qs);
    EXPECT_EQ(merged.noticeNumber, 77);
    // A longer reply counts only up to the record's size.
    reply.noticeNumber = 3;
    EXPECT_EQ(TServerStatus::fromReply(sent, reply.encode() + QByteArray(100, 'x')).noticeNumber, 3);
}
