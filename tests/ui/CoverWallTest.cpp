#include "ui/CoverWall.h"
#include "exchange/TMessagesDispatcher.h"
#include "images/CoverImage.h"
#include "store/TitleDetails.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/WaitFor.h"
#include "ui/FilmGrid.h"
#include "ui/FilmListBinding.h"
#include "ui/OwnMoviesGrid.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <gmock/gmock.h>

using testing::UnorderedElementsAreArray;

namespace {

CoverImages testCover(QRgb colour)
{
    QImage image(200, 300, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return coverFromData(png);
}

} // namespace

// The wall beside the own movies grid, over the grid's rows, on a catalogue of its own.
class CoverWallTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
        window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        grid = new FilmGrid;
        layout->addWidget(grid);
        own = std::make_unique<OwnMoviesGrid>(*grid, dispatcher);
        own->setFolderFilter([this] { return folder; });
        own->films().setTitleSearch([this] { return search; });
        wall = new CoverWall(own->films());
        layout->addWidget(wall);
        window->resize(1200, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        own->PrepereNextGridExecute();
    }
    void TearDown() override
    {
        window.reset();
        own.reset();
        CatalogueFixture::TearDown();
    }

    int titleOf(int copy)
    {
        return scalar(u"select ALL_FILMS_ID from FILM_PROPERTIES where PROPERTIES_ID=?"_qs, {copy}).toInt();
    }
    void refresh() { own->RefreshGrid(0, true, true); }
    // The titles of the tiles, in the wall's order, as the wall reads them.
    QStringList wallTitles()
    {
        QStringList titles;
        for (int shown = 0; shown < wall->model()->rowCount(); ++shown)
            titles << wall->tileAt(wall->model()->index(shown, wall->modelColumn())).title;
        return titles;
    }
    QStringList gridTitles()
    {
        QStringList titles;
        const int column = own->films().column(FilmListBinding::Field::Name);
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->rowVisible(row))
                titles << grid->cellText(column, row);
        }
        return titles;
    }
    // The tiles the wall's viewport shows now.
    QList<int32_t> titlesInView()
    {
        QList<int32_t> titles;
        for (int shown = 0; shown < wall->model()->rowCount(); ++shown) {
            const QRect rect = wall->visualRect(wall->model()->index(shown, wall->modelColumn()));
            if (rect.intersects(wall->viewport()->rect()))
                titles << titleOf(own->films().key(grid->rowOfShown(shown)));
        }
        return titles;
    }
    // The wall's index of a grid row.
    QModelIndex tileOf(int row)
    {
        for (int shown = 0; shown < wall->model()->rowCount(); ++shown) {
            if (grid->rowOfShown(shown) == row)
                return wall->model()->index(shown, wall->modelColumn());
        }
        return {};
    }
    void addFolder(int id)
    {
        execSql(u"insert into FOLDERS_BASE (FOLDER_ID, FOLDER_NAME_U, FOLDER_PARENT, FOLDER_IMAGE_ID) "
                "values (?, ?, 0, 0)"_qs,
                {id, u"Folder %1"_qs.arg(id)});
    }

    TMessagesDispatcher dispatcher;
    std::unique_ptr<QWidget> window;
    FilmGrid* grid = nullptr;
    std::unique_ptr<OwnMoviesGrid> own;
    CoverWall* wall = nullptr;
    int32_t folder = 0;
    QString search;
};

TEST_F(CoverWallTest, ShowsTheListsRowsThroughASearchAndAFolder)
{
    addFolder(7);
    addFilm(u"Alien"_qs);
    addFilm(u"Aliens"_qs, 7);
    addFilm(u"Brazil"_qs, 7);
    addFilm(u"Heat"_qs);
    refresh();
    EXPECT_EQ(wallTitles(), gridTitles());
    EXPECT_EQ(wallTitles().size(), 4);

    const struct {
        int32_t folder;
        QString search;
        QStringList shown;
    } cases[] = {
        {0, u"ali"_qs, {u"Alien"_qs, u"Aliens"_qs}},
        {7, QString(), {u"Aliens"_qs, u"Brazil"_qs}},
        {7, u"ALI"_qs, {u"Aliens"_qs}},
        {0, u"none such"_qs, {}},
    };
    for (const auto& c : cases) {
        folder = c.folder;
        search = c.search;
        refresh();
        EXPECT_THAT(wallTitles(), UnorderedElementsAreArray(c.shown))
            << c.folder << " " << c.search.toStdString();
        EXPECT_EQ(wallTitles(), gridTitles());
    }
}

