#include "store/FilmList.h"
#include "store/CatalogueSeeds.h"
#include "store/FilmOperations.h"
#include "tests/support/CatalogueFixture.h"

#include <algorithm>

class FilmListTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
    }
};

TEST_F(FilmListTest, ReadsEveryShownValueOfPresentOwnCopies)
{
    const int folder = InsertFolder(u"Shelf"_qs, 0, 0);
    TFilm film;
    film.name = u"Сталкер 🎬"_qs;
    film.seen = 1;
    film.rating = 8;
    TFilmProperties props;
    props.filmType = 3;
    props.quality = 2;
    props.mediaCount = 2;
    props.accessRights = 1;
    props.marker = 2;
    props.folderId = folder;
    // The leap day and the half second are deliberate: the exact comparison below fails if the
    // conversion or the storage drops either.
    const QDateTime added(QDate(2024, 2, 29), QTime(13, 14, 15, 500));
    props.dateAdded = toPlatformDateTime(added);
    InsertFilm(film, props);
    SaveFriend(31, u"Oleg"_qs);
    // Without ADDED=2 lending by this name would store borrower id 0 instead of 31.
    execSql(u"update FRIEND_TABLE set ADDED=2 where FRIEND_ID=31"_qs);
    LendFilm(2, u"Oleg"_qs);

    const QList<FilmListRow> rows = readFilmList(0);
    ASSERT_EQ(rows.size(), 1);
    const FilmListRow& r = rows[0];
    EXPECT_EQ(r.propertiesId, 2);
    EXPECT_EQ(r.titleId, 2);
    EXPECT_EQ(r.owner, 0);
    EXPECT_EQ(r.name, film.name);
    EXPECT_EQ(r.filmType, 3);
    EXPECT_EQ(r.quality, 2);
    EXPECT_EQ(r.mediaCount, 2);
    EXPECT_EQ(r.rating, 8);
    EXPECT_EQ(r.accessRights, 1);
    EXPECT_EQ(r.marker, 2);
    EXPECT_EQ(r.seen, 1);
    EXPECT_EQ(fromPlatformDateTime(r.dateAdded), added);
    EXPECT_EQ(r.borrowerId, 31);
    EXPECT_EQ(r.borrowerName, u"Oleg"_qs);
    // LendFilm takes the time itself, so the test can only bound it from below; a minute is ample
    // slack.
    EXPECT_GT(r.dateLent, toPlatformDateTime(QDateTime::currentDateTime().addSecs(-60)));
    EXPECT_EQ(r.folderId, folder);

    LendFilm(2, QString()); // taken back: the date is the value 0
    EXPECT_EQ(readFilmList(0)[0].dateLent, 0.0);
    EXPECT_EQ(readFilmList(0)[0].borrowerName, QString());
}

TEST_F(FilmListTest, EmptyColumnsReadAsZero)
{
    // Plain SQL puts real NULLs into the columns, and FRIEND_ID_LNK is 0 so that the row belongs
    // to the owner asked for below.
    execSql(u"insert into ALL_FILMS (ID, NAME_U) values (50, null)"_qs);
    execSql(
        u"insert into FILM_PROPERTIES (ALL_FILMS_ID, FRIEND_ID_LNK, DEVICE_COUNT, ADD_DATE) values (50, 0, null, null)"_qs);
    const QList<FilmListRow> rows = readFilmList(0);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, QString());
    EXPECT_EQ(rows[0].mediaCount, 0);
    EXPECT_EQ(rows[0].dateAdded, 0.0);
    EXPECT_EQ(rows[0].dateLent, 0.0);
    EXPECT_EQ(rows[0].folderId, 0);
    EXPECT_EQ(rows[0].borrowerId, 0);
}

