// The window's opening of a large catalogue: the first rows at once and the rest read while
// the window answers, and what the file commands do meanwhile.
#include "MainWindowFixture.h"
#include "app/TMainForm.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueFile.h"
#include "store/FilmList.h"
#include "tests/support/CatalogueFiles.h"
#include "tests/support/WaitFor.h"
#include "ui/FilmGrid.h"
#include "ui/OwnMoviesColumns.h"

#include <QStatusBar>
#include <QTest>

#include <algorithm>

namespace {
constexpr int kFilms = 20000;
} // namespace

class OpeningLoadTest : public MainWindowFixture {
protected:
    // A catalogue of kFilms own films beside the default one, left detached.
    QString largeCatalogue()
    {
        const QString file = m_dir.filePath(u"large.cgdb"_qs);
        makeCatalogue(file);
        fillWithFilms(kFilms);
        DetachBase();
        return file;
    }
    static FilmGrid& ownGrid(TMainForm& form) { return *form.findChild<FilmGrid*>(u"NextGrid1"_qs); }
    static std::vector<int> sortedKeys(const FilmGrid& grid)
    {
        std::vector<int> keys;
        for (int row = 0; row < grid.rowCount(); ++row)
            keys.push_back(grid.cellInt(OwnColumn::NxNumberBaseId, row));
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    static std::vector<int> storedKeys()
    {
        std::vector<int> keys;
        for (const FilmListRow& row : readFilmList(0))
            keys.push_back(row.propertiesId);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

TEST_F(OpeningLoadTest, TheWindowShowsTheFirstRowsAndSaysTheRestIsComingUntilAllAreIn)
{
    const QString large = largeCatalogue();
    TMainForm form(dispatcher);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.FileOpenAccept(large);
    FilmGrid& grid = ownGrid(form);
    ASSERT_TRUE(form.loadingFilms());
    EXPECT_GT(grid.rowCount(), 0);
    EXPECT_LT(grid.rowCount(), kFilms);
    EXPECT_FALSE(form.statusBar()->currentMessage().isEmpty());
    ASSERT_SOON(!form.loadingFilms());
    EXPECT_TRUE(form.statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(sortedKeys(grid), storedKeys());
}

TEST_F(OpeningLoadTest, OpeningAnotherCatalogueDuringTheLoadShowsOnlyItsFilms)
{
    const QString large = largeCatalogue();
    TMainForm form(dispatcher);
    form.FileOpenAccept(large);
    ASSERT_TRUE(form.loadingFilms());
    form.FileOpenAccept(defaultFile);
    ASSERT_SOON(!form.loadingFilms());
    EXPECT_EQ(catalogue().currentFile, defaultFile);
    EXPECT_EQ(sortedKeys(ownGrid(form)), storedKeys());
}

TEST_F(OpeningLoadTest, SaveAsDuringTheLoadCopiesAndShowsEveryFilm)
{
    const QString large = largeCatalogue();
    TMainForm form(dispatcher);
    form.FileOpenAccept(large);
    ASSERT_TRUE(form.loadingFilms());
    const QString copy = m_dir.filePath(u"copy.cgdb"_qs);
    form.FileSaveAsAccept(copy);
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(catalogue().currentFile, copy);
    ASSERT_SOON(!form.loadingFilms());
    EXPECT_EQ(ownGrid(form).rowCount(), kFilms);
    EXPECT_EQ(sortedKeys(ownGrid(form)), storedKeys());
}
