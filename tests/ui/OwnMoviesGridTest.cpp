#include "ui/OwnMoviesGrid.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueSeeds.h"
#include "store/FilmList.h"
#include "store/FilmOperations.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/WaitFor.h"
#include "ui/FilmGrid.h"
#include "ui/FilmGridView.h"
#include "ui/FilmListBinding.h"
#include "ui/OwnMoviesColumns.h"

#include <QClipboard>
#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace OwnColumn;

class OwnMoviesGridTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // Has to come before the grid is filled, because the RefreshGrid call below reads from
        // this catalogue.
        newCatalogue();
        grid = new FilmGrid;
        own = std::make_unique<OwnMoviesGrid>(*grid, dispatcher);
        grid->resize(1400, 500);
        grid->show();
        // Mouse positions are worked out from the real layout, so the window must be laid out and
        // on screen first. A failure here ends SetUp and GoogleTest skips the test body, though
        // TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid));
        own->PrepereNextGridExecute();
        own->RefreshGrid(0, true, true);
    }
    void TearDown() override
    {
        // The OwnMoviesGrid was built on *grid, so it goes while the widget still exists. The
        // widget has no parent and is deleted by hand.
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
        QTest::mouseClick(input, Qt::LeftButton, {}, inputCell(NxTextFilmName));
        KeyboardInput::type(text);
        KeyboardInput::sendKey(Qt::Key_Return);
    }
    void typeIntoInputRowWithoutEnter(const QString& text)
    {
        QTest::mouseClick(grid->inputRowArea(), Qt::LeftButton, {}, inputCell(NxTextFilmName));
        KeyboardInput::type(text);
    }
    void typeIntoInputRowWithCount(const QString& title, const QString& count)
    {
        typeIntoInputRowWithoutEnter(title);
        QTest::mouseClick(grid->inputRowArea(), Qt::LeftButton, {}, inputCell(NxNumberFilmsCount));
        KeyboardInput::sendKey(Qt::Key_A, Qt::ControlModifier);
        KeyboardInput::type(count);
        KeyboardInput::sendKey(Qt::Key_Return);
    }
    QPoint inputCell(int column) const
    {
        return {grid->columnLeft(column) - grid->horizontalScroll() + 6, grid->inputRowArea()->height() / 2};
    }
    QTableView* view() const { return qobject_cast<QTableView*>(grid->cellArea()->parentWidget()); }
    QPoint filmCell(int column, int row) const
    {
        return view()->visualRect(view()->model()->index(row, column)).center();
    }
    // The in-place editor that has the focus, if any.
    QWidget* cellEditor() const
    {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus != grid->cellArea() && grid->cellArea()->isAncestorOf(focus) ? focus : nullptr;
    }
    // As a platform delivers a double click: press and release, then the double click.
    void doubleClickFilm(int column, int row)
    {
        QTest::mouseClick(grid->cellArea(), Qt::LeftButton, {}, filmCell(column, row));
        QTest::mouseDClick(grid->cellArea(), Qt::LeftButton, {}, filmCell(column, row));
    }
    // Enter in an in-place editor; the view commits it once the key has been handled.
    void commitInPlace()
    {
        KeyboardInput::sendKey(Qt::Key_Return);
        EXPECT_SOON(cellEditor() == nullptr);
    }
    QStringList storedTitles()
    {
        QStringList titles;
        for (const QVariantList& row :
             rows(u"select f.NAME_U from FILM_PROPERTIES p join ALL_FILMS f on "
                  "f.ID=p.ALL_FILMS_ID where p.STATUS=0 order by p.PROPERTIES_ID"_qs))
            titles << row[0].toString();
        return titles;
    }
    // Returns once the grid's delayed edit, started by a click before now, has opened its
    // editor or been dropped.
    void letTheDoubleClickTimePass() const
    {
        const auto* rows = qobject_cast<const FilmGridView*>(view());
        ASSERT_NE(rows, nullptr);
        ASSERT_SOON(!rows->editPending());
    }

    // A point inside the rating cell of a row, `x` pixels from the column's left edge.
    QPoint ratingPoint(int row, int x) const
    {
        // Walks down the column one pixel at a time and asks the grid what lies there, so the
        // result is the topmost point of the row and no row height is assumed. If the row is out
        // of view the test is marked as failed and (0, 0) is returned.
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
        // Puts the real cursor on the same point as the events, so that code asking QCursor and
        // code reading the event see one position.
        QCursor::setPos(area->mapToGlobal(p));
        QTest::mousePress(area, Qt::LeftButton, {}, p);
        QTest::mouseRelease(area, Qt::LeftButton, {}, p);
    }

    // pending(4) is how the tests see whether a save was announced: it stays 0 when nothing was
    // stored and is 1 after the first save.
    TMessagesDispatcher dispatcher;
    FilmGrid* grid = nullptr;
    std::unique_ptr<OwnMoviesGrid> own;
};

TEST_F(OwnMoviesGridTest, EmptyTitleAddsNothing)
{
    // Return is still pressed on the empty editor, so this covers a submitted empty title and not
    // just an untouched input row.
    typeIntoInputRow(QString());
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 0);
    EXPECT_EQ(dispatcher.pending(4), 0);
}

