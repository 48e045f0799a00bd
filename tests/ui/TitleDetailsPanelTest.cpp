#include "ui/TitleDetailsPanel.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "exchange/TMessagesDispatcher.h"
#include "images/CoverImage.h"
#include "store/CopyTitles.h"
#include "store/TitleDetails.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/WaitFor.h"
#include "ui/FilmGrid.h"
#include "ui/FilmListBinding.h"
#include "ui/OwnMoviesColumns.h"
#include "ui/OwnMoviesGrid.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCompleter>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QUrl>

#include <gmock/gmock.h>

using testing::ElementsAre;
using Field = TitleDetailsPanel::Field;

namespace {

QImage testPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 3) % 256, (x + y) % 256));
    return image;
}

QSize sizeOf(const QByteArray& jpeg)
{
    return QImage::fromData(jpeg, "JPEG").size();
}

} // namespace

class TitleDetailsPanelTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
        window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        grid = new FilmGrid;
        layout->addWidget(grid, 2);
        own = std::make_unique<OwnMoviesGrid>(*grid, dispatcher);
        panel = new TitleDetailsPanel;
        layout->addWidget(panel, 1);
        panel->follow(own->films());
        panel->setUrlOpener([this](const QUrl& url) { opened << url; });
        window->resize(1400, 900);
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

    // Films added and the grid read, as the tab shows them.
    QList<int> films(const QStringList& titles)
    {
        QList<int> ids;
        for (const QString& title : titles)
            ids << addFilm(title);
        own->RefreshGrid(0, true, true);
        return ids;
    }
    int titleOf(int copy)
    {
        return scalar(u"select ALL_FILMS_ID from FILM_PROPERTIES where PROPERTIES_ID=?"_qs, {copy}).toInt();
    }
    void select(const QList<int>& copies)
    {
        for (int row = 0; row < grid->rowCount(); ++row)
            grid->setRowSelected(row, copies.contains(own->films().key(row)));
    }
    void selectAndWait(const QList<int>& copies)
    {
        select(copies);
        const QSet<int32_t> expected(copies.begin(), copies.end());
        const auto shown = [this] {
            const QList<int32_t> keys = panel->shownCopies();
            return QSet<int32_t>(keys.begin(), keys.end());
        };
        ASSERT_SOON(shown() == expected);
    }
    // Gives the editor the focus as a click would, selects its text and types over it.
    void typeInto(QWidget* editor, const QString& text)
    {
        editor->setFocus(Qt::MouseFocusReason);
        ASSERT_SOON(editor->hasFocus());
        KeyboardInput::sendKey(Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            KeyboardInput::sendKey(Qt::Key_Delete);
        else
            KeyboardInput::type(text);
    }
    // Leaves the field for another one of the panel.
    void leave(QWidget* editor)
    {
        QWidget* other = editor == panel->originalTitleEdit ? static_cast<QWidget*>(panel->countriesEdit)
                                                            : static_cast<QWidget*>(panel->originalTitleEdit);
        other->setFocus(Qt::TabFocusReason);
        ASSERT_SOON(!editor->hasFocus());
    }

    TMessagesDispatcher dispatcher;
    std::unique_ptr<QWidget> window;
    FilmGrid* grid = nullptr;
    std::unique_ptr<OwnMoviesGrid> own;
    TitleDetailsPanel* panel = nullptr;
    QList<QUrl> opened;
};