TEST_F(FilmListTest, OwnerFolderAndDeletionFilter)
{
    const int a = InsertFolder(u"A"_qs, 0, 0);
    const int b = InsertFolder(u"B"_qs, a, 0);
    auto add = [](const QString& name, int folder) {
        TFilm f;
        f.name = name;
        TFilmProperties p;
        p.folderId = folder;
        InsertFilm(f, p);
    };
    // The copies get ids 2 to 6 in the order they are added, so 5 is "deleted" and 6 is
    // "friend's". A new film must go after these or the two ids below must change.
    add(u"loose"_qs, 0);
    add(u"in A"_qs, a);
    add(u"in B"_qs, b);
    add(u"deleted"_qs, a);
    MarkFilmDeleted(5);
    SaveFriend(9, u"friend"_qs);
    add(u"friend's"_qs, 0);
    // InsertFilm files a copy under owner 0, so handing it to friend 9 takes an update.
    execSql(u"update FILM_PROPERTIES set FRIEND_ID_LNK=9 where PROPERTIES_ID=6"_qs);

    auto names = [](const QList<FilmListRow>& rows) {
        QStringList out;
        for (const FilmListRow& r : rows)
            out << r.name;
        // Sorted, so that this test checks which rows are listed and not their order.
        out.sort();
        return out;
    };
    // Without a folder argument the copies of all folders are listed, nested ones included; the
    // deleted copy and the friend's stay out.
    EXPECT_EQ(names(readFilmList(0)), (QStringList{u"in A"_qs, u"in B"_qs, u"loose"_qs}));
    EXPECT_EQ(names(readFilmList(0, a)), (QStringList{u"in A"_qs})); // not the sub-folder's
    EXPECT_EQ(names(readFilmList(9)), (QStringList{u"friend's"_qs}));
}

namespace {

// Every field of a row, dates to the last bit, so that two reads can be compared row by row.
QString describe(const FilmListRow& r)
{
    // Each arg fills the lowest marker left, so the calls must follow the order of the markers. 17
    // significant digits tell any two doubles apart, and the brackets show where a text with
    // spaces at its ends begins and stops.
    return QStringLiteral("%1 %2 %3 [%4] %5 %6 %7 %8 %9 %10 %11 %12 %13 [%14] %15 %16")
        .arg(r.propertiesId)
        .arg(r.titleId)
        .arg(r.owner)
        .arg(r.name)
        .arg(r.filmType)
        .arg(r.quality)
        .arg(r.mediaCount)
        .arg(r.rating)
        .arg(r.accessRights)
        .arg(r.marker)
        .arg(r.seen)
        .arg(r.dateAdded, 0, 'g', 17)
        .arg(r.borrowerId)
        .arg(r.borrowerName)
        .arg(r.dateLent, 0, 'g', 17)
        .arg(r.folderId);
}

// Keeps the order of the rows, so comparing two of these lists also compares their order.
QStringList describe(const QList<FilmListRow>& rows)
{
    QStringList out;
    for (const FilmListRow& r : rows)
        out << describe(r);
    return out;
}

} // namespace

