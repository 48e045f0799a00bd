#include "store/UploadOperations.h"
#include "tests/support/CatalogueFixture.h"

#include <algorithm>

namespace {

QList<int32_t> copyIds(const UnsentOwnCopies& read)
{
    QList<int32_t> ids;
    for (const TFilmProperties& copy : read.copies)
        ids << copy.propertiesId;
    return ids;
}

QList<int32_t> titleIds(const UnsentOwnCopies& read)
{
    QList<int32_t> ids;
    for (const TFilm& title : read.titles)
        ids << title.id;
    return ids;
}

} // namespace

class UploadOperationsTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
    }
    int32_t addTitle(const QString& name)
    {
        execSql(u"insert into ALL_FILMS (ID, NAME_U) values (gen_id(ID_GEN, 1), ?)"_qs, {name});
        return scalar(u"select max(ID) from ALL_FILMS"_qs).toInt();
    }
    // Copies of `title` (0: none) owned by `owner`; returns the last PROPERTIES_ID.
    int32_t addCopy(int32_t title, int32_t owner = 0, int sent = 0)
    {
        execSql(u"insert into FILM_PROPERTIES (ALL_FILMS_ID, FRIEND_ID_LNK, SEND_STATUS) values (?, ?, ?)"_qs,
                {title == 0 ? QVariant() : QVariant(title), owner, sent});
        return scalar(u"select max(PROPERTIES_ID) from FILM_PROPERTIES"_qs).toInt();
    }
};

TEST_F(UploadOperationsTest, OneReadCutIntoPartsFindsWhatReadsOneAfterAnotherFind)
{
    // Own copies with titles of their own, a title with two copies that end up in two parts,
    // a friend's copy, a copy already sent, and copies without a title: between copies, at a
    // part's edge and after the last one.
    execSql(u"insert into FRIEND_TABLE (FRIEND_ID, NICNAME_U) values (9, 'f')"_qs);
    const int32_t shared = addTitle(u"Shared"_qs);
    for (int i = 0; i < 14; ++i) {
        if (i == 2 || i == 5 || i == 6)
            addCopy(0);
        else if (i == 3 || i == 4)
            addCopy(shared);
        else if (i == 8)
            addCopy(addTitle(u"Theirs"_qs), 9);
        else if (i == 9)
            addCopy(addTitle(u"Sent"_qs), 0, 1);
        else
            addCopy(addTitle(u"Film %1"_qs.arg(i)));
    }
    addCopy(0);
    // One title written again after the others: it carries a version of its own.
    execSql(u"update ALL_FILMS set FILM_RATING=3 where NAME_U='Film 7'"_qs);

    constexpr int kSize = 3;
    const int32_t firstCopy = scalar(u"select min(PROPERTIES_ID) from FILM_PROPERTIES"_qs).toInt();
    for (const int32_t after : {0, firstCopy + 1, firstCopy + 3}) {
        for (const int count : {1, 2, 3, 5}) {
            SCOPED_TRACE(QString(u"after %1, %2 parts"_qs.arg(after).arg(count)).toStdString());
            QList<UnsentOwnCopies> expected;
            for (int32_t from = after; expected.size() < count;) {
                UnsentOwnCopies read = ReadUnsentOwnCopies(kSize, from);
                // A read that finds nothing at all after a full one is not a part.
                if (!expected.isEmpty() && read.copies.isEmpty() && read.untitled.isEmpty())
                    break;
                from = read.lastId;
                const bool full = read.copies.size() == kSize;
                expected << std::move(read);
                if (!full)
                    break;
            }
            const QList<UnsentOwnCopies> parts =
                SplitUnsentOwnCopies(ReadUnsentOwnCopies(kSize * count, after), kSize, after);
            ASSERT_EQ(parts.size(), expected.size());
            for (qsizetype i = 0; i < parts.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(copyIds(parts[i]), copyIds(expected[i]));
                EXPECT_EQ(titleIds(parts[i]), titleIds(expected[i]));
                EXPECT_EQ(parts[i].untitled, expected[i].untitled);
                EXPECT_EQ(parts[i].lastId, expected[i].lastId);
                EXPECT_EQ(parts[i].copyVersions, expected[i].copyVersions);
                EXPECT_EQ(parts[i].titleVersions, expected[i].titleVersions);
                EXPECT_EQ(parts[i].catalogueFile, expected[i].catalogueFile);
            }
        }
    }
}

TEST_F(UploadOperationsTest, AReadThatFoundNothingHoldsUntilTheNextWrite)
{
    const int32_t title = addTitle(u"Solaris"_qs);
    const int32_t copy = addCopy(title, 0, 1);
    execSql(u"update ALL_FILMS set SEND_STATUS=1"_qs);
    ASSERT_TRUE(ReadUnsentOwnCopies(10).copies.isEmpty());

    // Unsent behind the write serial: a read that ran would find the copy.
    execUnseen(u"update FILM_PROPERTIES set SEND_STATUS=0"_qs);
    EXPECT_TRUE(ReadUnsentOwnCopies(10).copies.isEmpty());
    EXPECT_TRUE(ReadUnsentOwnCopies(10, 0).copies.isEmpty());

    // Any write lets the next read run.
    execSql(u"update FRIEND_TABLE set NICNAME_U='me' where FRIEND_ID=0"_qs);
    EXPECT_EQ(copyIds(ReadUnsentOwnCopies(10)), QList<int32_t>{copy});
    // A read that found copies holds nothing back.
    execUnseen(u"update FILM_PROPERTIES set SEND_STATUS=1"_qs);
    EXPECT_TRUE(ReadUnsentOwnCopies(10).copies.isEmpty());
}
