#include "OwnMoviesGrid.h"
#include "CatalogueFixture.h"
#include "CatalogueSeeds.h"
#include "FilmGrid.h"
#include "FilmOperations.h"
#include "OwnMoviesColumns.h"
#include "ReplaceableTexts.h"
#include "SettingKeys.h"
#include "TMessagesDispatcher.h"

#include <QCursor>
#include <QTest>

using namespace OwnColumn;

class OwnMoviesGridTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
        grid = new FilmGrid;
        own = std::make_unique<OwnMoviesGrid>(*grid, dispatcher);
        grid->resize(1400, 500);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid));
        own->PrepereNextGridExecute();
        own->RefreshGrid(0, true, true);
    }
    void TearDown() override
    {
        own.reset();
        delete grid;
        CatalogueFixture::TearDown();
    }

    int rowOf(int id) const
    {
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->cellInt(NxNumberBaseId, row) == id)
                return row;
        }
        return -1;
    }
    QVariantList stored(int id)
    {
        return rows(u"select p.FILM_TYPE, p.QUALITY_RATING, p.DEVICE_COUNT, p.ACCESS_RIGHTS, p.MARKER, "
                    u"f.FILM_SEE, "
                    "f.FILM_RATING, f.NAME_U, p.SEND_STATUS, f.SEND_STATUS from FILM_PROPERTIES p join "
                    "ALL_FILMS f "
                    "on f.ID=p.ALL_FILMS_ID where p.PROPERTIES_ID=:id"_qs,
                    {id})
            .value(0);
    }
    void typeIntoInputRow(const QString& text)
    {
        QWidget* input = grid->inputRowArea();
        QTest::mouseClick(input, Qt::LeftButton, {},
                          QPoint(grid->columnLeft(NxTextFilmName) + 20, input->height() / 2));
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : input;
        // Any script: each character goes as a key event carrying its text.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
        QTest::keyClick(target, Qt::Key_Return);
    }
    // A point inside the rating cell of a row, `x` pixels from the column's left edge.
    QPoint ratingPoint(int row, int x) const
    {
        for (int y = 0; y < grid->cellArea()->height(); ++y) {
            const QPoint p(grid->columnLeft(NxRateFilm) - grid->horizontalScroll() + x, y);
            if (grid->cellAt(p).row == row && grid->cellAt(p).column == NxRateFilm)
                return p;
        }
        ADD_FAILURE() << "no rating cell for row " << row;
        return {};
    }
    void clickRating(int row, int x)
    {
        const QPoint p = ratingPoint(row, x);
        QWidget* area = grid->cellArea();
        QCursor::setPos(area->mapToGlobal(p));
        QTest::mousePress(area, Qt::LeftButton, {}, p);
        QTest::mouseRelease(area, Qt::LeftButton, {}, p);
    }

    TMessagesDispatcher dispatcher;
    FilmGrid* grid = nullptr;
    std::unique_ptr<OwnMoviesGrid> own;
};

TEST_F(OwnMoviesGridTest, EmptyTitleAddsNothing)
{
    typeIntoInputRow(QString());
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 0);
    EXPECT_EQ(dispatcher.pending(4), 0);
}

TEST_F(OwnMoviesGridTest, ATitleAloneStoresTheDefaultsAndShowsOneRow)
{
    typeIntoInputRow(u"  Брат 2 "_qs);
    EXPECT_EQ(dispatcher.pending(4), 1);
    const auto row =
        rows(u"select f.NAME_U, p.FILM_TYPE, p.QUALITY_RATING, p.ACCESS_RIGHTS, p.MARKER, f.FILM_SEE, "
             "p.DEVICE_COUNT, f.FILM_RATING, p.FOLDER_BASE_ID, p.ADD_DATE from FILM_PROPERTIES p join "
             "ALL_FILMS f on f.ID=p.ALL_FILMS_ID"_qs);
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0].mid(0, 8), (QVariantList{u"  Брат 2 "_qs, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(row[0][8].isNull());
    EXPECT_LE(row[0][9].toDateTime().secsTo(QDateTime::currentDateTime()), 60);
    // The row the input appended waits for Timer1, which leaves exactly the stored film.
    QTest::qWait(250);
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->cellText(NxTextFilmName, 0), u"  Брат 2 "_qs);
    EXPECT_EQ(grid->displayText(NxComboBoxDeviceType, 0), u"DVD"_qs);
    EXPECT_EQ(grid->displayText(NxComboBoxFilmQuality, 0), u"DVD качество"_qs);
    EXPECT_NE(grid->cellInt(NxNumberBaseId, 0), 0);
}

