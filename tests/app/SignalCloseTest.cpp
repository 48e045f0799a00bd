#include "MainWindowFixture.h"
#include "app/OrderlyClose.h"
#include "app/ProgramLog.h"
#include "app/SignalHandling.h"
#include "app/TMainForm.h"
#include "core/MessageDialogs.h"
#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "store/StoredVariables.h"
#include "ui/FilmGrid.h"
#include "ui/MessageBoxPresenter.h"
#include "ui/OwnMoviesGrid.h"
#include "ui/TAddMovie.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <csignal>

namespace {

// The point of a cell in the grid's cell area.
QPoint cellPoint(const FilmGrid& grid, int column, int row)
{
    // Column positions are in unscrolled coordinates: left 200, scroll 50 and width 80 give x =
    // 200 - 50 + 40 = 190, the middle of the column as shown.
    const int x = grid.columnLeft(column) - grid.horizontalScroll() + grid.columnWidth(column) / 2;
    // Probes downwards until the grid itself reports the wanted cell, so no row height is assumed.
    // The first hit is the cell's top edge, and 2 pixels more land inside it. A cell out of view
    // gives -1, -1, which the caller must check.
    for (int y = 0; y < grid.cellArea()->height(); ++y) {
        const FilmGrid::CellRef cell = grid.cellAt({x, y});
        if (cell.column == column && cell.row == row)
            return {x, y + 2};
    }
    return {-1, -1};
}

// Matches classes derived from T too, so asking for QDialog finds any visible dialog of the
// program.
template <typename T> T* visibleWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    }
    return nullptr;
}

} // namespace

// The program's reaction to the session's signals, inside this process with the real window:
// the handler, the engine's refused shutdown and the orderly close.
class SignalCloseTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        form = std::make_unique<TMainForm>(dispatcher);
        ASSERT_TRUE(form->started());
        closer = std::make_unique<OrderlyClose>(*form);
        QObject::connect(&sessionSignals, &TerminationSignals::received, closer.get(), &OrderlyClose::begin);
        form->show();
        form->activateWindow();
        // Widgets get the keyboard focus only in an active window, and the tests type into
        // whatever has the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        grid = form->layout().NextGrid1;
        title = grid->columnIndex(u"NxTextFilmName"_qs);
    }
    void TearDown() override
    {
        // The closer was built on the form, so it goes first; its connection to sessionSignals
        // ends with it.
        closer.reset();
        form.reset();
        MainWindowFixture::TearDown();
    }

    bool closedInOrder()
    {
        return QTest::qWaitFor([this] { return closer->done() && !form->isVisible(); }, 5000);
    }
    QStringList titles()
    {
        QStringList names;
        for (const QVariantList& row : rows(u"select NAME_U from ALL_FILMS order by ID"_qs))
            names << row[0].toString();
        return names;
    }
    // Opens Add Movie(s), types into it (and opens a question over it), then the signal comes.
    void dialogClosesAsCancelled(bool boxOverTheDialog)
    {
        // The fixture's presenter only records messages; this one puts up real boxes, which the
        // close must then be able to dismiss.
        MessageBoxPresenter boxes;
        MessagePresenter* previous = setMessagePresenter(&boxes);
        int boxAnswer = mrNone;
        bool signalled = false;
        QTimer act;
        act.setInterval(10);
        // Works in steps over several ticks: wait for the dialog, give its memo the focus, and
        // only once it has the focus type and raise the signal.
        QObject::connect(&act, &QTimer::timeout, [&] {
            auto* dialog = visibleWindow<TAddMovie>();
            if (!dialog)
                return;
            if (!dialog->Memo1->hasFocus()) {
                dialog->activateWindow();
                dialog->Memo1->setFocus();
                return;
            }
            // Stopped before the question opens, because the box runs an event loop in which
            // further ticks would type again.
            act.stop();
            QTest::keyClicks(QApplication::focusWidget(), u"not to be stored"_qs);
            if (boxOverTheDialog) {
                // Queued before ShowMsg blocks, so it fires from the box's own event loop, while
                // the box is over the dialog.
                QTimer::singleShot(0, [&] {
                    signalled = true;
                    std::raise(SIGTERM);
                });
                boxAnswer = ShowMsg(u"Delete selected item(s)?"_qs, DialogType::Confirmation, mbYes | mbNo);
            } else {
                signalled = true;
                std::raise(SIGTERM);
            }
        });
        act.start();
        // Queued as well, so that a trigger that blocks while the dialog is open does so inside
        // the wait below.
        QTimer::singleShot(0, form.get(), [this] { form->layout().AddOneMovie->trigger(); });
        // The five seconds for closing start only once the signal has been raised.
        const bool closed = QTest::qWaitFor([&] { return signalled; }, 5000) && closedInOrder();
        // Restored before the ASSERT, which may leave the function; boxes is a local and must not
        // stay installed after it.
        setMessagePresenter(previous);
        ASSERT_TRUE(closed);
        EXPECT_EQ(visibleWindow<QDialog>(), nullptr);
        EXPECT_TRUE(titles().isEmpty());
        EXPECT_EQ(GetVar(u"CurentFilmType"_qs), QString()); // Cancel stores nothing
        if (boxOverTheDialog) {
            // Dismissing a Yes/No box without a choice counts as No, so nothing is confirmed by
            // the close.
            EXPECT_EQ(boxAnswer, mrNo);
        }
        EXPECT_TRUE(stateSaved());
    }
    static bool stateSaved()
    {
        // This value is written by the close, so its presence shows that the window state was
        // saved.
        return RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::wsMaximized);
    }

    // As a member it exists before SetUp runs, so the handlers are in place before this test's
    // form opens a catalogue.
    TerminationSignals sessionSignals;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<OrderlyClose> closer;
    FilmGrid* grid = nullptr;
    int title = -1;
};

