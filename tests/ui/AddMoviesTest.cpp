#include "core/CatalogueError.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueFile.h"
#include "store/FilmOperations.h"
#include "store/StoredVariables.h"
#include "tests/support/CatalogueFixture.h"
#include "ui/AddMoviesCommand.h"
#include "ui/FilmGrid.h"
#include "ui/OwnMoviesGrid.h"
#include "ui/TAddMovie.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

class AddMoviesTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        // The fixture has to be set up before a catalogue can be created, and the grid is prepared
        // and refreshed on that empty catalogue so that later row counts start from nothing.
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
    // The catalogue refuses every title of the column's whole length: over-long lines, cut to
    // it on their way in, fail at the insert.
    void refuseFullLengthTitles()
    {
        ExecuteDDL("CREATE EXCEPTION TITLE_REFUSED 'title refused'");
        ExecuteDDL("CREATE TRIGGER REFUSE_FULL_TITLES FOR ALL_FILMS BEFORE INSERT AS BEGIN "
                   "IF (CHAR_LENGTH(NEW.NAME_U) >= 300) THEN EXCEPTION TITLE_REFUSED; END");
    }
    QList<QVariantList> films()
    {
        return rows(
            u"select f.NAME_U, p.FILM_TYPE, p.QUALITY_RATING, p.ACCESS_RIGHTS, p.MARKER, f.FILM_SEE, "
            "p.DEVICE_COUNT, f.FILM_RATING, p.FOLDER_BASE_ID from FILM_PROPERTIES p join ALL_FILMS f on "
            "f.ID=p.ALL_FILMS_ID order by p.PROPERTIES_ID"_qs);
    }

    // Declaration order matters: `own` takes references to the grid and the dispatcher, and
    // `command` to `own`, so each has to be constructed after what it uses.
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
        // Five lines give four films: the empty line is skipped, while the line of three spaces
        // counts as a title and trailing spaces are kept.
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
        // Columns 1 to 7 in the order of films(): the five combo indexes 3, 2, 1, 2, 1, then count
        // 3 and rating 7.
        EXPECT_EQ(stored[i].mid(1, 7), (QVariantList{3, 2, 1, 2, 1, 3, 7}));
        EXPECT_TRUE(stored[i][8].isNull());
    }
    EXPECT_EQ(grid.rowCount(), 4);
    // One message is pending per title tried. The tests with failing titles show that those are
    // counted too.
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
    makeCatalogue(other);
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
    // An unset variable reads as an empty string, so the type picked before Cancel was not
    // remembered either.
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
    // The filter captures `selected` by reference, so changing the variable redirects the next run
    // without setting a new filter. A value of 0 means no folder and is stored as null.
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
    // Replaces the usual answer with one that just notes the call: the conversion error has to
    // come while the dialog is being prepared, before it is shown.
    command.showDialog = [&](TAddMovie&) {
        shown = true;
        return int(QDialog::Accepted);
    };
    EXPECT_THROW(command.AddOneMovieExecute(nullptr), EConvertError);
    EXPECT_FALSE(shown);
}

TEST_F(AddMoviesTest, AFailedTitleDoesNotStopTheOthers)
{
    refuseFullLengthTitles();
    answer([](TAddMovie& d) { d.Memo1->setPlainText(u"before\n"_qs + QString(400, u'x') + u"\nafter"_qs); });
    command.AddOneMovieExecute(nullptr);
    ASSERT_EQ(films().size(), 2);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Error);
    EXPECT_TRUE(presenter.shown()[0].text.contains(u": 1 из 3."_qs))
        << presenter.shown()[0].text.toStdString();
    EXPECT_EQ(dispatcher.pending(4), 3);
    EXPECT_EQ(grid.rowCount(), 2);
}