TEST_F(OwnMoviesGridTest, InputRowFilesIntoTheSelectedFolder)
{
    const int folder = InsertFolder(u"Shelf"_qs, 0, 0);
    own->setFolderFilter([folder] { return folder; });
    typeIntoInputRow(u"Filed"_qs);
    EXPECT_EQ(scalar(u"select FOLDER_BASE_ID from FILM_PROPERTIES"_qs).toInt(), folder);
    QTest::qWait(250);
    EXPECT_EQ(grid->rowCount(), 1);
}

TEST_F(OwnMoviesGridTest, ChangingTheMediumRewritesTheRowAndMarksBothUnsent)
{
    const int id = addFilm(u"Edited"_qs);
    execSql(u"update FILM_PROPERTIES set SEND_STATUS=1, DEVICE_COUNT=4, MARKER=2"_qs);
    execSql(u"update ALL_FILMS set SEND_STATUS=1, FILM_RATING=6"_qs);
    own->RefreshGrid(0, true, true);
    const int row = rowOf(id);
    ASSERT_GE(row, 0);
    grid->setCell(NxComboBoxDeviceType, row, 3);
    EXPECT_EQ(stored(id), (QVariantList{3, 0, 4, 0, 2, 0, 6, u"Edited"_qs, 0, 0}));
    EXPECT_EQ(dispatcher.pending(4), 1);
    EXPECT_TRUE(presenter.shown().isEmpty());
}

TEST_F(OwnMoviesGridTest, UnknownCodesShowEmptyAndSurviveAnEdit)
{
    const int id = addFilm(u"Odd codes"_qs);
    execSql(u"update FILM_PROPERTIES set FILM_TYPE=9, QUALITY_RATING=-1"_qs);
    own->RefreshGrid(0, true, true);
    const int row = rowOf(id);
    EXPECT_EQ(grid->displayText(NxComboBoxDeviceType, row), QString());
    EXPECT_EQ(grid->displayText(NxComboBoxFilmQuality, row), QString());
    grid->setCell(NxRateFilm, row, 4);
    EXPECT_EQ(stored(id).mid(0, 2), (QVariantList{9, -1}));
    EXPECT_EQ(stored(id)[6].toInt(), 4);
}