TEST_F(OwnMoviesGridTest, ATitleAloneStoresTheDefaultsAndShowsOneRow)
{
    // The spaces around the title are deliberate: the checks below expect them unchanged, both in
    // the database and in the grid.
    typeIntoInputRow(u"  Брат 2 "_qs);
    EXPECT_EQ(dispatcher.pending(4), 1);
    const auto row =
        rows(u"select f.NAME_U, p.FILM_TYPE, p.QUALITY_RATING, p.ACCESS_RIGHTS, p.MARKER, f.FILM_SEE, "
             "p.DEVICE_COUNT, f.FILM_RATING, p.FOLDER_BASE_ID, p.ADD_DATE from FILM_PROPERTIES p join "
             "ALL_FILMS f on f.ID=p.ALL_FILMS_ID"_qs);
    ASSERT_EQ(row.size(), 1);
    // After the title come type, quality, access rights, marker and FILM_SEE, all 0, then a count
    // of 1 and a rating of 0. The count is the one default here that is not zero.
    EXPECT_EQ(row[0].mid(0, 8), (QVariantList{u"  Брат 2 "_qs, 0, 0, 0, 0, 0, 1, 0}));
    // No folder filter is set in this test, so the film belongs to no folder and the column stays
    // null.
    EXPECT_TRUE(row[0][8].isNull());
    EXPECT_LE(row[0][9].toDateTime().secsTo(QDateTime::currentDateTime()), 60);
    // The row the input appended waits for Timer1, which leaves exactly the stored film.
    ASSERT_SOON(grid->rowCount() == 1);
    EXPECT_EQ(grid->cellText(NxTextFilmName, 0), u"  Брат 2 "_qs);
    EXPECT_EQ(grid->displayText(NxComboBoxDeviceType, 0), u"DVD"_qs);
    EXPECT_EQ(grid->displayText(NxComboBoxFilmQuality, 0), u"DVD качество"_qs);
    // A key other than 0 shows that the row left over is the one read from the catalogue.
    EXPECT_NE(grid->cellInt(NxNumberBaseId, 0), 0);
}

TEST_F(OwnMoviesGridTest, InputRowFilesIntoTheSelectedFolder)
{
    const int folder = InsertFolder(u"Shelf"_qs, 0, 0);
    // The grid calls the filter later, when a film is added or the list is read, so the lambda
    // holds the folder id by value.
    own->setFolderFilter([folder] { return folder; });
    typeIntoInputRow(u"Filed"_qs);
    EXPECT_EQ(scalar(u"select FOLDER_BASE_ID from FILM_PROPERTIES"_qs).toInt(), folder);
    EXPECT_SOON(grid->rowCount() == 1);
}

// The insert only raises its failure: the input row tells it in one box and goes on.
TEST_F(OwnMoviesGridTest, AnInputRowEntryTheCatalogueRefusesIsToldOnce)
{
    own->setFolderFilter([] { return 99; }); // no such folder: the copy is refused
    typeIntoInputRow(u"Orphan"_qs);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Error);
    EXPECT_TRUE(presenter.shown()[0].text.startsWith(formatTxt(TextId::ErrAddFilm, u"2"_qs) + u' '))
        << presenter.shown()[0].text.toStdString();
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 0);
    EXPECT_EQ(dispatcher.pending(4), 1);
    ASSERT_SOON(grid->rowCount() == 0);
    EXPECT_EQ(presenter.shown().size(), 1);
}

TEST_F(OwnMoviesGridTest, ChangingTheMediumRewritesTheRowAndMarksBothUnsent)
{
    const int id = addFilm(u"Edited"_qs);
    // Gives the neighbouring fields values unlike the defaults and marks both rows as sent. A save
    // that reset a field or forgot a SEND_STATUS then shows up in the comparison below.
    execSql(u"update FILM_PROPERTIES set SEND_STATUS=1, DEVICE_COUNT=4, MARKER=2"_qs);
    execSql(u"update ALL_FILMS set SEND_STATUS=1, FILM_RATING=6"_qs);
    // The SQL above went past the grid, so its row still has to be loaded with the new values
    // before it is edited.
    own->RefreshGrid(0, true, true);
    const int row = rowOf(id);
    ASSERT_GE(row, 0);
    grid->setCell(NxComboBoxDeviceType, row, 3);
    // Only the type has changed, to 3. Count 4, marker 2 and rating 6 are as seeded, and both
    // SEND_STATUS values have gone from 1 to 0.
    EXPECT_EQ(stored(id), (QVariantList{3, 0, 4, 0, 2, 0, 6, u"Edited"_qs, 0, 0}));
    EXPECT_EQ(dispatcher.pending(4), 1);
    EXPECT_TRUE(presenter.shown().isEmpty());
}

