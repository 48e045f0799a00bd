#include "exchange/TMessagesDispatcher.h"
#include "store/FilmOperations.h"
#include "store/TitleDetails.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/WaitFor.h"
#include "ui/FilmGrid.h"
#include "ui/FilmListBinding.h"
#include "ui/OwnMoviesColumns.h"
#include "ui/OwnMoviesGrid.h"
#include "ui/SearchPanel.h"
#include "ui/TitleDetailsPanel.h"

#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>

#include <gmock/gmock.h>

#include <memory>

using namespace OwnColumn;
using testing::UnorderedElementsAreArray;

namespace {

struct Film {
    QString title;
    TitleDetails details;
    int medium = 0;
    int seen = 0; // 0: seen
    int rating = 0;
    QString folder;
    QString borrower;
};

TitleDetails makeDetails(int year, const QString& original, int runtime, const QStringList& directors,
                         const QStringList& cast, const QStringList& genres, const QStringList& countries)
{
    TitleDetails d;
    d.year = year;
    d.originalTitle = original;
    d.runtimeMinutes = runtime;
    d.names[NameRole::Director] = directors;
    d.names[NameRole::Cast] = cast;
    d.names[NameRole::Genre] = genres;
    d.names[NameRole::Country] = countries;
    return d;
}

} // namespace

// The own movies grid with its search panel and the details panel, on a small catalogue of
// films with details, media, ratings, folders and a lent copy.
class FilmDetailsGridTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
        window = std::make_unique<QMainWindow>();
        grid = new FilmGrid;
        window->setCentralWidget(grid);
        own = std::make_unique<OwnMoviesGrid>(*grid, dispatcher);
        auto* dock = new QDockWidget(window.get());
        dock->setObjectName(u"TBXDockableSearchPanel"_qs);
        window->addDockWidget(Qt::LeftDockWidgetArea, dock);
        search = new OwnMoviesSearchPanel(*dock, *own);
        auto* detailsDock = new QDockWidget(window.get());
        details = new TitleDetailsPanel;
        detailsDock->setWidget(details);
        window->addDockWidget(Qt::RightDockWidgetArea, detailsDock);
        details->follow(own->films());
        window->resize(1500, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        own->PrepereNextGridExecute();
    }
    void TearDown() override
    {
        window.reset();
        own.reset();
        CatalogueFixture::TearDown();
    }

    void add(const QList<Film>& films)
    {
        QHash<QString, int> folders;
        for (const Film& film : films) {
            int folder = 0;
            if (!film.folder.isEmpty()) {
                if (!folders.contains(film.folder))
                    folders.insert(film.folder, InsertFolder(film.folder, 0, 0));
                folder = folders.value(film.folder);
            }
            const int copy = addFilm(film.title, folder);
            const int title =
                scalar(u"select ALL_FILMS_ID from FILM_PROPERTIES where PROPERTIES_ID=?"_qs, {copy}).toInt();
            execSql(u"update FILM_PROPERTIES set FILM_TYPE=? where PROPERTIES_ID=?"_qs, {film.medium, copy});
            execSql(u"update ALL_FILMS set FILM_SEE=?, FILM_RATING=? where ID=?"_qs,
                    {film.seen, film.rating, title});
            if (!film.details.isEmpty())
                saveTitleDetails(title, film.details);
            if (!film.borrower.isEmpty())
                LendFilm(copy, film.borrower);
            copies.insert(film.title, copy);
        }
    }
    void addCollection()
    {
        add({
            {u"Stalker"_qs,
             makeDetails(1979, u"Сталкер"_qs, 161, {u"Andrei Tarkovsky"_qs}, {u"Aleksandr Kaidanovsky"_qs},
                         {u"Drama"_qs, u"Science fiction"_qs}, {u"USSR"_qs}),
             0,
             0,
             9,
             u"Classics"_qs,
             {}},
            {u"Solaris"_qs,
             makeDetails(1972, {}, 167, {u"Andrei Tarkovsky"_qs}, {u"Donatas Banionis"_qs}, {u"Drama"_qs},
                         {u"USSR"_qs}),
             3,
             1,
             8,
             u"Classics"_qs,
             {}},
            {u"Solyaris 2002"_qs,
             makeDetails(2002, u"Solaris"_qs, 99, {u"Steven Soderbergh"_qs}, {u"George Clooney"_qs},
                         {u"Drama"_qs}, {u"USA"_qs}),
             2,
             0,
             6,
             {},
             u"Kolya"_qs},
            {u"Brazil"_qs,
             makeDetails(1985, {}, 132, {u"Terry Gilliam"_qs}, {u"Jonathan Pryce"_qs}, {u"Comedy"_qs},
                         {u"UK"_qs}),
             0,
             1,
             8,
             {},
             {}},
            {u"The Mirror"_qs,
             makeDetails(1975, u"Zerkalo"_qs, 106, {u"Andrei Tarkovsky"_qs}, {u"Margarita Terekhova"_qs},
                         {u"Drama"_qs}, {u"USSR"_qs}),
             0,
             0,
             10,
             {},
             {}},
            {u"Mission: Impossible"_qs, {}, 3, 1, 0, {}, {}},
        });
    }
    int rowOf(const QString& title) const { return own->films().rowOf(copies.value(title)); }
    QString shownText(int column, const QString& title) const
    {
        return grid->displayText(column, rowOf(title));
    }
    QStringList shownTitles() const
    {
        QStringList titles;
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->rowVisible(row))
                titles << grid->cellText(NxTextFilmName, row);
        }
        return titles;
    }
    QStringList titlesInRowOrder() const
    {
        QStringList titles;
        for (int row = 0; row < grid->rowCount(); ++row)
            titles << grid->cellText(NxTextFilmName, row);
        return titles;
    }

    TMessagesDispatcher dispatcher;
    std::unique_ptr<QMainWindow> window;
    FilmGrid* grid = nullptr;
    std::unique_ptr<OwnMoviesGrid> own;
    OwnMoviesSearchPanel* search = nullptr;
    TitleDetailsPanel* details = nullptr;
    QHash<QString, int> copies;
};

