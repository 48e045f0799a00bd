#include "AddMoviesCommand.h"
#include "CatalogueError.h"
#include "CatalogueFile.h"
#include "CatalogueFixture.h"
#include "FilmGrid.h"
#include "FilmOperations.h"
#include "OwnMoviesGrid.h"
#include "StoredVariables.h"
#include "TAddMovie.h"
#include "TMessagesDispatcher.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

class AddMoviesTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
        own.PrepereNextGridExecute();
        own.RefreshGrid(0, true, true);
    }

    // Answers the next dialog: `fill` works on its real controls, then OK or Cancel is clicked.
    void answer(std::function<void(TAddMovie&)> fill, bool ok = true)
    {
        command.showDialog = [this, fill, ok](TAddMovie& dialog) {
            dialog.show();
            shownType = dialog.ComboBoxEx1->currentText();
            shownMarker = dialog.ComboBoxEx4->currentText();
            shownCount = dialog.UpDown1->value();
            shownRating = dialog.UpDown2->value();
            if (fill)
                fill(dialog);
            QTest::mouseClick(ok ? dialog.BitBtn1 : dialog.BitBtn2, Qt::LeftButton);
            return dialog.result();
        };
    }
    QList<QVariantList> films()
    {
        return rows(
            u"select f.NAME_U, p.FILM_TYPE, p.QUALITY_RATING, p.ACCESS_RIGHTS, p.MARKER, f.FILM_SEE, "
            "p.DEVICE_COUNT, f.FILM_RATING, p.FOLDER_BASE_ID from FILM_PROPERTIES p join ALL_FILMS f on "
            "f.ID=p.ALL_FILMS_ID order by p.PROPERTIES_ID"_qs);
    }

    TMessagesDispatcher dispatcher;
    FilmGrid grid;
    OwnMoviesGrid own{grid, dispatcher};
    AddMoviesCommand command{own, dispatcher};
    QString shownType, shownMarker;
    int shownCount = -1, shownRating = -1;
};

TEST_F(AddMoviesTest, ThreeTitlesShareTheirPropertiesAndShowAfterOneRefresh)
{
    answer([](TAddMovie& d) {
        d.Memo1->setPlainText(u"Первый\n\nSecond  \n   \nThird"_qs);
        d.ComboBoxEx1->setCurrentIndex(3);
        d.ComboBoxEx2->setCurrentIndex(2);
        d.ComboBoxEx3->setCurrentIndex(1);
        d.ComboBoxEx4->setCurrentIndex(2);
        d.ComboBoxEx5->setCurrentIndex(1);
        d.UpDown1->setValue(3);
        d.UpDown2->setValue(7);
    });
    command.AddOneMovieExecute(nullptr);
    const auto stored = films();
    ASSERT_EQ(stored.size(), 4);
    const QStringList names{u"Первый"_qs, u"Second  "_qs, u"   "_qs, u"Third"_qs};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(stored[i][0].toString(), names[i]);
        EXPECT_EQ(stored[i].mid(1, 7), (QVariantList{3, 2, 1, 2, 1, 3, 7}));
        EXPECT_TRUE(stored[i][8].isNull());
    }
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(dispatcher.pending(4), 4);
}

TEST_F(AddMoviesTest, RememberedValuesComeBackAndBelongToTheCatalogue)
{
    answer({});
    command.AddOneMovieExecute(nullptr);
    EXPECT_EQ(shownType, u"DVD"_qs);
    EXPECT_EQ(shownMarker, u"Нет маркера"_qs);
    EXPECT_TRUE(films().isEmpty()); // an empty memo stores no film
    EXPECT_EQ(GetVar(u"CurentFilmType"_qs), u"0"_qs);

    answer([](TAddMovie& d) {
        d.ComboBoxEx1->setCurrentIndex(3);
        d.ComboBoxEx4->setCurrentIndex(2);
        d.UpDown1->setValue(5);
        d.UpDown2->setValue(9);
    });
    command.AddOneMovieExecute(nullptr);
    answer({}, false);
    command.AddOneMovieExecute(nullptr);
    EXPECT_EQ(shownType, u"VHS"_qs);
    EXPECT_EQ(shownMarker, u"Для продажи"_qs);
    EXPECT_EQ(shownCount, 1);
    EXPECT_EQ(shownRating, 0);

    const QString other = path(u"other.cgdb"_qs);
    CreateNewBase(other);
    command.AddOneMovieExecute(nullptr);
    EXPECT_EQ(shownType, u"DVD"_qs);
}

TEST_F(AddMoviesTest, CancelStoresNothing)
{
    answer(
        [](TAddMovie& d) {
            d.Memo1->setPlainText(u"Not this"_qs);
            d.ComboBoxEx1->setCurrentIndex(2);
        },
        false);
    command.AddOneMovieExecute(nullptr);
    EXPECT_TRUE(films().isEmpty());
    EXPECT_EQ(GetVar(u"CurentFilmType"_qs), QString());
}

TEST_F(AddMoviesTest, TypedCountAndRatingCount)
{
    answer([](TAddMovie& d) {
        d.Memo1->setPlainText(u"Typed"_qs);
        // Typed over the selected text, without touching the arrows.
        d.UpDown1->selectAll();
        QTest::keyClicks(d.UpDown1, u"12"_qs);
        d.UpDown2->selectAll();
        QTest::keyClicks(d.UpDown2, u"8"_qs);
    });
    command.AddOneMovieExecute(nullptr);
    ASSERT_EQ(films().size(), 1);
    EXPECT_EQ(films()[0][6].toInt(), 12);
    EXPECT_EQ(films()[0][7].toInt(), 8);
}

TEST_F(AddMoviesTest, FilmsLandInTheSelectedFolder)
{
    const int folder = InsertFolder(u"Shelf"_qs, 0, 0);
    int selected = folder;
    own.setFolderFilter([&selected] { return selected; });
    answer([](TAddMovie& d) { d.Memo1->setPlainText(u"Filed"_qs); });
    command.AddOneMovieExecute(nullptr);
    selected = 0;
    command.AddOneMovieExecute(nullptr);
    ASSERT_EQ(films().size(), 2);
    EXPECT_EQ(films()[0][8].toInt(), folder);
    EXPECT_TRUE(films()[1][8].isNull());
}

TEST_F(AddMoviesTest, AStoredValueThatIsNoNumberStopsBeforeTheDialog)
{
    SetVar(u"CurentMarker"_qs, u"two"_qs);
    bool shown = false;
    command.showDialog = [&](TAddMovie&) {
        shown = true;
        return int(QDialog::Accepted);
    };
    EXPECT_THROW(command.AddOneMovieExecute(nullptr), EConvertError);
    EXPECT_FALSE(shown);
}

TEST_F(AddMoviesTest, AFailedTitleDoesNotStopTheOthers)
{
    answer([](TAddMovie& d) { d.Memo1->setPlainText(u"before\n"_qs + QString(400, u'x') + u"\nafter"_qs); });
    command.AddOneMovieExecute(nullptr);
    ASSERT_EQ(films().size(), 2);
    EXPECT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(dispatcher.pending(4), 3);
}