// A save the catalogue refuses leaves the row as stored, so the next edit of it can succeed.
TEST_F(OwnMoviesGridTest, ARefusedSavePutsTheStoredValueBack)
{
    const int id = addFilm(u"Refused"_qs);
    execSql(u"update FILM_PROPERTIES set DEVICE_COUNT=4"_qs);
    own->RefreshGrid(0, true, true);
    const int row = rowOf(id);
    ASSERT_GE(row, 0);
    execSql(u"create exception COUNT_REFUSED 'count refused'"_qs);
    // The trigger refuses the value 7 alone, so a later edit of the same row to 5 can go through
    // while the trigger is still in place.
    execSql(u"create trigger REFUSE_COUNT for FILM_PROPERTIES before update as begin "
            "if (new.DEVICE_COUNT = 7) then exception COUNT_REFUSED; end"_qs);

    grid->setCell(NxNumberFilmsCount, row, 7);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_TRUE(presenter.shown()[0].text.contains(u"count refused"_qs))
        << presenter.shown()[0].text.toStdString();
    // The cell was set to 7 and must be back at 4. If it kept the refused value, the next save of
    // this row would send 7 again and fail too.
    EXPECT_EQ(grid->cellInt(NxNumberFilmsCount, row), 4);
    EXPECT_EQ(stored(id)[2].toInt(), 4);

    grid->setCell(NxNumberFilmsCount, row, 5);
    EXPECT_EQ(stored(id)[2].toInt(), 5);
    // Still the one message from the refused save, so the second edit raised no error.
    EXPECT_EQ(presenter.shown().size(), 1);
}

TEST_F(OwnMoviesGridTest, UnknownCodesShowEmptyAndSurviveAnEdit)
{
    const int id = addFilm(u"Odd codes"_qs);
    // Neither 9 nor -1 has an entry in the lists. The cells show nothing, but the codes must stay
    // in the row: an edit of the rating saves them back as 9 and -1 and does not turn them into 0.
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
    // Only a friend with ADDED=2 is offered as a borrower; the next test sets ADDED=1 and the name
    // leaves the list.
    execSql(u"update FRIEND_TABLE set ADDED=2 where FRIEND_ID=77"_qs);
    own->RefreshGrid(0, true, true);
    EXPECT_EQ(grid->column(NxComboBoxFriendName).items, (QStringList{u"Boris"_qs}));
    // Set after the refresh, so the 0 found further down can only come from the save that follows
    // the lending.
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

    // A name that matches no friend is stored as typed with TAKE_FRIEND_ID 0, where Boris was
    // stored with 77.
    grid->setCell(NxComboBoxFriendName, row, u"Neighbour"_qs);
    lent = rows(lending)[0];
    EXPECT_EQ(lent[0].toString(), u"Neighbour"_qs);
    EXPECT_EQ(lent[1].toInt(), 0);
    // Reads the list again, so that the name checked next comes from the catalogue and is not just
    // what setCell left in the cell.
    own->RefreshGrid(0, true, true);
    row = rowOf(id);
    EXPECT_EQ(grid->cellText(NxComboBoxFriendName, row), u"Neighbour"_qs);

    grid->setCell(NxComboBoxFriendName, row, QString());
    lent = rows(lending)[0];
    EXPECT_EQ(lent[0].toString(), QString());
    EXPECT_EQ(lent[1].toInt(), 0);
    // Midnight on 30 December 1899 is day zero of the platform's date type, so a returned film
    // holds a zero date instead of null. The grid shows that date as an empty cell.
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
    // Takes the confirmation back while the film is still lent. The borrower then vanishes from
    // the cell, although a name that was never a friend's, like the neighbour above, is shown.
    execSql(u"update FRIEND_TABLE set ADDED=1 where FRIEND_ID=77"_qs);
    own->RefreshGrid(0, true, true);
    EXPECT_EQ(grid->cellText(NxComboBoxFriendName, rowOf(id)), QString());
    EXPECT_TRUE(grid->column(NxComboBoxFriendName).items.isEmpty());
    // Only the display changes. The loan stays in the database, so a refresh must not write the
    // empty name back.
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
    // The grid keeps its sort: a title that sorts last descending comes last.
    const int d = addFilm(u"0"_qs);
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

    // At 16 pixels a star, ten stars end at 160, so 165 lies past the last star and still has to
    // give 10.
    clickRating(row, 165); // in the last 10 pixels of the 170-pixel column
    EXPECT_EQ(grid->cellInt(NxRateFilm, row), 10);
    EXPECT_EQ(stored(id)[6].toInt(), 10);

    // Press on the fifth star and drag to the column's left edge.
    QWidget* area = grid->cellArea();
    // 4 * 16 + 8 = 72 is the middle of the fifth star. The press counts the whole stars to the
    // left, 72 / 16 = 4, so the rating is 4 and not 5 while the button is down.
    const QPoint fifth = ratingPoint(row, 4 * 16 + 8);
    const QPoint edge = ratingPoint(row, 0);
    QTest::mousePress(area, Qt::LeftButton, {}, fifth);
    EXPECT_EQ(grid->cellInt(NxRateFilm, row), 4);
    // Built by hand so that it carries the left button as held down, which is what makes the move
    // a drag.
    QMouseEvent move(QEvent::MouseMove, edge, area->mapToGlobal(edge), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(area, &move);
    EXPECT_EQ(grid->cellInt(NxRateFilm, row), 0);
    QCursor::setPos(area->mapToGlobal(edge));
    QTest::mouseRelease(area, Qt::LeftButton, {}, edge);
    // Releasing at the very edge keeps 0, whereas the click 3 pixels further in gave 1. This is
    // how a rating can be taken away again.
    EXPECT_EQ(grid->cellInt(NxRateFilm, row), 0);
    EXPECT_EQ(stored(id)[6].toInt(), 0);
}

// Starts from four films, of which the first three are selected. The fourth is there to show that
// a deletion stops at the selection.
class DeletionTest : public OwnMoviesGridTest {
protected:
    void SetUp() override
    {
        OwnMoviesGridTest::SetUp();
        for (const QString& name : {u"one"_qs, u"two"_qs, u"three"_qs, u"four"_qs})
            ids << addFilm(name);
        own->RefreshGrid(0, true, true);
        // Marks the films as sent, so that deleted() sees a deletion only if it also set
        // SEND_STATUS back to 0.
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
        // The key goes to the widget that has the focus, and Delete removes films only when that
        // is the cell area.
        grid->cellArea()->setFocus();
        KeyboardInput::sendKey(Qt::Key_Delete);
    }
    QList<int> ids;
};

TEST_F(DeletionTest, AskedAndAnsweredYes)
{
    // The answer has to be queued before the key is sent, because the question is asked and
    // answered while the key is being handled.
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
    // Reads the catalogue again, so a film removed from the grid but not from the database would
    // come back here.
    own->RefreshGrid(0, true, true);
    EXPECT_EQ(grid->rowCount(), 1);
}

TEST_F(DeletionTest, NoWithTheBoxTickedWritesNothing)
{
    // The tick counts only together with Yes. If No were remembered too, the next Delete would
    // remove films without asking.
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
    // Row 0 now holds the fourth film, the one left from the first deletion. With the setting
    // stored it goes without a question, which brings the total to 4.
    grid->setRowSelected(0, true);
    own->DeleteSelectedItems();
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(deleted(), 4);
    EXPECT_EQ(grid->rowCount(), 0);
}

TEST_F(DeletionTest, TheDeleteColumnDeletesTheSelection)
{
    // Stores the setting in advance, so the click deletes at once and no answer has to be queued.
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFilm, 1, rtDWord);
    const int row = rowOf(ids[0]);
    QPoint p;
    // Searches downwards for the first point in the delete column that belongs to this row. The
    // loop stops when p is set, because isNull() is true only for (0, 0).
    for (int y = 0; y < grid->cellArea()->height() && p.isNull(); ++y) {
        const QPoint q(grid->columnLeft(NxImageDelete) - grid->horizontalScroll() + 5, y);
        if (grid->cellAt(q).row == row && grid->cellAt(q).column == NxImageDelete)
            p = q;
    }
    ASSERT_FALSE(p.isNull());
    // Clicking selects the clicked row alone, then deletes it.
    QTest::mouseClick(grid->cellArea(), Qt::LeftButton, {}, p);
    // One film and not three: the click replaced the selection made in SetUp before it deleted.
    EXPECT_EQ(deleted(), 1);
    EXPECT_EQ(rowOf(ids[0]), -1);
    EXPECT_EQ(grid->rowCount(), 3);
}