TEST_F(FilmDetailsGridTest, TheRowsShowTheirTitlesDetailsWhicheverWayTheListIsRead)
{
    addCollection();
    for (const bool sliced : {false, true}) {
        SCOPED_TRACE(sliced ? "loaded in slices" : "read whole");
        if (sliced) {
            own->LoadGrid();
            own->finishLoading();
            ASSERT_SOON(!own->fillingDetails());
        } else {
            own->RefreshGrid(0, true, true);
            ASSERT_SOON(!own->fillingDetails());
        }
        ASSERT_EQ(grid->rowCount(), 6);
        EXPECT_EQ(shownText(NxNumberYear, u"Stalker"_qs), u"1979"_qs);
        EXPECT_EQ(shownText(NxTextOriginalTitle, u"Stalker"_qs), u"Сталкер"_qs);
        EXPECT_EQ(shownText(NxTextDirector, u"Stalker"_qs), u"Andrei Tarkovsky"_qs);
        EXPECT_EQ(shownText(NxTextGenres, u"Stalker"_qs), u"Drama, Science fiction"_qs);
        EXPECT_EQ(shownText(NxTextCountries, u"Solyaris 2002"_qs), u"USA"_qs);
        EXPECT_EQ(shownText(NxNumberRuntime, u"Brazil"_qs), u"132"_qs);
        // Nothing known shows nothing, not a zero.
        EXPECT_EQ(shownText(NxNumberYear, u"Mission: Impossible"_qs), QString());
        EXPECT_EQ(shownText(NxNumberRuntime, u"Mission: Impossible"_qs), QString());
        EXPECT_EQ(shownText(NxTextDirector, u"Mission: Impossible"_qs), QString());
    }
    // The year is shown after the title; the other details wait in the Columns menu.
    EXPECT_TRUE(grid->columnVisible(NxNumberYear));
    EXPECT_EQ(grid->columnPosition(NxNumberYear), grid->columnPosition(NxTextFilmName) + 1);
    for (const int hidden : kOwnOfferedHidden)
        EXPECT_FALSE(grid->columnVisible(hidden)) << hidden;
}