TEST_F(TitleDetailsPanelTest, SelectingAFilmShowsItsDetailsCoverAndLink)
{
    const QList<int> ids = films({u"Alien"_qs, u"Solaris"_qs});
    TitleDetails details;
    details.year = 1979;
    details.originalTitle = u"Alien (original)"_qs;
    details.runtimeMinutes = 117;
    details.plot = u"In space\nno one can hear you scream."_qs;
    details.names[NameRole::Director] = {u"Ridley Scott"_qs};
    details.names[NameRole::Cast] = {u"Sigourney Weaver"_qs, u"Tom Skerritt"_qs};
    details.names[NameRole::Writer] = {u"Dan O'Bannon"_qs};
    details.names[NameRole::Genre] = {u"Horror"_qs, u"Sci-Fi"_qs};
    details.names[NameRole::Country] = {u"UK"_qs, u"USA"_qs};
    saveTitleDetails(titleOf(ids[0]), details);
    const CoverImages images = [] {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        testPicture(200, 300).save(&buffer, "PNG");
        return coverFromData(png);
    }();
    ASSERT_TRUE(images.ok());
    saveTitleCover(titleOf(ids[0]), images.cover, images.thumbnail);
    execSql(u"update ALL_FILMS set ARCHIV_ID=1, ID_IN_ARCHIV=79944, FILM_REVIEW_U='A classic.' where ID=?"_qs,
            {titleOf(ids[0])});

    EXPECT_EQ(panel->note->text(), Txt(TextId::TxtDetailsNoSelection));
    EXPECT_FALSE(panel->yearBox->isVisible());
    selectAndWait({ids[0]});
    EXPECT_TRUE(panel->yearBox->isVisible());
    EXPECT_EQ(panel->titleEdit->text(), u"Alien"_qs);
    EXPECT_EQ(panel->originalTitleEdit->text(), u"Alien (original)"_qs);
    EXPECT_EQ(panel->yearBox->value(), 1979);
    EXPECT_EQ(panel->runtimeBox->value(), 117);
    EXPECT_EQ(panel->directorsEdit->text(), u"Ridley Scott"_qs);
    EXPECT_EQ(panel->castEdit->text(), u"Sigourney Weaver, Tom Skerritt"_qs);
    EXPECT_EQ(panel->writersEdit->text(), u"Dan O'Bannon"_qs);
    EXPECT_EQ(panel->genresEdit->text(), u"Horror, Sci-Fi"_qs);
    EXPECT_EQ(panel->countriesEdit->text(), u"UK, USA"_qs);
    EXPECT_EQ(panel->plotEdit->toPlainText(), details.plot);
    EXPECT_EQ(panel->reviewEdit->toPlainText(), u"A classic."_qs);
    EXPECT_FALSE(panel->cover->pixmap().isNull());
    EXPECT_EQ(panel->thumbnail->pixmap().height(), kThumbnailHeight);
    EXPECT_FALSE(panel->readOnly());

    // The link opens the title's page with a click.
    ASSERT_TRUE(panel->imdbLink->isVisible());
    EXPECT_TRUE(panel->imdbLink->text().contains(u"tt0079944"_qs));
    const QRect link = panel->imdbLink->contentsRect();
    QTest::mouseClick(panel->imdbLink, Qt::LeftButton, {}, QPoint(link.left() + 4, link.center().y()));
    EXPECT_SOON(opened.size() == 1);
    EXPECT_THAT(opened, ElementsAre(QUrl(u"https://www.imdb.com/title/tt0079944/"_qs)));

    // Another film: its own (empty) details, no cover and no link.
    selectAndWait({ids[1]});
    EXPECT_EQ(panel->titleEdit->text(), u"Solaris"_qs);
    EXPECT_EQ(panel->yearBox->value(), panel->yearBox->minimum());
    EXPECT_EQ(panel->yearBox->text(), Txt(TextId::TxtDetailsNotKnown));
    EXPECT_EQ(panel->genresEdit->text(), QString());
    EXPECT_TRUE(panel->cover->pixmap().isNull());
    EXPECT_FALSE(panel->imdbLink->isVisible());
    select({});
    EXPECT_SOON(panel->shownCopies().isEmpty());
    EXPECT_FALSE(panel->yearBox->isVisible());
    EXPECT_TRUE(panel->note->isVisible());
    EXPECT_EQ(panel->note->text(), Txt(TextId::TxtDetailsNoSelection));
}