// The engine's fetch and the SQL driver's read give the same rows in the same order, for every
// kind of value: texts in several scripts, NULLs, dates before and after the epoch, lending.
TEST_F(FilmListTest, EngineAndDriverReadTheSameRows)
{
    const int shelf = InsertFolder(u"Shelf"_qs, 0, 0);
    SaveFriend(31, u"Oleg"_qs);
    execSql(u"update FRIEND_TABLE set ADDED=2 where FRIEND_ID=31"_qs);
    const QStringList names{u"Stalker"_qs, u"Сталкер 🎬"_qs, u"  spaced  "_qs, u"東京物語"_qs,
                            QString(290, u'x')};
    for (int i = 0; i < 40; ++i) {
        TFilm film;
        film.name = names[i % names.size()] + QString::number(i);
        film.seen = static_cast<int16_t>(i % 2);
        film.rating = static_cast<int16_t>(i % 11);
        TFilmProperties props;
        props.filmType = static_cast<int16_t>(i % 4);
        props.quality = static_cast<int16_t>(i % 5);
        props.mediaCount = static_cast<int16_t>(1 + i % 7);
        props.accessRights = static_cast<int16_t>(i % 3);
        props.marker = static_cast<int16_t>(i % 3);
        props.folderId = i % 3 == 0 ? shelf : 0;
        // Years run from 1890 to 2007 in steps of three, so the films with i from 0 to 3 lie
        // before the date value 0, 30 December 1899. Days stop at 28 to be valid in every month.
        props.dateAdded = toPlatformDateTime(QDateTime(QDate(1890 + 3 * i, 1 + i % 12, 1 + i % 28),
                                                       QTime(i % 24, i, (7 * i) % 60, (37 * i) % 1000)));
        InsertFilm(film, props);
    }
    // Copies 3 and 4 are not among those given to friend 9 below, so both lendings show in owner
    // 0's list.
    LendFilm(3, u"Oleg"_qs);
    LendFilm(4, u"Nobody we know"_qs);
    execSql(u"insert into ALL_FILMS (ID, NAME_U) values (500, null)"_qs);
    execSql(
        u"insert into FILM_PROPERTIES (ALL_FILMS_ID, FRIEND_ID_LNK, DEVICE_COUNT, ADD_DATE) values (500, 0, null, null)"_qs);
    SaveFriend(9, u"friend"_qs);
    execSql(u"update FILM_PROPERTIES set FRIEND_ID_LNK=9 where PROPERTIES_ID in (5, 6, 7)"_qs);

    // Owner 0 has 40 films and the NULL row, less the three given away: 38. The shelf took i = 0,
    // 3, ... 39, which is 14, less copy 5 (i = 3): 13. Owner 77 has nothing.
    const struct {
        int owner;
        int folder;
        qsizetype count;
    } cases[] = {{0, 0, 38}, {0, shelf, 13}, {9, 0, 3}, {77, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "owner " << c.owner << ", folder " << c.folder);
        const QStringList engine = describe(readFilmList(c.owner, c.folder, FilmListReader::Engine));
        const QStringList driver = describe(readFilmList(c.owner, c.folder, FilmListReader::Query));
        // The count keeps two equally short or empty lists from passing as a match.
        EXPECT_EQ(engine.size(), c.count);
        EXPECT_EQ(engine, driver);
        EXPECT_EQ(describe(readFilmList(c.owner, c.folder)), engine);
    }
}

// Reading some copies by their keys gives exactly the rows of those keys that the whole read
// gives, with the same values, whatever the owner, folder or deletion filters leave out, and
// however many keys there are.
TEST_F(FilmListTest, CopiesReadByKeyAreTheWholeReadsRowsOfThoseKeys)
{
    const int shelf = InsertFolder(u"Shelf"_qs, 0, 0);
    for (int i = 0; i < 450; ++i) {
        TFilm film;
        film.name = u"Film "_qs + QString::number(i);
        film.rating = static_cast<int16_t>(i % 11);
        TFilmProperties props;
        props.mediaCount = static_cast<int16_t>(1 + i % 7);
        props.folderId = i % 2 == 0 ? shelf : 0;
        InsertFilm(film, props);
    }
    LendFilm(4, u"Somebody"_qs);
    MarkFilmDeleted(6);
    SaveFriend(9, u"friend"_qs);
    execSql(u"update FILM_PROPERTIES set FRIEND_ID_LNK=9 where PROPERTIES_ID=8"_qs);

    std::vector<int32_t> keys;
    for (int32_t key = 1; key <= 460; key += 1 + key % 3)
        keys.push_back(key);
    for (const int32_t folder : {0, shelf}) {
        QStringList expected;
        for (const FilmListRow& row : readFilmList(0, folder)) {
            if (std::find(keys.begin(), keys.end(), row.propertiesId) != keys.end())
                expected << describe(row);
        }
        ASSERT_GT(expected.size(), 100) << folder;
        QStringList read = describe(readFilmListCopies(0, folder, keys));
        expected.sort();
        read.sort();
        EXPECT_EQ(read, expected) << folder;
    }
    EXPECT_TRUE(readFilmListCopies(0, 0, {}).isEmpty());
}