TEST_F(OwnMoviesGridTest, AClickOnASelectedTitleEditsItAfterTheDoubleClickTime)
{
    addFilm(u"Film"_qs);
    own->RefreshGrid(0, true, true);
    QWidget* area = grid->cellArea();
    QTest::mouseClick(area, Qt::LeftButton, {}, filmCell(NxTextFilmName, 0)); // selects
    QTest::mouseClick(area, Qt::LeftButton, {}, filmCell(NxTextFilmName, 0)); // on the selection
    // The second click must not open the editor at once, as it could still turn out to be the
    // first half of a double click.
    EXPECT_EQ(cellEditor(), nullptr);
    ASSERT_SOON(cellEditor() != nullptr);
    // The title is selected whole; Delete empties the editor, and the empty title is refused.
    auto* edit = qobject_cast<QLineEdit*>(cellEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->selectedText(), u"Film"_qs);
    KeyboardInput::sendKey(Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QString());
    commitInPlace();
    EXPECT_EQ(storedTitles(), QStringList{u"Film"_qs});
    EXPECT_EQ(grid->cellText(NxTextFilmName, 0), u"Film"_qs);
    // The view's model is checked as well as the grid's own cell, since the old title has to be
    // back in both.
    EXPECT_EQ(view()->model()->index(0, NxTextFilmName).data().toString(), u"Film"_qs);
    EXPECT_EQ(dispatcher.pending(4), 0);

    // A title put in its place is saved.
    QTest::mouseClick(area, Qt::LeftButton, {}, filmCell(NxTextFilmName, 0));
    // The row is still selected from before, so this single click is enough to start the delayed
    // edit.
    ASSERT_SOON(cellEditor() != nullptr);
    KeyboardInput::type(u"Heat"_qs);
    commitInPlace();
    EXPECT_EQ(storedTitles(), QStringList{u"Heat"_qs});
}