TEST_F(FilmDetailsGridTest, YearAndRuntimeSortAsNumbersAndNamesByCollation)
{
    addCollection();
    add({{u"Short"_qs, makeDetails(1925, {}, 9, {u"ändré"_qs}, {}, {}, {}), 0, 0, 0, {}, {}},
         {u"Long"_qs, makeDetails(1930, {}, 1000, {u"Zed"_qs}, {}, {}, {}), 0, 0, 0, {}, {}}});
    own->RefreshGrid(0, true, true);
    ASSERT_SOON(!own->fillingDetails());
    grid->sortByColumn(NxNumberYear, Qt::AscendingOrder);
    EXPECT_EQ(titlesInRowOrder(),
              (QStringList{u"Mission: Impossible"_qs, u"Short"_qs, u"Long"_qs, u"Solaris"_qs,
                           u"The Mirror"_qs, u"Stalker"_qs, u"Brazil"_qs, u"Solyaris 2002"_qs}));
    // As texts 9 and 1000 would come after 99 and before 106.
    grid->sortByColumn(NxNumberRuntime, Qt::DescendingOrder);
    EXPECT_EQ(titlesInRowOrder(),
              (QStringList{u"Long"_qs, u"Solaris"_qs, u"Stalker"_qs, u"Brazil"_qs, u"The Mirror"_qs,
                           u"Solyaris 2002"_qs, u"Short"_qs, u"Mission: Impossible"_qs}));
    // Names in a locale's order, whatever the one the tests run in.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    grid->sortByColumn(NxTextDirector, Qt::AscendingOrder);
    const QStringList directors = [this] {
        QStringList names;
        for (int row = 0; row < grid->rowCount(); ++row)
            names << grid->cellText(NxTextDirector, row);
        return names;
    }();
    // The accented name among the a's, not after the z.
    EXPECT_EQ(directors,
              (QStringList{u""_qs, u"ändré"_qs, u"Andrei Tarkovsky"_qs, u"Andrei Tarkovsky"_qs,
                           u"Andrei Tarkovsky"_qs, u"Steven Soderbergh"_qs, u"Terry Gilliam"_qs, u"Zed"_qs}));
}

TEST_F(FilmDetailsGridTest, ADetailSavedInThePanelShowsInItsRowAtOnce)
{
    addCollection();
    own->RefreshGrid(0, true, true);
    ASSERT_SOON(!own->fillingDetails());
    const int row = rowOf(u"Mission: Impossible"_qs);
    grid->setRowSelected(row, true);
    ASSERT_SOON(details->shownCopies() == QList<int32_t>{copies.value(u"Mission: Impossible"_qs)});

    details->yearBox->setFocus(Qt::MouseFocusReason);
    ASSERT_SOON(details->yearBox->hasFocus());
    KeyboardInput::sendKey(Qt::Key_A, Qt::ControlModifier);
    KeyboardInput::type(u"1996"_qs);
    KeyboardInput::sendKey(Qt::Key_Return);
    EXPECT_EQ(grid->displayText(NxNumberYear, row), u"1996"_qs);

    details->directorsEdit->setFocus(Qt::MouseFocusReason);
    ASSERT_SOON(details->directorsEdit->hasFocus());
    KeyboardInput::type(u"Brian De Palma, brian de palma,  Someone Else"_qs);
    KeyboardInput::sendKey(Qt::Key_Return);
    // As the store keeps the names: trimmed, the repeated one dropped.
    EXPECT_EQ(grid->displayText(NxTextDirector, row), u"Brian De Palma, Someone Else"_qs);
    // The other rows are as they were, and the search finds the new values.
    EXPECT_EQ(shownText(NxNumberYear, u"Brazil"_qs), u"1985"_qs);
    search->Edit1->setText(u"director:palma year:1990..1999"_qs);
    EXPECT_EQ(shownTitles(), QStringList{u"Mission: Impossible"_qs});
}

