#include "ui/StatisticsWindow.h"
#include "MainWindowFixture.h"
#include "app/TMainForm.h"
#include "core/CodeTables.h"
#include "core/ReplaceableTexts.h"
#include "lang/Language.h"
#include "lang/LanguageList.h"
#include "lang/SharedTexts.h"
#include "store/FilmList.h"
#include "store/FilmOperations.h"
#include "store/TitleDetails.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/WaitFor.h"
#include "ui/FilmGrid.h"
#include "ui/OwnMoviesColumns.h"
#include "ui/OwnMoviesGrid.h"
#include "ui/SearchPanel.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPieSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QValueAxis>

#include <algorithm>

namespace {

// Opens the menu from the menu bar and clicks its entry with the mouse, as a user does.
void pickFromMenuBar(QMenuBar* bar, QMenu* menu, const QString& entry)
{
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == entry)
            chosen = action;
    }
    ASSERT_NE(chosen, nullptr) << entry.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
}

// The values of a chart's bars and their categories, in the categories' order.
struct Bars {
    QStringList categories;
    QList<int> values;
};

Bars bars(const QChart* chart)
{
    Bars b;
    const auto series = chart->series();
    if (series.isEmpty())
        return b;
    const auto* barSeries = qobject_cast<const QAbstractBarSeries*>(series.first());
    if (!barSeries || barSeries->barSets().isEmpty())
        return b;
    for (QAbstractAxis* axis : chart->axes()) {
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
            b.categories = categories->categories();
    }
    const QBarSet* set = barSeries->barSets().first();
    for (int i = 0; i < set->count(); ++i)
        b.values << static_cast<int>(set->at(i));
    return b;
}

// Horizontal bars are listed from the bottom up: the first of a list is on top.
QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

QStringList sliceLabels(const QChart* chart)
{
    QStringList labels;
    if (const auto* pie = qobject_cast<const QPieSeries*>(chart->series().value(0))) {
        for (const QPieSlice* slice : pie->slices())
            labels << slice->label();
    }
    return labels;
}

QStringList axisTitles(const QChart* chart)
{
    QStringList titles;
    for (const QAbstractAxis* axis : chart->axes())
        titles << axis->titleText();
    return titles;
}

} // namespace

class StatisticsWindowTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        languages = m_dir.filePath(u"program/Languages"_qs);
        QDir().mkpath(languages);
        for (const char* name : {"English.ini", "Russian.ini"}) {
            QFile::copy(QStringLiteral(REELBOOK_LANGUAGES_DIR "/") + QLatin1String(name),
                        languages + u'/' + QLatin1String(name));
        }
        overrideLanguageFolders({languages});
        form = std::make_unique<TMainForm>(dispatcher);
        ASSERT_TRUE(form->started());
        pickLanguage(u"Русский"_qs);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        fillCatalogue();
    }
    void TearDown() override
    {
        form.reset();
        overrideLanguageFolders({});
        resetCurrentLanguage();
        applySharedTexts(Language());
        MainWindowFixture::TearDown();
    }

    void pickLanguage(const QString& name)
    {
        for (QAction* item : form->layout().TBLanguage->actions()) {
            if (item->text() == name)
                item->trigger();
        }
    }

    static int32_t copyOf(const QString& title, int nth = 0)
    {
        for (const FilmListRow& row : readFilmList(0)) {
            if (row.name == title && nth-- == 0)
                return row.propertiesId;
        }
        return 0;
    }
    static void add(const QString& title, int filmType, int quality, int seen)
    {
        TFilm film;
        film.name = title;
        film.seen = static_cast<int16_t>(seen);
        TFilmProperties props;
        props.filmType = static_cast<int16_t>(filmType);
        props.quality = static_cast<int16_t>(quality);
        props.mediaCount = 1;
        InsertFilm(film, props);
    }
    static int32_t titleOf(const QString& title)
    {
        for (const FilmListRow& row : readFilmList(0)) {
            if (row.name == title)
                return row.titleId;
        }
        return 0;
    }
    // A second copy of a title, as a copy made from an archive entry the title has already.
    void addCopy(const QString& title, int filmType, int quality)
    {
        execSql(u"insert into FILM_PROPERTIES (ALL_FILMS_ID, FRIEND_ID_LNK, FILM_TYPE, QUALITY_RATING, "
                u"DEVICE_COUNT, ACCESS_RIGHTS, MARKER) values (:t, 0, :f, :q, 1, 0, 0)"_qs,
                {titleOf(title), filmType, quality});
    }
    static void describe(const QString& title, int year, const QStringList& directors,
                         const QStringList& genres)
    {
        TitleDetails details;
        details.year = year;
        details.names.insert(NameRole::Director, directors);
        details.names.insert(NameRole::Genre, genres);
        saveTitleDetails(titleOf(title), details);
    }

    // Four titles, five copies: one title twice, one copy lent, one
    // title without details.
    void fillCatalogue()
    {
        add(u"Alien"_qs, 0, 0, 0);
        addCopy(u"Alien"_qs, 3, 3);
        add(u"Blade Runner"_qs, 2, 2, 0);
        add(u"Heat"_qs, 0, 0, 1);
        add(u"Unknown"_qs, 1, 1, 1);
        describe(u"Alien"_qs, 1979, {u"Ridley Scott"_qs}, {u"Horror"_qs, u"Sci-Fi"_qs});
        describe(u"Blade Runner"_qs, 1982, {u"Ridley Scott"_qs}, {u"Sci-Fi"_qs});
        describe(u"Heat"_qs, 1995, {u"Michael Mann"_qs}, {u"Crime"_qs});
        LendFilm(copyOf(u"Alien"_qs, 1), u"Петя"_qs);
        form->ownMovies().RefreshGrid(0, true, true);
        ASSERT_EQ(grid().rowCount(), 5);
    }

    FilmGrid& grid() { return *form->layout().NextGrid1; }

    StatisticsWindow* openFromMenu()
    {
        pickFromMenuBar(form->menuBar(), form->layout().viewMenu, Txt(TextId::TxtStatisticsMenu));
        StatisticsWindow* window = form->statistics();
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
            EXPECT_SOON(!window->readingDetails());
        }
        return window;
    }

    void clickInputTitle()
    {
        QWidget* input = grid().inputRowArea();
        const int x = grid().columnLeft(OwnColumn::NxTextFilmName) - grid().horizontalScroll() + 6;
        QTest::mouseClick(input, Qt::LeftButton, {}, {x, input->height() / 2});
    }

    QString languages;
    std::unique_ptr<TMainForm> form;
};