TEST_F(OwnMoviesGridTest, AQuickClickFromAFilmRowIntoTheInputRowAddsAFilm)
{
    addFilm(u"Film"_qs);
    own->RefreshGrid(0, true, true);
    QWidget* area = grid->cellArea();
    QTest::mouseClick(area, Qt::LeftButton, {}, filmCell(NxTextFilmName, 0));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // On the selected row's title, then at once into the input row's; the typing starts
        // after the double-click time.
        QTest::mouseClick(area, Qt::LeftButton, {}, filmCell(NxTextFilmName, 0));
        // This click has to cancel the edit that the click on the film row has just scheduled.
        // Otherwise the editor would open in the film row during the wait and take the typing.
        QTest::mouseClick(grid->inputRowArea(), Qt::LeftButton, {}, inputCell(NxTextFilmName));
        letTheDoubleClickTimePass();
        EXPECT_EQ(cellEditor(), nullptr);
        KeyboardInput::type(u"Added %1"_qs.arg(round));
        KeyboardInput::sendKey(Qt::Key_Return);
        // Round 0 ends with 2 rows, the seeded film and the first added one, and each round adds
        // one more.
        EXPECT_SOON(grid->rowCount() == round + 2);
        EXPECT_EQ(storedTitles().first(), u"Film"_qs);
        EXPECT_EQ(storedTitles().size(), round + 2);
        EXPECT_EQ(storedTitles().last(), u"Added %1"_qs.arg(round));
        // The film row is selected again for the next round.
        QTest::mouseClick(area, Qt::LeftButton, {}, filmCell(NxTextFilmName, 0));
    }
}

TEST_F(OwnMoviesGridTest, AnInPlaceEditRightAfterAnInputRowEntryKeepsItsTyping)
{
    const int id = addFilm(u"Film"_qs);
    own->RefreshGrid(0, true, true);
    typeIntoInputRow(u"New"_qs);
    // Timer1 has not removed the input row's placeholder yet.
    ASSERT_EQ(grid->rowCount(), 3);
    doubleClickFilm(NxTextFilmName, rowOf(id));
    ASSERT_NE(cellEditor(), nullptr);
    KeyboardInput::type(u"Ab"_qs);
    // The placeholder is removed while the editor is open. The letter typed afterwards must land
    // in the same editor, so that "Ab" and "c" end up as "Abc" in the film that was being edited.
    EXPECT_SOON(grid->rowCount() == 2);
    ASSERT_NE(cellEditor(), nullptr);
    KeyboardInput::type(u"c"_qs);
    commitInPlace();
    EXPECT_EQ(stored(id)[7].toString(), u"Abc"_qs);
    EXPECT_EQ(storedTitles(), (QStringList{u"Abc"_qs, u"New"_qs}));
}

