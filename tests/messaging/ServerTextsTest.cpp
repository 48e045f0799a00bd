#include "ContactReplyBytes.h"
#include "messaging/ContactListRecords.h"
#include "messaging/FriendFilmsRecords.h"
#include "messaging/RegistrationRecords.h"
#include "messaging/ServerStatusRecord.h"

#include <gtest/gtest.h>

namespace {

// Every bidirectional control, each inside a text that must come out as "Hello" around the
// Hebrew word it would turn around.
const char16_t kBidiControls[] = {0x200E, 0x200F, 0x061C, 0x202A, 0x202B, 0x202C,
                                  0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};

QString hostile(char16_t control)
{
    return QString(QChar(control)) + u"Hello \u05E9\u05DC\u05D5\u05DD"_qs + QChar(control) + u"!"_qs;
}

const QString kShown = u"Hello \u05E9\u05DC\u05D5\u05DD!"_qs;

} // namespace

// A reply's texts reach the program without the controls, whichever reply carries them.
TEST(ServerTextsTest, EveryDecodedReplyTextLosesItsBidiControls)
{
    for (const char16_t control : kBidiControls) {
        SCOPED_TRACE(QString::number(control, 16).toStdString());
        const QString text = hostile(control);

        TServerStatus sent;
        sent.notice = text;
        sent.noticeNumber = 9;
        const TServerStatus status = TServerStatus::fromReply(TServerStatus{}.encode(), sent.encode());
        EXPECT_EQ(status.notice, kShown);
        EXPECT_EQ(status.noticeNumber, 9);

        const RegistrationReply refused = RegistrationReply::decode(
            RegistrationReply::kRefusedResult, RegistrationReply::refused(text).encode());
        EXPECT_EQ(refused.outcome, RegistrationReply::Refused);
        EXPECT_EQ(refused.reason, kShown);

        const QList<TContactEntry> entries = TMM_GetContactList::decodeReply(contactReply({{77, 3, text}}));
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].nickName, kShown);
        EXPECT_EQ(entries[0].code, 77);

        FriendFilmsPart part;
        TFilm title;
        title.id = 5;
        title.name = text;
        title.review = text;
        part.titles.append(title);
        const FriendFilmsPart got = decodeFriendFilmsReply(encodeFriendFilmsReply(part));
        ASSERT_EQ(got.titles.size(), 1);
        EXPECT_EQ(got.titles[0].name, kShown);
        EXPECT_EQ(got.titles[0].review, kShown);
    }
}