TEST_F(OwnMoviesGridTest, LendingToAFriendAStrangerAndTakingBack)
{
    const int id = addFilm(u"Lent"_qs);
    SaveFriend(77, u"Boris"_qs);
    execSql(u"update FRIEND_TABLE set ADDED=2 where FRIEND_ID=77"_qs);
    own->RefreshGrid(0, true, true);
    EXPECT_EQ(grid->column(NxComboBoxFriendName).items, (QStringList{u"Boris"_qs}));
    execSql(u"update FILM_PROPERTIES set SEND_STATUS=1"_qs);
    const QString lending = u"select TAKE_FRIEND_NAME_U, TAKE_FRIEND_ID, TAKE_DATE from FILM_PROPERTIES"_qs;

    int row = rowOf(id);
    grid->setCell(NxComboBoxFriendName, row, u"Boris"_qs);
    auto lent = rows(lending)[0];
    EXPECT_EQ(lent[0].toString(), u"Boris"_qs);
    EXPECT_EQ(lent[1].toInt(), 77);
    EXPECT_EQ(lent[2].toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(fromPlatformDateTime(grid->cellDate(NxDateFriend, row)).date(), QDate::currentDate());
    EXPECT_EQ(stored(id)[8].toInt(), 0); // the row was saved after the lending
    EXPECT_EQ(dispatcher.pending(4), 1);

    grid->setCell(NxComboBoxFriendName, row, u"Neighbour"_qs);
    lent = rows(lending)[0];
    EXPECT_EQ(lent[0].toString(), u"Neighbour"_qs);
    EXPECT_EQ(lent[1].toInt(), 0);
    own->RefreshGrid(0, true, true);
    row = rowOf(id);
    EXPECT_EQ(grid->cellText(NxComboBoxFriendName, row), u"Neighbour"_qs);

    grid->setCell(NxComboBoxFriendName, row, QString());
    lent = rows(lending)[0];
    EXPECT_EQ(lent[0].toString(), QString());
    EXPECT_EQ(lent[1].toInt(), 0);
    EXPECT_EQ(lent[2].toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(grid->displayText(NxDateFriend, row), QString());
}

TEST_F(OwnMoviesGridTest, AFriendNoLongerConfirmedShowsNoBorrower)
{
    const int id = addFilm(u"Lent"_qs);
    SaveFriend(77, u"Boris"_qs);
    execSql(u"update FRIEND_TABLE set ADDED=2 where FRIEND_ID=77"_qs);
    LendFilm(id, u"Boris"_qs);
    own->RefreshGrid(0, true, true);
    EXPECT_EQ(grid->cellText(NxComboBoxFriendName, rowOf(id)), u"Boris"_qs);
    execSql(u"update FRIEND_TABLE set ADDED=1 where FRIEND_ID=77"_qs);
    own->RefreshGrid(0, true, true);
    EXPECT_EQ(grid->cellText(NxComboBoxFriendName, rowOf(id)), QString());
    EXPECT_TRUE(grid->column(NxComboBoxFriendName).items.isEmpty());
    EXPECT_EQ(scalar(u"select TAKE_FRIEND_NAME_U from FILM_PROPERTIES"_qs).toString(), u"Boris"_qs);
}

TEST_F(OwnMoviesGridTest, RefreshMergesKeepsOrderAndFiltersByFolder)
{
    const int folder = InsertFolder(u"A"_qs, 0, 0);
    const int sub = InsertFolder(u"A1"_qs, folder, 0);
    const int a = addFilm(u"a"_qs, folder);
    const int b = addFilm(u"b"_qs, sub);
    const int c = addFilm(u"c"_qs);
    own->RefreshGrid(0, true, true);
    ASSERT_EQ(grid->rowCount(), 3);
    grid->sortByColumn(NxTextFilmName, Qt::DescendingOrder);
    const std::vector<int> order{grid->cellInt(NxNumberBaseId, 0), grid->cellInt(NxNumberBaseId, 1),
                                 grid->cellInt(NxNumberBaseId, 2)};
    EXPECT_EQ(order, (std::vector<int>{c, b, a}));
    grid->setRowVisible(1, false);
    grid->setRowSelected(2, true);

    MarkFilmDeleted(b);
    const int d = addFilm(u"d"_qs);
    own->RefreshGrid(0, true, false);
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->cellInt(NxNumberBaseId, 0), c);
    EXPECT_EQ(grid->cellInt(NxNumberBaseId, 1), a);
    EXPECT_EQ(grid->cellInt(NxNumberBaseId, 2), d);
    EXPECT_TRUE(grid->rowSelected(1));
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(grid->rowVisible(row));

    own->setFolderFilter([folder] { return folder; });
    own->RefreshGrid(0, true, true);
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->cellInt(NxNumberBaseId, 0), a);
}

