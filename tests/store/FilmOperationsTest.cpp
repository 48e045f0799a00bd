#include "store/FilmOperations.h"
#include "core/CatalogueError.h"
#include "core/HandlerGuard.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueSeeds.h"
#include "tests/support/CatalogueFixture.h"

class FilmOperationsTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
    }

    // Sets the name alone and leaves the other fields at their defaults, so a test spells out just
    // the fields it is about.
    static TFilm film(const QString& name)
    {
        TFilm f;
        f.name = name;
        return f;
    }
    // The table name is joined into the statement because SQL takes parameters for values, not for
    // table names.
    int count(const QString& table) { return scalar(u"select count(*) from "_qs + table).toInt(); }
};

TEST_F(FilmOperationsTest, InsertStoresEveryFieldAndTheNewCopysState)
{
    TFilm f = film(u"Сталкер"_qs);
    f.seen = 1;
    f.rating = 7;
    f.review = u"Зона"_qs;
    TFilmProperties p;
    p.filmType = 3;
    p.marker = 2;
    p.accessRights = 1;
    p.quality = 4;
    p.mediaCount = 2;
    p.dateAdded = toPlatformDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    InsertFilm(f, p);
    EXPECT_TRUE(presenter.shown().isEmpty());

    const auto title = rows(
        u"select NAME_U, STATUS, FILM_SEE, FILM_RATING, FILM_REVIEW_U, SEND_STATUS, UNICK_GLOBAL_ID, ID_IN_ARCHIV from ALL_FILMS"_qs);
    // An assertion and not an expectation: with no row, indexing title[0] below would run past the
    // end of the list.
    ASSERT_EQ(title.size(), 1);
    EXPECT_EQ(title[0][0].toString(), f.name);
    EXPECT_EQ(title[0][2].toInt(), 1);
    EXPECT_EQ(title[0][3].toInt(), 7);
    EXPECT_EQ(title[0][4].toString(), f.review);
    EXPECT_EQ(title[0][5].toInt(), 0);
    EXPECT_EQ(title[0][6].toInt(), 0);
    // A title that comes from no archive has NULL here, not 0.
    EXPECT_TRUE(title[0][7].isNull());

    const auto copy = rows(
        u"select ALL_FILMS_ID, STATUS, FILM_TYPE, MARKER, ACCESS_RIGHTS, QUALITY_RATING, "
        u"DEVICE_COUNT, "
        "FOLDER_BASE_ID, ADD_DATE, FRIEND_ID_LNK, SEND_STATUS, UNICK_GLOBAL_ID, TAKE_DATE from FILM_PROPERTIES"_qs);
    ASSERT_EQ(copy.size(), 1);
    EXPECT_EQ(copy[0][0].toInt(), 2);
    EXPECT_EQ(copy[0][1].toInt(), 0);
    EXPECT_EQ(copy[0][2].toInt(), 3);
    EXPECT_EQ(copy[0][3].toInt(), 2);
    EXPECT_EQ(copy[0][4].toInt(), 1);
    EXPECT_EQ(copy[0][5].toInt(), 4);
    EXPECT_EQ(copy[0][6].toInt(), 2);
    // In the same way a copy filed in no folder stores NULL as its folder, not 0.
    EXPECT_TRUE(copy[0][7].isNull());
    EXPECT_EQ(copy[0][8].toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(copy[0][9].toInt(), 0);
    EXPECT_EQ(copy[0][10].toInt(), 0);
    EXPECT_EQ(copy[0][11].toInt(), 0);
    EXPECT_TRUE(copy[0][12].isNull());
}

TEST_F(FilmOperationsTest, ATitleWithoutAReviewStoresTheEmptyText)
{
    InsertFilm(film(u"No review"_qs), {});
    // A title with an archive entry is tried beside one without, and neither sets a review.
    TFilm withArchive = film(u"Linked"_qs);
    withArchive.archiveId = 1;
    withArchive.numberInArchive = 42;
    InsertFilm(withArchive, {});
    const auto reviews = rows(u"select FILM_REVIEW_U from ALL_FILMS order by ID"_qs);
    ASSERT_EQ(reviews.size(), 2);
    for (const QVariantList& review : reviews) {
        // Checked apart from the text, since a null QString equals an empty one and the comparison
        // below would let NULL through.
        EXPECT_FALSE(review[0].isNull());
        EXPECT_EQ(review[0].toString(), QString());
    }
}

TEST_F(FilmOperationsTest, InsertFilesTheCopyInItsFolder)
{
    const int folder = InsertFolder(u"Shelf"_qs, 0, 1);
    TFilmProperties p;
    p.folderId = folder;
    InsertFilm(film(u"A"_qs), p);
    EXPECT_EQ(scalar(u"select FOLDER_BASE_ID from FILM_PROPERTIES"_qs).toInt(), folder);
}

// The name does not identify a title: with no archive entry to match, the second insert adds a
// title and a copy of its own.
TEST_F(FilmOperationsTest, SameTitleTwiceWithoutArchiveMakesTwoTitles)
{
    InsertFilm(film(u"Twin"_qs), {});
    InsertFilm(film(u"Twin"_qs), {});
    EXPECT_EQ(count(u"ALL_FILMS"_qs), 2);
    EXPECT_EQ(count(u"FILM_PROPERTIES"_qs), 2);
}

TEST_F(FilmOperationsTest, SameArchiveEntryMakesOneTitleWithTwoCopies)
{
    TFilm first = film(u"Old name"_qs);
    first.archiveId = 1;
    first.numberInArchive = 133093;
    first.rating = 3;
    InsertFilm(first, {});
    // The same archive id and number with everything else changed: the second insert finds the
    // title by that pair and writes its own values over it, so "Old name", rating 3, ends as "New
    // name", rating 9.
    TFilm second = film(u"New name"_qs);
    second.archiveId = 1;
    second.numberInArchive = 133093;
    second.status = 1;
    second.seen = 1;
    second.rating = 9;
    second.review = u"again"_qs;
    InsertFilm(second, {});
    const auto titles = rows(
        u"select NAME_U, STATUS, FILM_SEE, FILM_RATING, FILM_REVIEW_U, ARCHIV_ID, ID_IN_ARCHIV from ALL_FILMS"_qs);
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles[0], (QVariantList{u"New name"_qs, 1, 1, 9, u"again"_qs, 1, 133093}));
    // Both copies must point at the one title that is left.
    EXPECT_EQ(scalar(u"select count(distinct ALL_FILMS_ID) from FILM_PROPERTIES"_qs).toInt(), 1);
    EXPECT_EQ(count(u"FILM_PROPERTIES"_qs), 2);
}