// Each field typed into with keys and left (or Enter pressed) is stored; the others stay.
TEST_F(TitleDetailsPanelTest, AFieldLeftOrEnteredIsSaved)
{
    const QList<int> ids = films({u"Stalker"_qs});
    const int title = titleOf(ids[0]);
    selectAndWait(ids);
    const struct {
        Field field;
        QString typed;
        bool enter;
        std::function<bool(const TitleDetails&)> stored;
    } cases[] = {
        {Field::Year, u"1979"_qs, true, [](const TitleDetails& d) { return d.year == 1979; }},
        {Field::Runtime, u"161"_qs, false, [](const TitleDetails& d) { return d.runtimeMinutes == 161; }},
        {Field::Genres, u"Drama,  sci-fi , Drama"_qs, false,
         [](const TitleDetails& d) {
             return d.namesOf(NameRole::Genre) == QStringList{u"Drama"_qs, u"sci-fi"_qs};
         }},
        {Field::Directors, u"Andrei Tarkovsky"_qs, true,
         [](const TitleDetails& d) {
             return d.namesOf(NameRole::Director) == QStringList{u"Andrei Tarkovsky"_qs};
         }},
        {Field::OriginalTitle, u"Сталкер"_qs, true,
         [](const TitleDetails& d) { return d.originalTitle == u"Сталкер"_qs; }},
        {Field::Plot, u"A guide leads two men"_qs, false,
         [](const TitleDetails& d) { return d.plot == u"A guide leads two men"_qs; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QWidget* editor = panel->editorOf(c.field);
        typeInto(editor, c.typed);
        if (c.enter) {
            KeyboardInput::sendKey(Qt::Key_Return);
            EXPECT_TRUE(c.stored(readTitleDetails(title)));
        }
        leave(editor);
        EXPECT_TRUE(c.stored(readTitleDetails(title)));
    }
    // Every one is there at the end, and the names as the store made them.
    const TitleDetails all = readTitleDetails(title);
    EXPECT_EQ(all.year, 1979);
    EXPECT_EQ(all.runtimeMinutes, 161);
    EXPECT_EQ(all.namesOf(NameRole::Director), QStringList{u"Andrei Tarkovsky"_qs});
    EXPECT_EQ(panel->genresEdit->text(), u"Drama, sci-fi"_qs);
    EXPECT_TRUE(presenter.shown().isEmpty());

    // The plot is multi-line: Enter starts a line, Ctrl+Enter saves.
    typeInto(panel->plotEdit, u"One"_qs);
    KeyboardInput::sendKey(Qt::Key_Return);
    KeyboardInput::type(u"Two"_qs);
    EXPECT_EQ(readTitleDetails(title).plot, u"A guide leads two men"_qs);
    KeyboardInput::sendKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(readTitleDetails(title).plot, u"One\nTwo"_qs);

    // The review and the title, which the grid shows and saves.
    typeInto(panel->reviewEdit, u"Slow and great."_qs);
    leave(panel->reviewEdit);
    EXPECT_EQ(scalar(u"select FILM_REVIEW_U from ALL_FILMS where ID=?"_qs, {title}).toString(),
              u"Slow and great."_qs);
    typeInto(panel->titleEdit, u"Stalker (1979)"_qs);
    KeyboardInput::sendKey(Qt::Key_Return);
    EXPECT_EQ(scalar(u"select NAME_U from ALL_FILMS where ID=?"_qs, {title}).toString(),
              u"Stalker (1979)"_qs);
    EXPECT_EQ(grid->cellText(OwnColumn::NxTextFilmName, own->films().rowOf(ids[0])), u"Stalker (1979)"_qs);
    // An empty title is not taken.
    typeInto(panel->titleEdit, QString());
    leave(panel->titleEdit);
    EXPECT_EQ(panel->titleEdit->text(), u"Stalker (1979)"_qs);
    EXPECT_EQ(scalar(u"select NAME_U from ALL_FILMS where ID=?"_qs, {title}).toString(),
              u"Stalker (1979)"_qs);
}

TEST_F(TitleDetailsPanelTest, EscapeShowsTheStoredValueAndNothingIsSaved)
{
    const QList<int> ids = films({u"Brazil"_qs});
    TitleDetails details;
    details.year = 1985;
    details.names[NameRole::Genre] = {u"Satire"_qs};
    details.plot = u"Ducts."_qs;
    saveTitleDetails(titleOf(ids[0]), details);
    selectAndWait(ids);
    for (QWidget* editor : {static_cast<QWidget*>(panel->genresEdit), static_cast<QWidget*>(panel->yearBox),
                            static_cast<QWidget*>(panel->plotEdit)}) {
        SCOPED_TRACE(editor->objectName().toStdString());
        typeInto(editor, u"1999"_qs);
        KeyboardInput::sendKey(Qt::Key_Escape);
        EXPECT_TRUE(editor->hasFocus());
        leave(editor);
    }
    EXPECT_EQ(panel->genresEdit->text(), u"Satire"_qs);
    EXPECT_EQ(panel->yearBox->value(), 1985);
    EXPECT_EQ(panel->plotEdit->toPlainText(), u"Ducts."_qs);
    EXPECT_EQ(readTitleDetails(titleOf(ids[0])), details);
}

TEST_F(TitleDetailsPanelTest, SpinBoxesTakeNoYearOrRuntimeOutOfRange)
{
    const QList<int> ids = films({u"Metropolis"_qs});
    const int title = titleOf(ids[0]);
    selectAndWait(ids);
    EXPECT_EQ(panel->yearBox->minimum(), kMinYear - 1); // shows "not known"
    EXPECT_EQ(panel->yearBox->maximum(), maxYear());
    EXPECT_EQ(panel->runtimeBox->minimum(), 0);
    EXPECT_EQ(panel->runtimeBox->maximum(), kMaxRuntimeMinutes);
    for (const QString& typed : {u"1700"_qs, u"3000"_qs, u"99999"_qs}) {
        SCOPED_TRACE(typed.toStdString());
        typeInto(panel->yearBox, typed);
        KeyboardInput::sendKey(Qt::Key_Return);
        typeInto(panel->runtimeBox, typed);
        KeyboardInput::sendKey(Qt::Key_Return);
        leave(panel->runtimeBox);
        const TitleDetails stored = readTitleDetails(title);
        EXPECT_TRUE(stored.year == 0 || (stored.year >= kMinYear && stored.year <= maxYear())) << stored.year;
        EXPECT_NE(stored.year, typed.toInt());
        EXPECT_TRUE(stored.runtimeMinutes >= 0 && stored.runtimeMinutes <= kMaxRuntimeMinutes)
            << stored.runtimeMinutes;
        EXPECT_NE(stored.runtimeMinutes, typed.toInt());
    }
    // Up from the last year there is nothing; the arrows stop at the ends.
    typeInto(panel->yearBox, QString::number(maxYear()));
    KeyboardInput::sendKey(Qt::Key_Up);
    KeyboardInput::sendKey(Qt::Key_Return);
    EXPECT_EQ(readTitleDetails(title).year, maxYear());
    EXPECT_TRUE(presenter.shown().isEmpty());
}

// A value the store refuses is told in one box, and the field shows the stored value again.
TEST_F(TitleDetailsPanelTest, ASaveTheStoreRefusesKeepsTheStoredValue)
{
    const QList<int> ids = films({u"Ran"_qs});
    TitleDetails details;
    details.names[NameRole::Cast] = {u"Tatsuya Nakadai"_qs};
    saveTitleDetails(titleOf(ids[0]), details);
    selectAndWait(ids);
    typeInto(panel->castEdit, QString(kMaxNameLength + 1, u'x'));
    leave(panel->castEdit);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown().first().type, DialogType::Error);
    EXPECT_EQ(panel->castEdit->text(), u"Tatsuya Nakadai"_qs);
    EXPECT_EQ(readTitleDetails(titleOf(ids[0])), details);
}

TEST_F(TitleDetailsPanelTest, SeveralTitlesShowWhatTheyShareAndTakeOneChangeAfterOneConfirmation)
{
    const QList<int> ids = films({u"One"_qs, u"Two"_qs, u"Three"_qs});
    for (int i = 0; i < ids.size(); ++i) {
        TitleDetails details;
        details.year = 1960;
        details.names[NameRole::Genre] = {i == 2 ? u"Comedy"_qs : u"Drama"_qs};
        details.names[NameRole::Director] = {QStringLiteral("Director %1").arg(i)};
        saveTitleDetails(titleOf(ids[i]), details);
    }
    selectAndWait(ids);
    EXPECT_EQ(panel->note->text(), formatTxt(TextId::TxtDetailsSeveral, u"3"_qs));
    EXPECT_EQ(panel->yearBox->value(), 1960);
    EXPECT_EQ(panel->genresEdit->text(), QString());
    EXPECT_EQ(panel->genresEdit->placeholderText(), Txt(TextId::TxtDetailsMixed));
    EXPECT_FALSE(panel->titleEdit->isVisible());
    EXPECT_FALSE(panel->chooseCoverButton->isVisible());

    // Declined: nothing changes.
    presenter.answerNext(mrNo);
    typeInto(panel->genresEdit, u"Noir"_qs);
    leave(panel->genresEdit);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Confirmation);
    EXPECT_EQ(panel->genresEdit->text(), QString());
    EXPECT_EQ(readTitleDetails(titleOf(ids[2])).namesOf(NameRole::Genre), QStringList{u"Comedy"_qs});

    // Confirmed once: every title has it, and only that field changed.
    presenter.clear();
    presenter.answerNext(mrYes);
    typeInto(panel->genresEdit, u"Noir"_qs);
    KeyboardInput::sendKey(Qt::Key_Return);
    leave(panel->genresEdit);
    EXPECT_EQ(presenter.shown().size(), 1);
    for (int i = 0; i < ids.size(); ++i) {
        const TitleDetails stored = readTitleDetails(titleOf(ids[i]));
        EXPECT_EQ(stored.namesOf(NameRole::Genre), QStringList{u"Noir"_qs}) << i;
        EXPECT_EQ(stored.namesOf(NameRole::Director), QStringList{QStringLiteral("Director %1").arg(i)}) << i;
        EXPECT_EQ(stored.year, 1960);
    }
    EXPECT_EQ(panel->genresEdit->text(), u"Noir"_qs);
}