TEST_F(SignalCloseTest, TextInTheInputRowIsAddedAsIfEnterHadBeenPressed)
{
    QWidget* inputRow = grid->inputRowArea();
    const int x = grid->columnLeft(title) - grid->horizontalScroll() + grid->columnWidth(title) / 2;
    QTest::mouseClick(inputRow, Qt::LeftButton, {}, {x, inputRow->height() / 2});
    ASSERT_TRUE(QTest::qWaitFor([inputRow] { return inputRow->isAncestorOf(QApplication::focusWidget()); }));
    QTest::keyClicks(QApplication::focusWidget(), u"typed before the signal"_qs);

    for (int signal : {SIGTERM, SIGINT, SIGHUP}) // one close, however many signals come
        std::raise(signal);
    ASSERT_TRUE(closedInOrder());
    // Exactly one title: the three signals must not add the row more than once.
    EXPECT_EQ(titles(), QStringList{u"typed before the signal"_qs});
    EXPECT_TRUE(stateSaved());
}

TEST_F(SignalCloseTest, AFailureWhileClosingIsLoggedNotShown)
{
    // A new token for each run, so the log search below cannot match a line from an earlier one.
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    execSql(u"create exception NO_FILMS_NOW 'no films now %1'"_qs.arg(token));
    // Makes each insert into ALL_FILMS fail, so storing the typed text goes wrong in the middle of
    // the close.
    execSql(
        u"create trigger NO_FILMS_NOW_T for ALL_FILMS before insert as begin exception NO_FILMS_NOW; end"_qs);
    QWidget* inputRow = grid->inputRowArea();
    const int x = grid->columnLeft(title) - grid->horizontalScroll() + grid->columnWidth(title) / 2;
    QTest::mouseClick(inputRow, Qt::LeftButton, {}, {x, inputRow->height() / 2});
    ASSERT_TRUE(QTest::qWaitFor([inputRow] { return inputRow->isAncestorOf(QApplication::focusWidget()); }));
    QTest::keyClicks(QApplication::focusWidget(), u"refused"_qs);

    std::raise(SIGTERM);
    ASSERT_TRUE(closedInOrder());
    EXPECT_TRUE(presenter.shown().isEmpty()); // nobody is there to answer a box
    EXPECT_TRUE(titles().isEmpty());
    // The failed insert must not keep the rest of the close from running.
    EXPECT_TRUE(stateSaved());
    QFile log(logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(token));
}

TEST_F(SignalCloseTest, AnInPlaceEditIsSavedAsIfEnterHadBeenPressed)
{
    addFilm(u"Old title"_qs);
    // The film was added directly to the catalogue, so the grid has to reload before it has a row
    // to click.
    form->ownMovies().RefreshGrid(0, true, true);
    ASSERT_EQ(grid->rowCount(), 1);
    const QPoint cell = cellPoint(*grid, title, 0);
    ASSERT_GE(cell.x(), 0);
    QTest::mouseClick(grid->cellArea(), Qt::LeftButton, {}, cell);
    // F2 edits the selected row, so the click must have taken effect first.
    ASSERT_TRUE(QTest::qWaitFor([this] { return grid->rowSelected(0); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // With the old title selected, the typing replaces it instead of adding to it. No Enter
    // follows; the close has to store the edit.
    editor->selectAll();
    QTest::keyClicks(editor, u"new title"_qs);

    std::raise(SIGTERM);
    ASSERT_TRUE(closedInOrder());
    EXPECT_EQ(titles(), QStringList{u"new title"_qs});
    EXPECT_TRUE(stateSaved());
}

TEST_F(SignalCloseTest, TheAddMoviesDialogClosesAsCancelled)
{
    dialogClosesAsCancelled(false);
}

TEST_F(SignalCloseTest, AMessageBoxOverTheDialogClosesAsCancelledToo)
{
    dialogClosesAsCancelled(true);
}