TEST_F(AddMoviesTest, OverlongLinesAreCutToTheColumnsLengthAndTheSummarySaysSoOnce)
{
    const QString pair = u"\U0001F3AC"_qs; // one character of two code units
    const QStringList lines{
        u"Short"_qs,         QString(301, u'a'),        QString(300, u'b'),
        QString(1000, u'c'), QString(299, u'd') + pair, // the cut would end inside the pair
    };
    answer([&](TAddMovie& d) { d.Memo1->setPlainText(lines.join(u'\n')); });
    command.AddOneMovieExecute(nullptr);

    QStringList stored;
    for (const QVariantList& film : films())
        stored << film[0].toString();
    EXPECT_EQ(stored, (QStringList{u"Short"_qs, QString(300, u'a'), QString(300, u'b'), QString(300, u'c'),
                                   QString(299, u'd')}));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Information);
    EXPECT_EQ(presenter.shown()[0].text, formatText(Txt(TextId::TxtTitlesCut), {u"300"_qs, u"3"_qs}));
    EXPECT_EQ(grid.rowCount(), 5);
}

TEST_F(AddMoviesTest, CutLinesAreToldInTheFailuresBoxWhenSomeFail)
{
    // A title the catalogue refuses, whatever its length.
    ExecuteDDL("CREATE EXCEPTION TITLE_REFUSED 'title refused'");
    ExecuteDDL("CREATE TRIGGER REFUSE_TITLE FOR ALL_FILMS BEFORE INSERT AS BEGIN "
               "IF (NEW.NAME_U = 'refused') THEN EXCEPTION TITLE_REFUSED; END");
    answer([&](TAddMovie& d) { d.Memo1->setPlainText(u"refused\n"_qs + QString(400, u'l')); });
    command.AddOneMovieExecute(nullptr);
    EXPECT_EQ(films().size(), 1);
    ASSERT_EQ(presenter.shown().size(), 1);
    const QString summary = presenter.shown()[0].text;
    EXPECT_TRUE(summary.startsWith(u"Не удалось добавить фильмов: 1 из 2."_qs)) << summary.toStdString();
    EXPECT_EQ(summary.count(formatText(Txt(TextId::TxtTitlesCut), {u"300"_qs, u"1"_qs})), 1)
        << summary.toStdString();
}