TEST_F(TitleDetailsPanelTest, BeyondTheSharedReadTheCountIsShownAndAChangeReachesEveryTitle)
{
    QStringList titles;
    for (int i = 0; i <= TitleDetailsPanel::kMaxSharedTitles; ++i)
        titles << QStringLiteral("Film %1").arg(i);
    const QList<int> ids = films(titles);
    selectAndWait(ids);
    EXPECT_EQ(panel->note->text(), formatTxt(TextId::TxtDetailsTooMany, QString::number(ids.size())));
    presenter.answerNext(mrYes);
    typeInto(panel->countriesEdit, u"France"_qs);
    KeyboardInput::sendKey(Qt::Key_Return);
    EXPECT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(scalar(u"select count(*) from TITLE_NAMES where NAME_ROLE=5"_qs).toInt(), ids.size());
}

TEST_F(TitleDetailsPanelTest, AFriendsFilmIsShownReadOnly)
{
    execSql(u"INSERT INTO FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) VALUES (5, 'Анна', 2)"_qs);
    const int copy = addFilm(u"Friend's film"_qs);
    execSql(u"UPDATE FILM_PROPERTIES SET FRIEND_ID_LNK=5 WHERE PROPERTIES_ID=?"_qs, {copy});
    TitleDetails details;
    details.year = 2001;
    details.names[NameRole::Genre] = {u"Drama"_qs};
    saveTitleDetails(titleOf(copy), details);
    panel->showCopies({copy});
    EXPECT_TRUE(panel->readOnly());
    EXPECT_EQ(panel->note->text(), Txt(TextId::TxtDetailsReadOnly));
    EXPECT_EQ(panel->yearBox->value(), 2001);
    EXPECT_EQ(panel->genresEdit->text(), u"Drama"_qs);
    EXPECT_TRUE(panel->genresEdit->isReadOnly());
    EXPECT_TRUE(panel->yearBox->isReadOnly());
    EXPECT_TRUE(panel->plotEdit->isReadOnly());
    EXPECT_FALSE(panel->chooseCoverButton->isVisible());
    typeInto(panel->genresEdit, u"Comedy"_qs);
    leave(panel->genresEdit);
    typeInto(panel->yearBox, u"1990"_qs);
    KeyboardInput::sendKey(Qt::Key_Return);
    EXPECT_EQ(readTitleDetails(titleOf(copy)), details);
    EXPECT_FALSE(panel->setCoverFromFile(u"/nonexistent.png"_qs));
    EXPECT_TRUE(readTitleCover(titleOf(copy)).isEmpty());
    EXPECT_TRUE(presenter.shown().isEmpty());
}