TEST_F(OwnMoviesGridTest, RatingFollowsTheMouse)
{
    const int id = addFilm(u"Rated"_qs);
    own->RefreshGrid(0, true, true);
    const int row = rowOf(id);

    clickRating(row, 3); // in the first star: press gives 0, the click 1
    EXPECT_EQ(grid->cellInt(NxRateFilm, row), 1);
    EXPECT_EQ(stored(id)[6].toInt(), 1);

    clickRating(row, 165); // in the last 10 pixels of the 170-pixel column
    EXPECT_EQ(grid->cellInt(NxRateFilm, row), 10);
    EXPECT_EQ(stored(id)[6].toInt(), 10);

    // Press on the fifth star and drag to the column's left edge.
    QWidget* area = grid->cellArea();
    const QPoint fifth = ratingPoint(row, 4 * 16 + 8);
    const QPoint edge = ratingPoint(row, 0);
    QTest::mousePress(area, Qt::LeftButton, {}, fifth);
    EXPECT_EQ(grid->cellInt(NxRateFilm, row), 4);
    QMouseEvent move(QEvent::MouseMove, edge, area->mapToGlobal(edge), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(area, &move);
    EXPECT_EQ(grid->cellInt(NxRateFilm, row), 0);
    QCursor::setPos(area->mapToGlobal(edge));
    QTest::mouseRelease(area, Qt::LeftButton, {}, edge);
    EXPECT_EQ(grid->cellInt(NxRateFilm, row), 0);
    EXPECT_EQ(stored(id)[6].toInt(), 0);
}

class DeletionTest : public OwnMoviesGridTest {
protected:
    void SetUp() override
    {
        OwnMoviesGridTest::SetUp();
        for (const QString& name : {u"one"_qs, u"two"_qs, u"three"_qs, u"four"_qs})
            ids << addFilm(name);
        own->RefreshGrid(0, true, true);
        execSql(u"update FILM_PROPERTIES set SEND_STATUS=1"_qs);
        for (int id : ids.mid(0, 3))
            grid->setRowSelected(rowOf(id), true);
    }
    int deleted()
    {
        return scalar(u"select count(*) from FILM_PROPERTIES where STATUS=1 and SEND_STATUS=0"_qs).toInt();
    }
    void pressDelete()
    {
        grid->cellArea()->setFocus();
        QTest::keyClick(grid->cellArea(), Qt::Key_Delete);
    }
    QList<int> ids;
};

TEST_F(DeletionTest, AskedAndAnsweredYes)
{
    presenter.answerNext(mrYes, false);
    pressDelete();
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text, u"Delete selected item(s)?"_qs);
    EXPECT_EQ(presenter.shown()[0].checkText, u"Don't show me again"_qs);
    EXPECT_EQ(presenter.shown()[0].buttons, mbYes | mbNo);
    EXPECT_EQ(deleted(), 3);
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->cellInt(NxNumberBaseId, 0), ids[3]);
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFilm));
    own->RefreshGrid(0, true, true);
    EXPECT_EQ(grid->rowCount(), 1);
}

TEST_F(DeletionTest, NoWithTheBoxTickedWritesNothing)
{
    presenter.answerNext(mrNo, true);
    pressDelete();
    EXPECT_EQ(deleted(), 0);
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFilm));
}

TEST_F(DeletionTest, YesWithTheBoxTickedStopsAsking)
{
    presenter.answerNext(mrYes, true);
    pressDelete();
    EXPECT_EQ(deleted(), 3);
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFilm));
    presenter.clear();
    grid->setRowSelected(0, true);
    own->DeleteSelectedItems();
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(deleted(), 4);
    EXPECT_EQ(grid->rowCount(), 0);
}

TEST_F(DeletionTest, TheDeleteColumnDeletesTheSelection)
{
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFilm, 1, rtDWord);
    const int row = rowOf(ids[0]);
    QPoint p;
    for (int y = 0; y < grid->cellArea()->height() && p.isNull(); ++y) {
        const QPoint q(grid->columnLeft(NxImageDelete) - grid->horizontalScroll() + 5, y);
        if (grid->cellAt(q).row == row && grid->cellAt(q).column == NxImageDelete)
            p = q;
    }
    ASSERT_FALSE(p.isNull());
    // Clicking selects the clicked row alone, then deletes it.
    QTest::mouseClick(grid->cellArea(), Qt::LeftButton, {}, p);
    EXPECT_EQ(deleted(), 1);
    EXPECT_EQ(rowOf(ids[0]), -1);
    EXPECT_EQ(grid->rowCount(), 3);
}