TEST_F(AddMoviesTest, ARememberedCodeOutsideItsTableIsKeptUnlessAnEntryIsPicked)
{
    struct Case {
        const char* what;
        int downPresses;     // on the film type's combo; 0: nothing picked
        QVariantList stored; // film type, quality, access right, marker, seen flag
    };
    const Case cases[] = {
        {"nothing picked", 0, {7, 12, 4, 3, 9}},
        {"a film type picked with the keyboard", 2, {1, 12, 4, 3, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one catalogue, so the previous case's film has to go before films() is
        // expected to return one row.
        execSql(u"delete from FILM_PROPERTIES"_qs);
        SetVar(u"CurentFilmType"_qs, u"7"_qs);
        SetVar(u"CurentFilmQuality"_qs, u"12"_qs);
        SetVar(u"CurentAccessRight"_qs, u"4"_qs);
        SetVar(u"CurentMarker"_qs, u"3"_qs);
        SetVar(u"CurrentFilmSee"_qs, u"9"_qs);
        int shownIndex = 0;
        answer([&](TAddMovie& d) {
            shownIndex = d.ComboBoxEx1->currentIndex();
            d.Memo1->setPlainText(u"Coded"_qs);
            d.activateWindow();
            // Keys go to the focus widget, which exists only in an active window. A failed ASSERT
            // here leaves just this lambda; the button is still clicked afterwards.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            d.ComboBoxEx1->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), d.ComboBoxEx1);
            // From index -1 the first Down selects entry 0 and the second entry 1, which is why
            // the second case stores film type 1. The other four codes stay as remembered.
            for (int i = 0; i < c.downPresses; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        });
        command.AddOneMovieExecute(nullptr);
        EXPECT_EQ(shownIndex, -1); // shown as no entry, as the grid shows it
        const auto stored = films();
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ((QVariantList{stored[0][1], stored[0][2], stored[0][3], stored[0][4], stored[0][5]}),
                  c.stored);
        // The remembered codes must equal the stored ones: a code without an entry is neither
        // reset to 0 nor written back as -1.
        EXPECT_EQ((QVariantList{GetVarInt(u"CurentFilmType"_qs), GetVarInt(u"CurentFilmQuality"_qs),
                                GetVarInt(u"CurentAccessRight"_qs), GetVarInt(u"CurentMarker"_qs),
                                GetVarInt(u"CurrentFilmSee"_qs)}),
                  c.stored);
    }
}

TEST_F(AddMoviesTest, FailuresOfALongListAreToldOnceAtTheEnd)
{
    refuseFullLengthTitles();
    QStringList lines;
    QStringList failing;
    for (int i = 0; i < 250; ++i) {
        if (i % 10 == 3) {
            failing << u"%1 "_qs.arg(i) + QString(400, u'z');
            lines << failing.last();
        } else {
            lines << u"Good %1"_qs.arg(i);
        }
    }
    answer([&](TAddMovie& d) { d.Memo1->setPlainText(lines.join(u'\n')); });
    command.AddOneMovieExecute(nullptr);

    EXPECT_EQ(films().size(), 225);
    EXPECT_EQ(grid.rowCount(), 225);
    EXPECT_EQ(dispatcher.pending(4), 250);
    ASSERT_EQ(presenter.shown().size(), 1);
    const QString summary = presenter.shown()[0].text;
    EXPECT_TRUE(summary.startsWith(u"Не удалось добавить фильмов: 25 из 250."_qs)) << summary.toStdString();
    // The first ten are named, shortened, and the rest summed up by the count.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(summary.contains(u"\"%1 zzz"_qs.arg(i * 10 + 3)), i < 10) << i;
    EXPECT_FALSE(summary.contains(QString(100, u'z')));
    EXPECT_TRUE(summary.contains(u"Ошибка добавления фильма"_qs)) << summary.toStdString();
}

TEST_F(AddMoviesTest, CancelOfTheProgressStopsAFailingListAtOnce)
{
    refuseFullLengthTitles();
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << (i % 2 ? QString(400, u'f') : u"Film %1"_qs.arg(i));
    // Clicks Cancel with the mouse once the progress has gone some way.
    bool progressSeen = false;
    int cancelledAt = -1;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (!progress || !progress->isVisible())
                continue;
            progressSeen = true;
            if (progress->value() < 100)
                return;
            user.stop();
            cancelledAt = progress->value();
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        }
    });
    answer([&](TAddMovie& d) {
        d.Memo1->setPlainText(lines.join(u'\n'));
        user.start();
    });
    command.AddOneMovieExecute(nullptr);

    EXPECT_TRUE(progressSeen);
    ASSERT_GE(cancelledAt, 100);
    const int added = int(films().size());
    EXPECT_GE(added, cancelledAt / 2);
    EXPECT_LE(added, cancelledAt / 2 + 2); // stopped right after the click
    EXPECT_EQ(grid.rowCount(), added);
    ASSERT_EQ(presenter.shown().size(), 1); // one summary, no box in the progress's way
    EXPECT_TRUE(presenter.shown()[0].text.contains(u" из %1."_qs.arg(dispatcher.pending(4))));
}

TEST_F(AddMoviesTest, TheProgressDoesNotShowOverTheSummaryBox)
{
    refuseFullLengthTitles();
    const auto progressVisible = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
                return true;
        }
        return false;
    };
    // A short list and a long one: the first ends before its progress is due, the second shows it.
    for (int count : {2, 250}) {
        SCOPED_TRACE(count);
        presenter.clear();
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << (i == 1 ? QString(400, u'b') : u"Film %1"_qs.arg(i));
        bool visibleAtPresent = true;
        bool visibleWhileUp = true;
        presenter.onPresent = [&](const MessageRequest&) {
            visibleAtPresent = progressVisible();
            // The box stays up while it is read: a progress left behind would show itself once its
            // delay has passed.
            int due = -1;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* progress = qobject_cast<QProgressDialog*>(w))
                    due = std::max(due, progress->minimumDuration());
            }
            visibleWhileUp = due >= 0 && QTest::qWaitFor(progressVisible, due + 500);
        };
        answer([&](TAddMovie& d) { d.Memo1->setPlainText(lines.join(u'\n')); });
        command.AddOneMovieExecute(nullptr);
        presenter.onPresent = {};
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_FALSE(visibleAtPresent);
        EXPECT_FALSE(visibleWhileUp);
    }
}