TEST_F(StatisticsWindowTest, OpensFromTheViewMenuWithTheCountsOfWhatIsShown)
{
    EXPECT_EQ(form->layout().viewMenu->title(), u"&Вид"_qs);
    StatisticsWindow* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), u"Статистика коллекции"_qs);
    EXPECT_EQ(window->totals()->text(), u"Фильмов: 4. Копий: 5."_qs);

    using Chart = StatisticsWindow::Chart;
    const Bars medium = bars(window->chart(Chart::Medium));
    EXPECT_EQ(medium.categories, codeTable(CodeTableId::FilmType));
    EXPECT_EQ(medium.values, (QList<int>{2, 1, 1, 1}));
    const Bars quality = bars(window->chart(Chart::Quality));
    EXPECT_EQ(quality.categories, reversed(codeTable(CodeTableId::Quality)));
    EXPECT_EQ(quality.values, (QList<int>{0, 1, 1, 1, 2}));
    const Bars decades = bars(window->chart(Chart::Decade));
    EXPECT_EQ(decades.categories, (QStringList{u"1970-е"_qs, u"1980-е"_qs, u"1990-е"_qs}));
    EXPECT_EQ(decades.values, (QList<int>{1, 1, 1}));
    const Bars genres = bars(window->chart(Chart::Genre));
    EXPECT_EQ(genres.categories, (QStringList{u"Horror"_qs, u"Crime"_qs, u"Sci-Fi"_qs}));
    EXPECT_EQ(genres.values, (QList<int>{1, 1, 2}));
    const Bars directors = bars(window->chart(Chart::Directors));
    EXPECT_EQ(directors.categories, (QStringList{u"Michael Mann"_qs, u"Ridley Scott"_qs}));
    EXPECT_EQ(directors.values, (QList<int>{1, 2}));
    EXPECT_EQ(sliceLabels(window->chart(Chart::Seen)),
              (QStringList{u"Просмотрен: 2"_qs, u"Не просмотрен: 2"_qs}));
    EXPECT_EQ(sliceLabels(window->chart(Chart::Lent)), (QStringList{u"У друзей: 1"_qs, u"Дома: 4"_qs}));
    EXPECT_EQ(axisTitles(window->chart(Chart::Medium)), (QStringList{u"Носитель"_qs, u"Копии"_qs}));
    EXPECT_EQ(window->chart(Chart::Directors)->title(), u"Десять режиссёров с наибольшим числом фильмов"_qs);

    // Closed and opened again: the same window, counted again.
    window->close();
    grid().setRowVisible(0, false);
    StatisticsWindow* again = openFromMenu();
    EXPECT_EQ(again, window);
    EXPECT_EQ(again->counts().copies, 4);
}