// A cover chosen or dropped is stored scaled, with its thumbnail; one the readers refuse is
// told in one plain box and leaves the stored cover as it was.
TEST_F(TitleDetailsPanelTest, ACoverChosenOrDroppedIsStoredAndARefusedOneIsNot)
{
    const QList<int> ids = films({u"Vertigo"_qs});
    const int title = titleOf(ids[0]);
    selectAndWait(ids);
    const QString tall = path(u"tall.png"_qs);
    ASSERT_TRUE(testPicture(800, 1200).save(tall, "PNG"));
    QString chosen = tall;
    panel->setCoverChooser([&] { return chosen; });
    QTest::mouseClick(panel->chooseCoverButton, Qt::LeftButton);
    const QByteArray cover = readTitleCover(title);
    EXPECT_EQ(sizeOf(cover), QSize(400, 600));
    EXPECT_LE(cover.size(), kMaxCoverBytes);
    EXPECT_EQ(sizeOf(readTitleThumbnail(title)).height(), kThumbnailHeight);
    EXPECT_FALSE(panel->cover->pixmap().isNull());
    EXPECT_TRUE(panel->removeCoverButton->isVisible());

    // Dropped from a file manager.
    const QString wide = path(u"wide.jpg"_qs);
    ASSERT_TRUE(testPicture(300, 200).save(wide, "JPEG"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(wide)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &drop);
    EXPECT_EQ(sizeOf(readTitleCover(title)), QSize(300, 200));
    const QByteArray stored = readTitleCover(title);

    // A file that is no image, chosen: one warning naming it, the cover as it was.
    const QString text = path(u"notes.png"_qs);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not an image\n");
    file.close();
    chosen = text;
    QTest::mouseClick(panel->chooseCoverButton, Qt::LeftButton);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Warning);
    EXPECT_EQ(presenter.shown()[0].text, formatTxt(TextId::ErrCoverUnreadable, u"notes.png"_qs));
    EXPECT_EQ(readTitleCover(title), stored);

    QTest::mouseClick(panel->removeCoverButton, Qt::LeftButton);
    EXPECT_TRUE(readTitleCover(title).isEmpty());
    EXPECT_TRUE(readTitleThumbnail(title).isEmpty());
    EXPECT_TRUE(panel->cover->pixmap().isNull());
}