TEST_F(FilmOperationsTest, TextsSurviveWholeWhateverTheScript)
{
    // The last name holds quotes and a word with a colon before it, the form the SQL here uses for
    // parameters such as :v. It must be stored as plain text.
    const QStringList names{u"Ёжик в тумане"_qs, u"千と千尋の神隠し"_qs, u"Emoji 🎬🍿 and 𝄞"_qs,
                            u"quote ' and \" and :colon"_qs};
    for (const QString& name : names)
        InsertFilm(film(name), {});
    EXPECT_TRUE(presenter.shown().isEmpty());
    QStringList stored;
    // Ordered by ID, which is the order of insertion, so the lists can be compared whole.
    for (const auto& row : rows(u"select NAME_U from ALL_FILMS order by ID"_qs))
        stored << row[0].toString();
    EXPECT_EQ(stored, names);

    const int folder = InsertFolder(u"Папка 📁"_qs, 0, 0);
    EXPECT_EQ(scalar(u"select FOLDER_NAME_U from FOLDERS_BASE where FOLDER_ID=:v"_qs, {folder}).toString(),
              u"Папка 📁"_qs);
}

TEST_F(FilmOperationsTest, FailedInsertLeavesNothingAndShowsOneDialog)
{
    guarded([&] { InsertFilm(film(QString(901, u'x')), {}); });
    EXPECT_EQ(count(u"ALL_FILMS"_qs), 0);
    EXPECT_EQ(count(u"FILM_PROPERTIES"_qs), 0);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Error);
    EXPECT_TRUE(presenter.shown()[0].text.startsWith(u"Ошибка добавления фильма \"2\" "_qs));
    // The generator moved on, but the catalogue is usable and consistent afterwards.
    InsertFilm(film(u"Next"_qs), {});
    EXPECT_EQ(count(u"ALL_FILMS"_qs), 1);
    EXPECT_EQ(count(u"FILM_PROPERTIES"_qs), 1);
}

TEST_F(FilmOperationsTest, FailedCopyInsertRollsTheTitleBack)
{
    TFilmProperties p;
    p.folderId = 99; // no such folder: the foreign key refuses the copy
    guarded([&] { InsertFilm(film(u"Orphan"_qs), p); });
    EXPECT_EQ(count(u"ALL_FILMS"_qs), 0);
    ASSERT_EQ(presenter.shown().size(), 1);
}

TEST_F(FilmOperationsTest, UpdateRewritesCopyAndTitleAndMarksBothUnsent)
{
    const int folder = InsertFolder(u"Shelf"_qs, 0, 0);
    TFilmProperties p;
    p.folderId = folder;
    TFilm f = film(u"Before"_qs);
    f.review = u"kept"_qs;
    InsertFilm(f, p);
    // Both marks are set to 1 by hand because an insert leaves them at 0; otherwise the zeros
    // expected after the update would prove nothing.
    execSql(u"update FILM_PROPERTIES set SEND_STATUS=1"_qs);
    execSql(u"update ALL_FILMS set SEND_STATUS=1"_qs);

    TFilm changed = film(u"After"_qs);
    changed.seen = 1;
    changed.rating = 5;
    // UpdateFilm does not write the review, so the title must still hold "kept" afterwards.
    changed.review = u"ignored"_qs;
    TFilmProperties q;
    // Only the copy's id is given; the title to rewrite is found through the copy.
    q.propertiesId = 2;
    q.filmType = 2;
    q.quality = 1;
    q.mediaCount = 3;
    q.folderId = 0; // keeps the folder
    q.dateAdded = toPlatformDateTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    UpdateFilm(changed, q);
    EXPECT_TRUE(presenter.shown().isEmpty());
    const auto copy = rows(
        u"select FILM_TYPE, QUALITY_RATING, DEVICE_COUNT, FOLDER_BASE_ID, SEND_STATUS, ADD_DATE from FILM_PROPERTIES"_qs);
    // The values stand in the order of the selected columns. The folder is still the shelf
    // although q.folderId is 0, and SEND_STATUS is back from 1 to 0.
    EXPECT_EQ(copy[0], (QVariantList{2, 1, 3, folder, 0, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6))}));
    const auto title =
        rows(u"select NAME_U, FILM_SEE, FILM_RATING, FILM_REVIEW_U, SEND_STATUS from ALL_FILMS"_qs);
    EXPECT_EQ(title[0], (QVariantList{u"After"_qs, 1, 5, u"kept"_qs, 0}));
}