TEST_F(StatisticsWindowTest, FollowsASearchAndAnAddedFilmAfterAMoment)
{
    StatisticsWindow* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    QSignalSpy recounts(window, &StatisticsWindow::recounted);

    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    OwnMoviesSearchPanel& search = form->ownMoviesSearch();
    QTest::mouseClick(search.Edit1, Qt::LeftButton);
    ASSERT_SOON(QApplication::focusWidget() == search.Edit1);
    KeyboardInput::type(u"alien"_qs); // five searches, each a change of the rows
    ASSERT_EQ(grid().model()->rowCount(), 2);
    EXPECT_EQ(recounts.count(), 0); // not at each change: a moment after them
    EXPECT_SOON(window->counts().copies == 2);
    EXPECT_EQ(recounts.count(), 1);
    EXPECT_EQ(window->counts().titles, 1);
    EXPECT_EQ(window->totals()->text(), u"Фильмов: 1. Копий: 2."_qs);
    EXPECT_EQ(bars(window->chart(StatisticsWindow::Chart::Medium)).values, (QList<int>{1, 0, 0, 1}));
    EXPECT_EQ(sliceLabels(window->chart(StatisticsWindow::Chart::Lent)),
              (QStringList{u"У друзей: 1"_qs, u"Дома: 1"_qs}));

    QTest::mouseClick(search.bbtnSearch, Qt::LeftButton);
    EXPECT_SOON(window->counts().copies == 5);

    // A film typed into the input row: a new title, its details read again with it.
    clickInputTitle();
    KeyboardInput::type(u"Zodiac"_qs);
    KeyboardInput::sendKey(Qt::Key_Return);
    ASSERT_SOON(grid().rowCount() == 6);
    describe(u"Zodiac"_qs, 2007, {u"David Fincher"_qs}, {u"Crime"_qs});
    // Details alone change no row: the next change of the rows brings them.
    grid().setCell(OwnColumn::NxComboBoxDeviceType, grid().rowCount() - 1, 2);
    EXPECT_SOON(window->counts().titlesByDecade.value(2000) == 1);
    EXPECT_EQ(window->counts().titles, 5);
    EXPECT_EQ(window->counts().copies, 6);
    EXPECT_EQ(window->counts().copiesByMedium, (QList<int>{2, 1, 2, 1}));
    EXPECT_EQ(window->counts().seenTitles, 3); // a new title is seen
    EXPECT_EQ(window->counts().titlesByGenre.value(0), (NameCount{u"Crime"_qs, 2}));
}

TEST_F(StatisticsWindowTest, TextsFollowTheLanguage)
{
    StatisticsWindow* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    pickLanguage(u"English"_qs);
    EXPECT_EQ(form->layout().viewMenu->title(), u"&View"_qs);
    EXPECT_EQ(form->layout().ViewStatistics->text(), u"Statistics"_qs);
    EXPECT_EQ(window->windowTitle(), u"Collection Statistics"_qs);
    EXPECT_EQ(window->totals()->text(), u"Titles: 4. Copies: 5."_qs);
    using Chart = StatisticsWindow::Chart;
    EXPECT_EQ(window->chart(Chart::Medium)->title(), u"Copies by medium"_qs);
    EXPECT_EQ(axisTitles(window->chart(Chart::Quality)), (QStringList{u"Quality"_qs, u"Copies"_qs}));
    EXPECT_EQ(bars(window->chart(Chart::Quality)).categories, reversed(codeTable(CodeTableId::Quality)));
    EXPECT_EQ(bars(window->chart(Chart::Decade)).categories,
              (QStringList{u"1970s"_qs, u"1980s"_qs, u"1990s"_qs}));
    EXPECT_EQ(sliceLabels(window->chart(Chart::Lent)), (QStringList{u"Lent: 1"_qs, u"At home: 4"_qs}));
    EXPECT_EQ(sliceLabels(window->chart(Chart::Seen)),
              (QStringList{codeTable(CodeTableId::Seen).value(0) + u": 2"_qs,
                           codeTable(CodeTableId::Seen).value(1) + u": 2"_qs}));
    EXPECT_NE(codeTable(CodeTableId::Seen).value(0), u"Просмотрен"_qs);
    // The window's texts, none left in Russian.
    QStringList texts{window->windowTitle(), window->totals()->text()};
    for (int i = 0; i < static_cast<int>(Chart::Count); ++i) {
        const QChart* chart = window->chart(static_cast<Chart>(i));
        texts << chart->title() << axisTitles(chart) << sliceLabels(chart) << bars(chart).categories;
    }
    const QStringList russian = texts.filter(QRegularExpression(u"\\p{Cyrillic}"_qs));
    EXPECT_TRUE(russian.isEmpty()) << russian.join(u'\n').toStdString();
}