TEST_F(OwnMoviesGridTest, DeleteActsOnTheSelectionOnlyWhileTheGridHasTheFocus)
{
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFilm, 1, rtDWord);
    addFilm(u"one"_qs);
    addFilm(u"two"_qs);
    own->RefreshGrid(0, true, true);
    grid->setRowSelected(0, true);
    grid->setRowSelected(1, true);
    const QStringList both{u"one"_qs, u"two"_qs};

    struct Case {
        const char* where;
        std::function<void()> focus;
    };
    // Each entry puts the focus somewhere other than the cell area. Delete must then act on the
    // text there, or do nothing, and leave both selected films alone.
    const Case cases[] = {
        {"the input row's title editor",
         [&] {
             QTest::mouseClick(grid->inputRowArea(), Qt::LeftButton, {}, inputCell(NxTextFilmName));
             KeyboardInput::type(u"x"_qs);
         }},
        {"the input row without an editor",
         [&] {
             QTest::mouseClick(grid->inputRowArea(), Qt::LeftButton, {}, inputCell(NxTextFilmName));
             KeyboardInput::sendKey(Qt::Key_Escape);
         }},
        {"the input row's count editor",
         [&] { QTest::mouseClick(grid->inputRowArea(), Qt::LeftButton, {}, inputCell(NxNumberFilmsCount)); }},
        {"an in-place title editor",
         [&] {
             doubleClickFilm(NxTextFilmName, 1);
             ASSERT_NE(cellEditor(), nullptr);
             // End drops the selection of the whole title and leaves the cursor behind the last
             // letter, so Delete finds nothing to remove and the title stays as it is.
             KeyboardInput::sendKey(Qt::Key_End);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        c.focus();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        KeyboardInput::sendKey(Qt::Key_Delete);
        EXPECT_EQ(storedTitles(), both);
        EXPECT_EQ(grid->rowCount(), 2);
        // Closes an open editor without saving. The selection is then made again, because the
        // clicks above may have changed it.
        KeyboardInput::sendKey(Qt::Key_Escape);
        grid->setRowSelected(0, true);
        grid->setRowSelected(1, true);
    }
    // The counter-check: with the focus on the cell area the same key removes both films, so the
    // cases above did not pass merely because Delete had no effect.
    grid->cellArea()->setFocus();
    KeyboardInput::sendKey(Qt::Key_Delete);
    EXPECT_TRUE(storedTitles().isEmpty());
    EXPECT_EQ(grid->rowCount(), 0);
}

TEST_F(OwnMoviesGridTest, CountsAreClampedIntoOneToAThousandAndShownWhole)
{
    const int id = addFilm(u"Film"_qs);
    own->RefreshGrid(0, true, true);
    struct Case {
        QString typed;
        int stored;
    };
    // Values outside the range go to the nearer limit, so 0 becomes 1 and 1234 becomes 1000. The
    // twenty-digit number does not fit in 64 bits and must still end at 1000, not be refused or
    // wrap around.
    const Case cases[] = {{u"1234"_qs, 1000},
                          {u"5000"_qs, 1000},
                          {u"0"_qs, 1},
                          {u"999"_qs, 999},
                          {u"99999999999999999999"_qs, 1000},
                          {u"17"_qs, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        doubleClickFilm(NxNumberFilmsCount, 0);
        ASSERT_NE(cellEditor(), nullptr);
        KeyboardInput::sendKey(Qt::Key_A, Qt::ControlModifier);
        KeyboardInput::type(c.typed);
        commitInPlace();
        EXPECT_EQ(stored(id)[2].toInt(), c.stored);
        // Compares the text the view is given, so the four digits of 1000 must appear in full.
        EXPECT_EQ(view()->model()->index(0, NxNumberFilmsCount).data().toString(), QString::number(c.stored));
    }

    // The input row has an editor of its own, so the upper limit is checked there too.
    typeIntoInputRowWithCount(u"New"_qs, u"1234"_qs);
    EXPECT_EQ(scalar(u"select p.DEVICE_COUNT from FILM_PROPERTIES p join ALL_FILMS f on f.ID=p.ALL_FILMS_ID "
                     "where f.NAME_U='New'"_qs)
                  .toInt(),
              1000);

    // Every column holds its header and its widest value; the design widths are minimums.
    const QFontMetrics cells = view()->fontMetrics();
    const QFontMetrics headers = view()->horizontalHeader()->fontMetrics();
    for (int column = 0; column < grid->columnCount(); ++column) {
        SCOPED_TRACE(grid->column(column).name.toStdString());
        EXPECT_GE(grid->columnWidth(column), grid->columnMinimumWidth(column));
        // Only a header that shows text beside its image needs room for the text; other columns
        // are held to their minimum and their items.
        if (grid->column(column).headerDisplay == GridDisplay::TextAndImage) {
            EXPECT_GT(grid->columnWidth(column), headers.horizontalAdvance(grid->column(column).header));
        }
        for (const QString& item : grid->column(column).items)
            EXPECT_GT(grid->columnWidth(column), cells.horizontalAdvance(item));
    }
    EXPECT_GE(grid->columnWidth(NxTextFilmName), 159);
    EXPECT_GE(grid->columnWidth(NxRateFilm), 170);
    EXPECT_GT(grid->columnWidth(NxNumberFilmsCount), cells.horizontalAdvance(u"1000"_qs));
    EXPECT_GT(grid->columnWidth(NxDateAdded), cells.horizontalAdvance(grid->displayText(NxDateAdded, 0)));
    EXPECT_GT(grid->columnWidth(NxComboBoxFilmQuality),
              cells.horizontalAdvance(u"Съемка ручной камерой"_qs) + 16);
}

TEST_F(OwnMoviesGridTest, TitlesStopAtThreeHundredCharactersAndAFailedSaveKeepsTheStoredOne)
{
    const int id = addFilm(u"Film"_qs);
    own->RefreshGrid(0, true, true);
    // 400 characters, 100 more than a title may have. The letter is Cyrillic, so the limit has to
    // count characters and not encoded bytes.
    const QString tooLong = QString(400, u'я');
    QGuiApplication::clipboard()->setText(tooLong);

    // Pasted into the input row's editor.
    QTest::mouseClick(grid->inputRowArea(), Qt::LeftButton, {}, inputCell(NxTextFilmName));
    KeyboardInput::sendKey(Qt::Key_V, Qt::ControlModifier);
    KeyboardInput::sendKey(Qt::Key_Return);
    // The paste is cut to the first 300 characters and saved without an error.
    EXPECT_EQ(storedTitles(), (QStringList{u"Film"_qs, QString(300, u'я')}));
    EXPECT_SOON(grid->rowCount() == 2);

    // Pasted in place.
    doubleClickFilm(NxTextFilmName, 0);
    ASSERT_NE(cellEditor(), nullptr);
    KeyboardInput::sendKey(Qt::Key_V, Qt::ControlModifier);
    commitInPlace();
    EXPECT_EQ(storedTitles().first(), QString(300, u'я'));
    EXPECT_TRUE(presenter.shown().isEmpty());

    // Set by the program: refused, named in the error, and the row keeps the stored title,
    // so the next edit of the row saves.
    own->RefreshGrid(0, true, true);
    const int row = rowOf(id);
    // setCell goes past the editor and its limit, so 5 + 400 = 405 characters reach the save.
    // There the title is refused as a whole and not shortened.
    grid->setCell(NxTextFilmName, row, u"Long "_qs + tooLong);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_TRUE(presenter.shown()[0].text.contains(u"Long яяя"_qs))
        << presenter.shown()[0].text.toStdString();
    EXPECT_TRUE(presenter.shown()[0].text.contains(u"300"_qs));
    // The title restored is the one of 300 letters from the paste in place, not the original
    // "Film", because that was the last one stored.
    EXPECT_EQ(grid->cellText(NxTextFilmName, row), QString(300, u'я'));
    grid->setCell(NxNumberFilmsCount, row, 3);
    EXPECT_EQ(stored(id)[2].toInt(), 3);
    EXPECT_EQ(stored(id)[7].toString(), QString(300, u'я'));
    EXPECT_EQ(presenter.shown().size(), 1);
}

TEST_F(OwnMoviesGridTest, TheTitleColumnShowsItsDesignSortWithoutReorderingRows)
{
    for (const QString& name : {u"b"_qs, u"a"_qs, u"c"_qs})
        addFilm(name);
    own->RefreshGrid(0, true, true);
    QHeaderView* header = view()->horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), NxTextFilmName);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    const auto titles = [&] {
        QStringList result;
        for (int row = 0; row < grid->rowCount(); ++row)
            result << grid->cellText(NxTextFilmName, row);
        return result;
    };
    // The header already points downwards on the title column, yet the rows stand in the order
    // they were added. The arrow alone must not be taken as proof that the rows are sorted.
    EXPECT_EQ(titles(), (QStringList{u"b"_qs, u"a"_qs, u"c"_qs}));
    const QPoint onTitle(header->sectionViewportPosition(NxTextFilmName) + 10, header->height() / 4);
    // The header starts out as descending, so the first click turns it to ascending and sorts for
    // the first time. The second click turns it back and gives c, b, a.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onTitle);
    EXPECT_EQ(titles(), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onTitle);
    EXPECT_EQ(titles(), (QStringList{u"c"_qs, u"b"_qs, u"a"_qs}));
}