TEST_F(CoverWallTest, ASelectionInOneViewIsTheOthers)
{
    QList<int> copies;
    for (const QString& title : {u"Alien"_qs, u"Brazil"_qs, u"Heat"_qs, u"Ran"_qs})
        copies << addFilm(title);
    refresh();
    EXPECT_EQ(wall->selectionModel(), grid->shownRowsSelection());

    // In the grid: the wall shows it.
    const int brazil = own->films().rowOf(copies[1]);
    grid->setRowSelected(brazil, true);
    const QModelIndexList selected = wall->selectionModel()->selectedIndexes();
    QSet<int> wallRows;
    for (const QModelIndex& index : selected) {
        if (index.column() == wall->modelColumn())
            wallRows << grid->rowOfShown(index.row());
    }
    EXPECT_EQ(wallRows, QSet<int>{brazil});

    // A click on a tile, then a ctrl+click on another: the grid has both rows, whole.
    const int heat = own->films().rowOf(copies[2]);
    const int ran = own->films().rowOf(copies[3]);
    const auto tileCentre = [this](int row) { return wall->visualRect(tileOf(row)).center(); };
    QTest::mouseClick(wall->viewport(), Qt::LeftButton, {}, tileCentre(heat));
    QTest::mouseClick(wall->viewport(), Qt::LeftButton, Qt::ControlModifier, tileCentre(ran));
    EXPECT_EQ(grid->selectedRows(), (std::vector<int>{std::min(heat, ran), std::max(heat, ran)}));
    EXPECT_TRUE(grid->rowSelected(heat));
    EXPECT_FALSE(grid->rowSelected(brazil));
    // Whole rows: every column of the grid's row is selected, as a click in the grid selects it.
    for (const int row : {heat, ran})
        EXPECT_TRUE(grid->shownRowsSelection()->isRowSelected(tileOf(row).row(), {})) << row;
}

TEST_F(CoverWallTest, ReadsTheThumbnailsOfTheTilesInViewOnlyInOneReadAndShowsThem)
{
    QList<int> copies;
    for (int i = 0; i < 600; ++i)
        copies << addFilm(u"Film %1"_qs.arg(i, 3, 10, QLatin1Char('0')));
    const CoverImages cover = testCover(qRgb(200, 30, 30));
    ASSERT_TRUE(cover.ok());
    for (int i = 0; i < copies.size(); i += 10)
        saveTitleCover(titleOf(copies[i]), cover.cover, cover.thumbnail);
    TitleDetails details;
    details.year = 1979;
    saveTitleDetails(titleOf(copies[0]), details);
    refresh();

    ASSERT_SOON(wall->thumbnailReads() == 1 && !wall->fetchWaiting());
    const QList<int32_t> inView = titlesInView();
    ASSERT_GT(inView.size(), 4);
    ASSERT_LT(inView.size(), 300);
    EXPECT_THAT(wall->lastReadTitles(), UnorderedElementsAreArray(inView));
    EXPECT_EQ(wall->cachedThumbnails(), inView.size());
    const QModelIndex first = wall->model()->index(0, wall->modelColumn());
    EXPECT_FALSE(wall->tileAt(first).thumbnail.isNull());
    EXPECT_EQ(wall->tileAt(first).year, 1979);
    EXPECT_TRUE(wall->tileAt(wall->model()->index(1, wall->modelColumn())).thumbnail.isNull());

    // A page down: one more read, of the tiles that came into view.
    const QList<int32_t> before = inView;
    wall->verticalScrollBar()->setValue(wall->verticalScrollBar()->value() + wall->viewport()->height());
    ASSERT_SOON(wall->thumbnailReads() == 2 && !wall->fetchWaiting());
    QList<int32_t> cameIntoView;
    for (const int32_t title : titlesInView()) {
        if (!before.contains(title))
            cameIntoView << title;
    }
    EXPECT_THAT(wall->lastReadTitles(), UnorderedElementsAreArray(cameIntoView));
    EXPECT_LE(wall->cachedThumbnails(), before.size() + cameIntoView.size());

    // Scrolling back reads nothing: the cache has them.
    wall->verticalScrollBar()->setValue(0);
    QTest::qWait(3 * CoverWall::kFetchDelayMs);
    QCoreApplication::processEvents();
    EXPECT_FALSE(wall->fetchWaiting());
    EXPECT_EQ(wall->thumbnailReads(), 2);
}

TEST_F(CoverWallTest, AChangedCoverIsReadAgainForItsTileAlone)
{
    const int copy = addFilm(u"Alien"_qs);
    addFilm(u"Brazil"_qs);
    refresh();
    ASSERT_SOON(wall->thumbnailReads() == 1 && !wall->fetchWaiting());
    const QModelIndex alien = tileOf(own->films().rowOf(copy));
    ASSERT_EQ(wall->tileAt(alien).title, u"Alien"_qs);
    EXPECT_TRUE(wall->tileAt(alien).thumbnail.isNull());

    const CoverImages cover = testCover(qRgb(20, 200, 30));
    saveTitleCover(titleOf(copy), cover.cover, cover.thumbnail);
    TitleDetails details;
    details.year = 1985;
    saveTitleDetails(titleOf(copy), details);
    // As the details panel tells them after a save: the grid's row and the wall.
    own->films().refreshDetails({titleOf(copy)});
    wall->invalidateTitles({titleOf(copy)});
    ASSERT_SOON(wall->thumbnailReads() == 2 && !wall->fetchWaiting());
    EXPECT_EQ(wall->lastReadTitles(), QList<int32_t>{titleOf(copy)});
    EXPECT_FALSE(wall->tileAt(alien).thumbnail.isNull());
    EXPECT_EQ(wall->tileAt(alien).year, 1985);
}

TEST_F(CoverWallTest, ADoubleClickOnATileNamesItsRow)
{
    addFilm(u"Alien"_qs);
    const int brazil = addFilm(u"Brazil"_qs);
    refresh();
    QList<int> activated;
    QObject::connect(wall, &CoverWall::tileActivated, [&](int row) { activated << row; });
    const int row = own->films().rowOf(brazil);
    const QPoint centre = wall->visualRect(tileOf(row)).center();
    QTest::mouseDClick(wall->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(activated, QList<int>{row});
    EXPECT_EQ(grid->selectedRows(), std::vector<int>{row});
}