// The names in a list complete from those the catalogue holds, after the last comma.
TEST_F(TitleDetailsPanelTest, NamesCompleteFromTheCatalogueAfterTheLastComma)
{
    const QList<int> ids = films({u"Aliens"_qs, u"Blade Runner"_qs});
    TitleDetails details;
    details.names[NameRole::Director] = {u"James Cameron"_qs};
    details.names[NameRole::Cast] = {u"Sigourney Weaver"_qs};
    saveTitleDetails(titleOf(ids[0]), details);
    selectAndWait({ids[1]});
    typeInto(panel->directorsEdit, u"Ridley Scott, jam"_qs);
    QCompleter* completer = panel->directorsEdit->completer();
    ASSERT_NE(completer, nullptr);
    ASSERT_SOON(completer->popup()->isVisible());
    // People are one kind of name: the cast's names are offered for directors too.
    EXPECT_EQ(completer->completionCount(), 1);
    EXPECT_EQ(completer->currentCompletion(), u"Ridley Scott, James Cameron"_qs);
    KeyboardInput::sendKey(Qt::Key_Down);
    KeyboardInput::sendKey(Qt::Key_Return);
    EXPECT_SOON(!completer->popup()->isVisible());
    EXPECT_EQ(panel->directorsEdit->text(), u"Ridley Scott, James Cameron"_qs);
    leave(panel->directorsEdit);
    EXPECT_EQ(readTitleDetails(titleOf(ids[1])).namesOf(NameRole::Director),
              (QStringList{u"Ridley Scott"_qs, u"James Cameron"_qs}));
}