TEST_F(OwnMoviesGridTest, StandardEditingKeysWorkInTheTitleEditors)
{
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString typed; // typed after the key
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QString stored; // from "Film"
    };
    // The steps start from "Film" with the whole text selected. Typing therefore replaces it,
    // while End first drops the selection: End and "s" give "Films", and Ctrl+Z takes that back to
    // "Film".
    const Case cases[] = {
        {"Ctrl+A then typing replaces", {{Qt::Key_A, Qt::ControlModifier, u"Heat"_qs}}, u"Heat"_qs},
        {"Ctrl+C, End, Ctrl+V doubles",
         {{Qt::Key_A, Qt::ControlModifier, {}},
          {Qt::Key_C, Qt::ControlModifier, {}},
          {Qt::Key_End, {}, {}},
          {Qt::Key_V, Qt::ControlModifier, {}}},
         u"FilmFilm"_qs},
        {"Ctrl+X then Ctrl+V puts it back",
         {{Qt::Key_X, Qt::ControlModifier, {}}, {Qt::Key_V, Qt::ControlModifier, {}}},
         u"Film"_qs},
        {"Ctrl+Z undoes the typing",
         {{Qt::Key_End, {}, u"s"_qs}, {Qt::Key_Z, Qt::ControlModifier, {}}},
         u"Film"_qs},
        {"Backspace at the end", {{Qt::Key_End, {}, {}}, {Qt::Key_Backspace, {}, {}}}, u"Fil"_qs},
        {"Delete at the start", {{Qt::Key_Home, {}, {}}, {Qt::Key_Delete, {}, {}}}, u"ilm"_qs},
        {"Shift+Home selects to the start",
         {{Qt::Key_End, {}, {}}, {Qt::Key_Home, Qt::ShiftModifier, u"W"_qs}},
         u"W"_qs},
        {"a capital and Cyrillic", {{Qt::Key_End, {}, u" Ж2"_qs}}, u"Film Ж2"_qs},
    };
    for (const bool inputRow : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inputRow ? " in the input row" : " in place"));
            // Empties the tables between cases, beginning with the rows that refer to ALL_FILMS,
            // so that each case sees one film and exact title lists can be compared.
            execSql(u"delete from FILM_PROPERTIES"_qs);
            execSql(u"delete from ALL_FILMS"_qs);
            const int id = addFilm(u"Film"_qs);
            own->RefreshGrid(0, true, true);
            if (inputRow) {
                // A new entry has no text, so "Film" is typed and selected to match the state in
                // which an in-place editor opens. The same steps and results then serve both
                // editors.
                typeIntoInputRowWithoutEnter(u"Film"_qs);
                KeyboardInput::sendKey(Qt::Key_A, Qt::ControlModifier);
            } else {
                doubleClickFilm(NxTextFilmName, 0);
            }
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            for (const Step& step : c.steps) {
                KeyboardInput::sendKey(step.key, step.modifiers);
                KeyboardInput::type(step.typed);
            }
            if (inputRow)
                KeyboardInput::sendKey(Qt::Key_Return);
            else
                commitInPlace();
            if (inputRow) {
                // The input row adds a film, so the seeded "Film" stays first and the edited text
                // follows as a second title. In place, the seeded film itself is changed.
                EXPECT_EQ(storedTitles(), (QStringList{u"Film"_qs, c.stored}));
                EXPECT_SOON(grid->rowCount() == 2);
            } else {
                EXPECT_EQ(stored(id)[7].toString(), c.stored);
            }
        }
    }
}