TEST_F(FilmDetailsGridTest, EachSearchTermAndTheirCombinationsLetThroughTheRightRows)
{
    addCollection();
    own->RefreshGrid(0, true, true);
    ASSERT_SOON(!own->fillingDetails());
    const QStringList everyone = titlesInRowOrder();
    const struct {
        QString typed;
        QStringList shown;
    } cases[] = {
        // Plain words: the title, the original title, the directors, the cast.
        {u"solaris"_qs, {u"Solaris"_qs, u"Solyaris 2002"_qs}},
        {u"TARKOVSKY"_qs, {u"Stalker"_qs, u"Solaris"_qs, u"The Mirror"_qs}},
        {u"clooney"_qs, {u"Solyaris 2002"_qs}},
        {u"zerkalo"_qs, {u"The Mirror"_qs}},
        {u"comedy"_qs, {}}, // genres are searched by their term only
        // Years.
        {u"year:1979"_qs, {u"Stalker"_qs}},
        {u"year:1970..1979"_qs, {u"Stalker"_qs, u"Solaris"_qs, u"The Mirror"_qs}},
        {u"year:..1979"_qs, {u"Stalker"_qs, u"Solaris"_qs, u"The Mirror"_qs}},
        {u"year:>=1980"_qs, {u"Solyaris 2002"_qs, u"Brazil"_qs}},
        // Names.
        {u"director:tarkovsky"_qs, {u"Stalker"_qs, u"Solaris"_qs, u"The Mirror"_qs}},
        {u"Director:\"terry gilliam\""_qs, {u"Brazil"_qs}},
        {u"cast:pryce"_qs, {u"Brazil"_qs}},
        {u"cast:tarkovsky"_qs, {}},
        {u"genre:drama"_qs, {u"Stalker"_qs, u"Solaris"_qs, u"Solyaris 2002"_qs, u"The Mirror"_qs}},
        {u"genre:fiction"_qs, {u"Stalker"_qs}},
        {u"country:ussr"_qs, {u"Stalker"_qs, u"Solaris"_qs, u"The Mirror"_qs}},
        // The copy's own fields.
        {u"seen:yes"_qs, {u"Stalker"_qs, u"Solyaris 2002"_qs, u"The Mirror"_qs}},
        {u"seen:no"_qs, {u"Solaris"_qs, u"Brazil"_qs, u"Mission: Impossible"_qs}},
        {u"rating:>=8"_qs, {u"Stalker"_qs, u"Solaris"_qs, u"Brazil"_qs, u"The Mirror"_qs}},
        {u"rating:10"_qs, {u"The Mirror"_qs}},
        {u"medium:vhs"_qs, {u"Solaris"_qs, u"Mission: Impossible"_qs}},
        {u"medium:DVD"_qs, {u"Stalker"_qs, u"Brazil"_qs, u"The Mirror"_qs}},
        {u"lent:yes"_qs, {u"Solyaris 2002"_qs}},
        {u"lent:no"_qs,
         {u"Stalker"_qs, u"Solaris"_qs, u"Brazil"_qs, u"The Mirror"_qs, u"Mission: Impossible"_qs}},
        {u"folder:classic"_qs, {u"Stalker"_qs, u"Solaris"_qs}},
        // Combinations: every term holds.
        {u"director:tarkovsky year:1970..1975"_qs, {u"Solaris"_qs, u"The Mirror"_qs}},
        {u"tarkovsky seen:no"_qs, {u"Solaris"_qs}},
        {u"medium:dvd director:tarkovsky rating:>=10"_qs, {u"The Mirror"_qs}},
        {u"folder:classics medium:vhs"_qs, {u"Solaris"_qs}},
        {u"drama country:usa lent:yes"_qs, {}},
        {u"genre:drama country:usa lent:yes"_qs, {u"Solyaris 2002"_qs}},
        // What is no term is searched as plain words; a name without a value asks nothing.
        {u"Mission: Impossible"_qs, {u"Mission: Impossible"_qs}},
        {u"colour:red"_qs, {}},
        {u"year:abc"_qs, {}},
        {u"seen:maybe"_qs, {}},
        {u"director:"_qs, everyone},
        {u"brazil cast:"_qs, {u"Brazil"_qs}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        search->Edit1->setText(c.typed);
        EXPECT_THAT(shownTitles(), UnorderedElementsAreArray(c.shown));
        EXPECT_EQ(titlesInRowOrder(), everyone); // hidden, never removed or moved
    }
    EXPECT_TRUE(presenter.shown().isEmpty());
    // The help line names the terms, in the built-in language.
    EXPECT_TRUE(search->searchHelp->isVisible());
    EXPECT_TRUE(search->searchHelp->text().contains(u"director:"_qs));
    EXPECT_GT(search->bbtnSearch->y(), search->searchHelp->y());
    EXPECT_GT(search->searchHelp->y(), search->Edit1->y());
}
