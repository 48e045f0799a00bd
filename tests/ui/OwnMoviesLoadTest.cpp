// The own films grid read in slices: the first rows at once, the rest between events, and
// whatever the user does meanwhile ends with every film in exactly once.
#include "core/SettingKeys.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueFile.h"
#include "store/FilmList.h"
#include "tests/support/CatalogueFiles.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/WaitFor.h"
#include "ui/FilmGrid.h"
#include "ui/OwnMoviesColumns.h"
#include "ui/OwnMoviesGrid.h"

#include <QTest>
#include <QTimer>

#include <algorithm>
#include <set>

using namespace OwnColumn;

namespace {
constexpr int kFilms = 20000;
} // namespace

class OwnMoviesLoadTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
        fillWithFilms(kFilms);
        grid = new FilmGrid;
        own = std::make_unique<OwnMoviesGrid>(*grid, dispatcher);
        grid->resize(1000, 500);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid));
        own->PrepereNextGridExecute();
    }
    void TearDown() override
    {
        own.reset();
        delete grid;
        CatalogueFixture::TearDown();
    }

    std::vector<int> gridKeys() const
    {
        std::vector<int> keys;
        for (int row = 0; row < grid->rowCount(); ++row)
            keys.push_back(grid->cellInt(NxNumberBaseId, row));
        return keys;
    }
    static std::vector<int> storedKeys()
    {
        std::vector<int> keys;
        for (const FilmListRow& row : readFilmList(0))
            keys.push_back(row.propertiesId);
        return keys;
    }
    // Every film of the catalogue in the grid once, whatever the order.
    void expectEveryFilmOnce() const
    {
        std::vector<int> shown = gridKeys();
        std::vector<int> stored = storedKeys();
        std::sort(shown.begin(), shown.end());
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(shown, stored);
    }
    int visibleRows() const
    {
        int visible = 0;
        for (int row = 0; row < grid->rowCount(); ++row)
            visible += grid->rowVisible(row) ? 1 : 0;
        return visible;
    }

    TMessagesDispatcher dispatcher;
    FilmGrid* grid = nullptr;
    std::unique_ptr<OwnMoviesGrid> own;
};

TEST_F(OwnMoviesLoadTest, TheFirstScreenfulComesAtOnceAndTheRestBetweenEventsInTheEnginesOrder)
{
    own->LoadGrid();
    ASSERT_TRUE(own->loading());
    const int first = grid->rowCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, kFilms);
    // Enough to fill the grid's window: a row shows at its bottom.
    EXPECT_GE(grid->cellAt({5, grid->cellArea()->height() - 3}).row, 0);
    const std::vector<int> stored = storedKeys();
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + first, gridKeys().begin()));

    // A queued event is served while rows are still coming.
    int rowsWhenServed = -1;
    bool loadingWhenServed = false;
    QTimer::singleShot(0, grid, [&] {
        rowsWhenServed = grid->rowCount();
        loadingWhenServed = own->loading();
    });
    ASSERT_SOON(rowsWhenServed >= 0);
    EXPECT_TRUE(loadingWhenServed);
    EXPECT_LT(rowsWhenServed, kFilms);

    ASSERT_SOON(!own->loading());
    EXPECT_EQ(gridKeys(), stored);
    EXPECT_EQ(visibleRows(), kFilms);
}

TEST_F(OwnMoviesLoadTest, SortingDuringTheLoadEndsWithEveryRowInOrder)
{
    own->LoadGrid();
    grid->sortByColumn(NxNumberBaseId, Qt::DescendingOrder);
    ASSERT_TRUE(own->loading());
    ASSERT_SOON(!own->loading());
    expectEveryFilmOnce();
    const std::vector<int> keys = gridKeys();
    EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));
}

TEST_F(OwnMoviesLoadTest, ASearchDuringTheLoadShowsExactlyTheMatchingRowsOnceAllAreIn)
{
    QString search;
    own->films().setTitleSearch([&search] { return search; });
    own->LoadGrid();
    search = u"FILM 1999"_qs; // Film 1999 and Film 19990 to Film 19999
    grid->showRowsContaining(NxTextFilmName, search);
    ASSERT_TRUE(own->loading());
    ASSERT_SOON(!own->loading());
    expectEveryFilmOnce();
    std::set<QString> shown;
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (grid->rowVisible(row))
            shown.insert(grid->cellText(NxTextFilmName, row));
    }
    std::set<QString> expected{u"Film 1999"_qs};
    for (int i = 19990; i <= 19999; ++i)
        expected.insert(u"Film %1"_qs.arg(i));
    EXPECT_EQ(shown, expected);
}

TEST_F(OwnMoviesLoadTest, AnEditDuringTheLoadIsSavedAndKept)
{
    own->LoadGrid();
    ASSERT_TRUE(own->loading());
    const int key = grid->cellInt(NxNumberBaseId, 3);
    grid->setCell(NxComboBoxDeviceType, 3, 2);
    EXPECT_EQ(scalar(u"select FILM_TYPE from FILM_PROPERTIES where PROPERTIES_ID=:id"_qs, {key}).toInt(), 2);
    ASSERT_SOON(!own->loading());
    expectEveryFilmOnce();
    EXPECT_EQ(grid->cellInt(NxNumberBaseId, 3), key);
    EXPECT_EQ(grid->cellInt(NxComboBoxDeviceType, 3), 2);
}

TEST_F(OwnMoviesLoadTest, ARefreshOrAnAddedFilmDuringTheLoadLosesAndDoublesNothing)
{
    for (const bool clearFirst : {false, true}) {
        SCOPED_TRACE(clearFirst);
        own->LoadGrid();
        ASSERT_TRUE(own->loading());
        own->RefreshGrid(0, true, clearFirst);
        EXPECT_FALSE(own->loading());
        expectEveryFilmOnce();
    }
    own->LoadGrid();
    ASSERT_TRUE(own->loading());
    addFilm(u"Added while loading"_qs);
    own->RefreshGridShowingAdded(false);
    ASSERT_SOON(!own->loading());
    expectEveryFilmOnce();
    EXPECT_EQ(grid->rowCount(), kFilms + 1);
}

TEST_F(OwnMoviesLoadTest, ClosingOrOpeningAnotherCatalogueDuringTheLoadEndsItCleanly)
{
    own->LoadGrid();
    ASSERT_TRUE(own->loading());
    DetachBase();
    ASSERT_SOON(!own->loading());
    EXPECT_LT(grid->rowCount(), kFilms);

    // Another catalogue, opened while the first one's load runs: its rows alone, once each.
    const QString other = path(u"other.cgdb"_qs);
    makeCatalogue(other);
    fillWithFilms(300);
    DetachBase();
    AttachBase(path(u"test.cgdb"_qs));
    own->LoadGrid();
    ASSERT_TRUE(own->loading());
    DetachBase();
    AttachBase(other);
    own->LoadGrid();
    ASSERT_SOON(!own->loading());
    EXPECT_EQ(grid->rowCount(), 300);
    expectEveryFilmOnce();
}