// The binding with another grid's columns: read-only, a friend's films, fewer columns.
TEST_F(OwnMoviesGridTest, TheFilmListBindingServesAGridWithItsOwnColumns)
{
    SaveFriend(77, u"Boris"_qs);
    const int mine = addFilm(u"Mine"_qs);
    const int a = addFilm(u"Friend's A"_qs);
    const int b = addFilm(u"Friend's B"_qs);
    // Hands the two other films to friend 77 and gives them the borrower 'X', which a later check
    // expects not to appear in the grid.
    execSql(
        u"update FILM_PROPERTIES set FRIEND_ID_LNK=77, TAKE_FRIEND_NAME_U='X' where PROPERTIES_ID<>:id"_qs,
        {mine});

    FilmGrid friends;
    // Columns are numbered in the order they are added, from 0, so the title is column 1 and the
    // friend's name column 3 in the checks below.
    const auto column = [&](const char* name, GridColumnKind kind) {
        GridColumn c;
        c.name = QLatin1String(name);
        c.kind = kind;
        friends.addColumn(c);
    };
    column("NxIncrement2", GridColumnKind::Increment);
    column("NxTextFilmName2", GridColumnKind::Text);
    column("NxNumberFilmsCount2", GridColumnKind::Number);
    column("NxComboBoxFriendName2", GridColumnKind::ComboBox);
    column("NxNumberBaseId2", GridColumnKind::Number);
    column("NxCheckPriznak2", GridColumnKind::CheckBox);
    // Ties the list's fields to columns by name. A field left unset, like the borrower, has no
    // column even though this grid has one for a friend's name.
    FilmListColumns names;
    names.key = u"NxNumberBaseId2"_qs;
    names.keepMark = u"NxCheckPriznak2"_qs;
    names.name = u"NxTextFilmName2"_qs;
    names.mediaCount = u"NxNumberFilmsCount2"_qs;
    names.accessRights = u"NxComboBoxAccess_Rights2"_qs; // no such column: not shown
    FilmListBinding binding(friends, names);
    EXPECT_EQ(binding.column(FilmListBinding::Field::Name), 1);
    EXPECT_EQ(binding.column(FilmListBinding::Field::AccessRights), -1);
    EXPECT_EQ(binding.column(FilmListBinding::Field::Borrower), -1);

    // Watches from before the first merge. Filling the grid must not emit cellChanged, or a
    // listener that saves edits would write the loaded values straight back.
    QSignalSpy changes(&friends, &FilmGrid::cellChanged);
    binding.merge(readFilmList(77), true, true);
    ASSERT_EQ(friends.rowCount(), 2);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(binding.rowOf(mine), -1);
    EXPECT_EQ(friends.cellText(1, binding.rowOf(a)), u"Friend's A"_qs);
    // The film does have the borrower 'X', but no field is tied to column 3, so the binding leaves
    // that cell alone.
    EXPECT_EQ(friends.cellText(3, binding.rowOf(a)), QString()); // left empty
    friends.setRowSelected(binding.rowOf(b), true);

    MarkFilmDeleted(a);
    const int c = addFilm(u"Friend's C"_qs);
    execSql(u"update FILM_PROPERTIES set FRIEND_ID_LNK=77 where PROPERTIES_ID=:id"_qs, {c});
    // Merging with false as the last argument drops the deleted film, keeps b with its selection
    // and adds the new film after it, as RefreshGrid does in the test of the main grid.
    binding.merge(readFilmList(77), true, false);
    ASSERT_EQ(friends.rowCount(), 2);
    EXPECT_EQ(binding.key(0), b);
    EXPECT_EQ(binding.key(1), c);
    EXPECT_TRUE(friends.rowSelected(0));
}

TEST_F(OwnMoviesGridTest, TheUsersSortSurvivesMergesFolderClicksAndTheInputRow)
{
    for (const QString& name : {u"b"_qs, u"d"_qs, u"a"_qs})
        addFilm(name);
    own->RefreshGrid(0, true, true);
    QHeaderView* header = view()->horizontalHeader();
    const QPoint onTitle(header->sectionViewportPosition(NxTextFilmName) + 10, header->height() / 4);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onTitle);
    const auto titles = [&] {
        QStringList result;
        for (int row = 0; row < grid->rowCount(); ++row)
            result << grid->cellText(NxTextFilmName, row);
        return result;
    };
    ASSERT_EQ(titles(), (QStringList{u"a"_qs, u"b"_qs, u"d"_qs}));

    addFilm(u"c"_qs);
    own->RefreshGrid(0, true, false); // films dropped onto a folder
    EXPECT_EQ(titles(), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}));
    own->RefreshGrid(0, true, true); // a folder click
    EXPECT_EQ(titles(), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}));

    typeIntoInputRow(u"bb"_qs);
    ASSERT_SOON(grid->rowCount() == 5 && rowOf(0) < 0);
    EXPECT_EQ(titles(), (QStringList{u"a"_qs, u"b"_qs, u"bb"_qs, u"c"_qs, u"d"_qs}));
    EXPECT_NE(grid->cellInt(NxNumberBaseId, 2), 0);
    EXPECT_EQ(header->sortIndicatorSection(), NxTextFilmName);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}