TEST_F(FilmOperationsTest, UpdateOfAMissingCopyShowsBothStepCodes)
{
    TFilmProperties p;
    p.propertiesId = 12345;
    guarded([&] { UpdateFilm(film(u"nobody"_qs), p); });
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text, u"Ошибка обновления фильма \"1\" Ошибка обновления фильма \"2\""_qs);
}

TEST_F(FilmOperationsTest, LendToFriendStrangerAndTakeBack)
{
    InsertFilm(film(u"Lent"_qs), {});
    SaveFriend(77, u"Boris"_qs);
    SaveFriend(78, u"Vera"_qs);
    // Boris becomes a confirmed friend, while Vera stays as SaveFriend stored her; the borrower
    // ids below differ for this reason.
    execSql(u"update FRIEND_TABLE set ADDED=2 where FRIEND_ID=77"_qs);
    // Set to 1 so that the checks can show that lending leaves the mark alone, whereas an update
    // or a deletion sets it back to 0.
    execSql(u"update FILM_PROPERTIES set SEND_STATUS=1"_qs);
    const QString sql =
        u"select TAKE_FRIEND_NAME_U, TAKE_FRIEND_ID, TAKE_DATE, SEND_STATUS from FILM_PROPERTIES"_qs;

    // The lending time is taken inside LendFilm, so it is only bounded from below, with a second
    // of slack for rounding.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    LendFilm(2, u"Boris"_qs);
    auto row = rows(sql)[0];
    EXPECT_EQ(row[0].toString(), u"Boris"_qs);
    EXPECT_EQ(row[1].toInt(), 77);
    EXPECT_GE(row[2].toDateTime(), before);
    EXPECT_EQ(row[3].toInt(), 1);

    LendFilm(2, u"Vera"_qs); // known, but not a confirmed friend
    row = rows(sql)[0];
    EXPECT_EQ(row[0].toString(), u"Vera"_qs);
    // The id must fall from 77 to 0 here, or the copy would carry Vera's name with Boris's id.
    EXPECT_EQ(row[1].toInt(), 0);

    // An empty name takes the copy back. Nothing turns NULL: the name becomes the empty text, the
    // id 0 and the date the value 0, which is midnight on 30 December 1899.
    LendFilm(2, QString());
    row = rows(sql)[0];
    EXPECT_EQ(row[0].toString(), QString());
    EXPECT_FALSE(row[0].isNull());
    EXPECT_EQ(row[1].toInt(), 0);
    EXPECT_EQ(row[2].toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(row[3].toInt(), 1);
}

TEST_F(FilmOperationsTest, MarkDeletedKeepsTheTitleAndQueuesTheCopy)
{
    InsertFilm(film(u"Gone"_qs), {});
    execSql(u"update FILM_PROPERTIES set SEND_STATUS=1"_qs);
    MarkFilmDeleted(2);
    // The row stays in the table with STATUS 1, and the mark set to 1 above returns to 0.
    EXPECT_EQ(rows(u"select STATUS, SEND_STATUS from FILM_PROPERTIES"_qs)[0], (QVariantList{1, 0}));
    EXPECT_EQ(count(u"ALL_FILMS"_qs), 1);
    MarkFilmDeleted(999); // no such row: nothing changes, nothing raised
}

TEST_F(FilmOperationsTest, FailedFolderInsertRaisesAndCommits)
{
    // The failed insert must also end its transaction, or the next operation would start inside
    // one that is still open.
    EXPECT_THROW(InsertFolder(QString(1000, u'f'), 0, 0), CatalogueError);
    EXPECT_FALSE(catalogue().transaction.active());
    // The id is taken from the call and not written as a number, because the failed attempt may
    // have used one up. The single row below shows that the attempt stored nothing.
    const int id = InsertFolder(u"ok"_qs, 0, 0);
    EXPECT_EQ(rows(u"select FOLDER_ID, FOLDER_NAME_U from FOLDERS_BASE"_qs),
              (QList<QVariantList>{{id, u"ok"_qs}}));
}
