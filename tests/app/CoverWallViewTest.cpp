#include "MainWindowFixture.h"
#include "app/TMainForm.h"
#include "images/CoverImage.h"
#include "store/CatalogueFile.h"
#include "store/TitleDetails.h"
#include "tests/support/WaitFor.h"
#include "ui/CoverWall.h"
#include "ui/FilmGrid.h"
#include "ui/FilmListBinding.h"
#include "ui/OwnMoviesGrid.h"
#include "ui/TitleDetailsPanel.h"

#include <QAction>
#include <QBuffer>
#include <QDockWidget>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTest>

namespace {

// Opens the View menu from the menu bar and clicks the entry, as a user does.
void pickView(TMainForm& form, QAction* entry)
{
    QMenuBar* bar = form.menuBar();
    QMenu* menu = form.layout().TBView;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
}

QWidget* shownView(TMainForm& form)
{
    return form.layout().ownMoviesViews->currentWidget();
}

} // namespace

class CoverWallViewTest : public MainWindowFixture {};

TEST_F(CoverWallViewTest, TheViewMenuSwitchesBetweenListAndCoversAndTheChoiceIsKept)
{
    {
        TMainForm form(dispatcher);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const MainWindowLayout& l = form.layout();
        EXPECT_EQ(shownView(form), l.NextGrid1);
        EXPECT_TRUE(l.TBViewList->isChecked());
        pickView(form, l.TBViewCovers);
        EXPECT_EQ(shownView(form), &form.coverWall());
        EXPECT_TRUE(form.coverWall().isVisible());
        EXPECT_FALSE(l.NextGrid1->isVisible());
        EXPECT_FALSE(l.TBViewList->isChecked());
        pickView(form, l.TBViewList);
        EXPECT_EQ(shownView(form), l.NextGrid1);
        EXPECT_TRUE(l.NextGrid1->isVisible());
        // From the friends tab: the own movies come up, as covers.
        l.PageControl1->setCurrentWidget(l.TabSheet2);
        pickView(form, l.TBViewCovers);
        EXPECT_EQ(l.PageControl1->currentWidget(), l.TabSheet1);
        EXPECT_TRUE(form.coverWall().isVisible());
        form.close();
    }
    DetachBase();
    TMainForm form(dispatcher);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(shownView(form), &form.coverWall());
    EXPECT_TRUE(form.layout().TBViewCovers->isChecked());
    form.close();
}

TEST_F(CoverWallViewTest, ADoubleClickedTileOpensTheDetailsAndACoverSavedThereShowsOnItsTile)
{
    TMainForm form(dispatcher);
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    addFilm(u"Alien"_qs);
    const int brazil = addFilm(u"Brazil"_qs);
    form.ownMovies().RefreshGrid(0, true, true);
    form.showOwnMoviesAsCovers(true);
    CoverWall& wall = form.coverWall();
    QDockWidget* details = form.layout().TBXDockableDetails;
    ASSERT_FALSE(details->isVisible());
    ASSERT_SOON(wall.thumbnailReads() == 1 && !wall.fetchWaiting());

    const int row = form.ownMovies().films().rowOf(brazil);
    QModelIndex tile;
    for (int shown = 0; shown < wall.model()->rowCount(); ++shown) {
        if (form.layout().NextGrid1->rowOfShown(shown) == row)
            tile = wall.model()->index(shown, wall.modelColumn());
    }
    ASSERT_TRUE(tile.isValid());
    QTest::mouseDClick(wall.viewport(), Qt::LeftButton, {}, wall.visualRect(tile).center());
    EXPECT_TRUE(details->isVisible());
    ASSERT_SOON(form.titleDetails().shownCopies() == QList<int32_t>{brazil});

    // A cover taken in the panel: the tile reads it again.
    QImage image(200, 300, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 200));
    const QString file = path(u"brazil.png"_qs);
    ASSERT_TRUE(image.save(file, "PNG"));
    EXPECT_TRUE(wall.tileAt(tile).thumbnail.isNull());
    ASSERT_TRUE(form.titleDetails().setCoverFromFile(file));
    ASSERT_SOON(wall.thumbnailReads() == 2 && !wall.fetchWaiting());
    const int title =
        scalar(u"select ALL_FILMS_ID from FILM_PROPERTIES where PROPERTIES_ID=?"_qs, {brazil}).toInt();
    EXPECT_EQ(wall.lastReadTitles(), QList<int32_t>{title});
    EXPECT_FALSE(wall.tileAt(tile).thumbnail.isNull());
    form.close();
}
