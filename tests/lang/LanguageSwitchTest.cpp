#include "app/ProgramLog.h"
#include "app/TMainForm.h"
#include "core/CodeTables.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "lang/Language.h"
#include "lang/LanguageList.h"
#include "lang/SharedTexts.h"
#include "store/FilmOperations.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/WaitFor.h"
#include "ui/FilmGrid.h"
#include "ui/FolderTree.h"
#include "ui/FriendsMoviesColumns.h"
#include "ui/FriendsTab.h"
#include "ui/OwnMoviesColumns.h"
#include "ui/OwnMoviesGrid.h"
#include "ui/TAddMovie.h"
#include "ui/TDetailsForm.h"
#include "ui/TRegistrationWizard.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace OwnColumn;

namespace {

// The folder comes in as a macro from the build. Tests work on copies of its files, because some
// of them delete the whole language folder.
const QString kShipped = QStringLiteral(REELBOOK_LANGUAGES_DIR);

// Every text the window shows or hints, with where it stands.
QStringList windowTexts(QWidget& window)
{
    // Entries keep the order in which they are found, and a text shown in two places gives two
    // entries. The comparison with the acceptance file relies on both.
    QStringList texts;
    const auto add = [&](const QObject* where, const QString& text) {
        // Empty texts leave no entry, so a text that a language has emptied can't be noticed
        // through this list; such cases are checked on the control itself.
        if (!text.isEmpty())
            texts << where->objectName() + u": "_qs + text;
    };
    for (const QAction* a : window.findChildren<QAction*>()) {
        if (a->objectName() == u"PrepereNextGrid"_qs)
            continue; // no user sees it
        if (a->objectName().startsWith(u"TBLanguageItem"_qs))
            continue; // each language is named in itself
        add(a, a->text());
        // QAction gives its text as the tip when no tip is set, so one action can add the same
        // entry twice, as NxRateFilm2 does in the acceptance test.
        add(a, a->toolTip());
        add(a, a->statusTip());
    }
    for (const QMenu* m : window.findChildren<QMenu*>())
        add(m, m->title());
    for (const QLabel* l : window.findChildren<QLabel*>())
        add(l, l->text());
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>())
        add(b, b->text());
    for (const QDockWidget* d : window.findChildren<QDockWidget*>())
        add(d, d->windowTitle());
    for (const QGroupBox* g : window.findChildren<QGroupBox*>())
        add(g, g->title());
    for (const QTabWidget* t : window.findChildren<QTabWidget*>()) {
        // Tabs, list items, tree items and grid columns are not child objects with a text of their
        // own, so findChildren() can't reach them and each container is walked by index.
        for (int i = 0; i < t->count(); ++i)
            add(t, t->tabText(i));
    }
    for (const QListWidget* l : window.findChildren<QListWidget*>()) {
        for (int i = 0; i < l->count(); ++i)
            add(l, l->item(i)->text());
    }
    for (const QTreeWidget* t : window.findChildren<QTreeWidget*>()) {
        // Just the top level of a tree is read, and of that the first column.
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            add(t, t->topLevelItem(i)->text(0));
    }
    for (const FilmGrid* g : window.findChildren<FilmGrid*>()) {
        for (int c = 0; c < g->columnCount(); ++c) {
            const GridColumn& column = g->column(c);
            // Both conditions are needed: a column of this name that is visible is still
            // collected.
            if (!column.visible && column.name.startsWith(u"NxNumberBaseId"_qs))
                continue;
            // These columns are left out whether they are visible or not.
            if (column.name.startsWith(u"NxCheckPriznak"_qs))
                continue;
            add(g, column.header);
            add(g, column.inputCaption);
            for (const QString& item : column.items)
                add(g, item);
            // displayText() gives the words a cell shows for its code, so the code tables are
            // covered as well as the headers. A grid without rows adds no cell texts, which is why
            // a test adds a film first.
            for (int r = 0; r < g->rowCount(); ++r)
                add(g, g->displayText(c, r));
        }
    }
    return texts;
}

// The texts alone, without where they stand.
QStringList shownTexts(QWidget& window)
{
    QStringList texts = windowTexts(window);
    // Cuts at the first ": ", which ends the object name, so a text with a colon of its own stays
    // whole: "Label1: Name: x" becomes "Name: x". An object without a name gives an entry that
    // starts with the separator, and the cut works there too.
    for (QString& text : texts)
        text = text.mid(text.indexOf(u": "_qs) + 2);
    return texts;
}

// Reads the caption Qt gives a standard button, without showing the box. A new box is made for
// each call, so the caption is the one of the language in use at that moment. The ampersand that
// marks the shortcut letter is taken out, so "&Yes" and "Yes" compare equal.
QString buttonText(QMessageBox::StandardButton which)
{
    QMessageBox box(QMessageBox::Question, u"t"_qs, u"x"_qs, which);
    return box.button(which)->text().remove(QLatin1Char('&'));
}

} // namespace

class LanguageSwitchTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the language folder is made inside the folder it
        // provides.
        MainWindowFixture::SetUp();
        languages = m_dir.filePath(u"program/Languages"_qs);
        QDir().mkpath(languages);
        for (const char* name : {"English.ini", "Russian.ini"})
            QFile::copy(kShipped + u'/' + QLatin1String(name), languages + u'/' + QLatin1String(name));
        // From here on the lookup sees this folder alone, so languages installed on the machine
        // can't change the number or the order of the menu items.
        overrideLanguageFolders({languages});
    }
    void TearDown() override
    {
        // Undoes SetUp() and whatever the test switched to. Without it the next test in the same
        // process would start with this test's language and shared texts.
        overrideLanguageFolders({});
        resetCurrentLanguage();
        applySharedTexts(Language());
        MainWindowFixture::TearDown();
    }
    // Puts a value where the program keeps its settings. For the language file it takes effect at
    // the next start, so it goes before the TMainForm is built.
    static void store(const QString& name, const QString& value)
    {
        WriteRegValue(HKEY_CURRENT_USER, kProgramKey, name, value, rtString);
    }
    static QString stored(const QString& name)
    {
        return ReadRegValue(HKEY_CURRENT_USER, kProgramKey, name).toText();
    }
    // Creates the file or replaces its whole content. It returns nothing because ASSERT_TRUE can
    // only be used in a function returning void. A form lists the files when it starts, so the
    // call comes before the constructor.
    void writeLanguage(const QString& name, const QByteArray& text)
    {
        QFile file(languages + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A film whose copy has codes other than the first in each code table.
    static void addCodedFilm(TMainForm& form)
    {
        // The numbers are places in the code tables, counted from 0. A film type of 2 is the third
        // entry, "File" in English and "Файл" in Russian, and a quality of 4 is the fifth. Code 0
        // would prove little, because a cell that lost its code could look the same.
        TFilm film;
        film.name = u"Coded"_qs;
        TFilmProperties props;
        props.mediaCount = 2;
        props.filmType = 2;
        props.quality = 4;
        props.accessRights = 1;
        props.marker = 2;
        InsertFilm(film, props);
        // InsertFilm() is not called through the form, so the tree is refreshed for the form to
        // take up the new film.
        form.folderTree().RefreshTree();
    }
    // The Columns submenu's item of the column.
    static QAction* columnItem(QMenu& menu, int column)
    {
        // The item is found by the column number in its data, because its text changes with the
        // language. Whole QVariants are compared, so an item without data does not pass for column
        // 0, as it would after toInt(). The result is nullptr when no item carries the number.
        for (QAction* item : menu.actions()) {
            if (item->data() == QVariant(column))
                return item;
        }
        return nullptr;
    }
    static QAction* languageItem(TMainForm& form, const QString& name)
    {
        // Each language is named in itself, so the same name finds the item whichever language is
        // in use. The name has to match exactly, and the result is nullptr when no such language
        // is listed.
        for (QAction* item : form.layout().TBLanguage->actions()) {
            if (item->text() == name)
                return item;
        }
        return nullptr;
    }

    QString languages;
};

TEST_F(LanguageSwitchTest, ALocaleWithoutItsFileStartsInEnglishWithNoRussianLeft)
{
    // The tests' locale has no Windows language identifier: the 1033 file is taken.
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    // Nothing was stored before, so this value was written by the form itself after it chose a
    // language at start.
    EXPECT_EQ(stored(SettingKeys::LangFile), u"English.ini"_qs);
    EXPECT_EQ(currentLanguageIndex(), 0);
    // Gives the grid a row, so that the search below also covers cell texts that come from the
    // code tables.
    addCodedFilm(form);
    form.friendsTab().RefreshFriends();
    // filter() keeps the entries that match, so an empty list means that no collected text has a
    // Cyrillic letter. A failure prints the entries with their object names, which tells where the
    // text stands.
    const QStringList russian = windowTexts(form).filter(QRegularExpression(u"\\p{Cyrillic}"_qs));
    EXPECT_TRUE(russian.isEmpty()) << russian.join(u'\n').toStdString();
    EXPECT_EQ(form.layout().PageControl1->tabText(1), u"Friends Movies"_qs);
    EXPECT_EQ(form.layout().NextGrid1->column(NxComboBoxDeviceType).header, u"Medium"_qs);

    // Dialogs made now take the language in use.
    TAddMovie addMovie;
    EXPECT_EQ(addMovie.windowTitle(), u"Add Movie(s)"_qs);
    EXPECT_EQ(addMovie.BitBtn2->text(), u"Cancel"_qs);
    EXPECT_EQ(addMovie.ComboBoxEx5->itemText(1), u"Not seen"_qs);
    TRegistrationWizard wizard(dispatcher);
    const QStringList wizardRussian = windowTexts(wizard).filter(QRegularExpression(u"\\p{Cyrillic}"_qs));
    // The wizard's terms of use stay as they are; they are no label.
    EXPECT_TRUE(wizardRussian.isEmpty()) << wizardRussian.join(u'\n').toStdString();
    EXPECT_EQ(wizard.Button6->text(), u"&Cancel"_qs);
    EXPECT_EQ(wizard.BitBtn1->text(), u"Copy to Clipboard"_qs);
    TDetailsForm details;
    const QStringList detailsRussian = windowTexts(details).filter(QRegularExpression(u"\\p{Cyrillic}"_qs));
    EXPECT_TRUE(detailsRussian.isEmpty()) << detailsRussian.join(u'\n').toStdString();
    EXPECT_EQ(details.BitBtn2->text(), u"Copy to Clipboard"_qs);
    EXPECT_EQ(details.ShowPassword->text(), u"Show password"_qs);
}

TEST_F(LanguageSwitchTest, TheMenuSwitchesAtOnceKeepingEveryCode)
{
    store(SettingKeys::LangFile, u"eNGLISH.ini"_qs);
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    EXPECT_EQ(stored(SettingKeys::LangFile), u"English.ini"_qs);
    QMenu& menu = *form.layout().TBLanguage;
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), u"English"_qs);
    EXPECT_EQ(menu.actions()[1]->text(), u"Русский"_qs);
    for (QAction* item : menu.actions())
        EXPECT_TRUE(item->isCheckable());

    addCodedFilm(form);
    FilmGrid& grid = *form.layout().NextGrid1;
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.displayText(NxComboBoxDeviceType, 0), u"File"_qs);
    EXPECT_EQ(grid.displayText(NxComboBoxFilmQuality, 0), u"Handheld camera recording"_qs);
    // The Columns menus copy the headers; they are renamed with them.
    QAction* titleItem = columnItem(*form.layout().TBXOwnMovies, NxTextFilmName);
    QAction* friendsItem = columnItem(*form.layout().TBXFriendsMovies, FriendsColumn::NxRateFilm2);
    ASSERT_NE(titleItem, nullptr);
    ASSERT_NE(friendsItem, nullptr);
    EXPECT_EQ(titleItem->text(), u"Title"_qs);
    EXPECT_EQ(friendsItem->text(), u"Rating"_qs);
    EXPECT_EQ(buttonText(QMessageBox::Yes), u"Yes"_qs);

    form.show();
    QApplication::setActiveWindow(&form);
    grid.cellArea()->setFocus();
    ASSERT_SOON(QApplication::focusWidget() != nullptr);
    // A bare Alt goes by without a switch.
    ASSERT_TRUE(KeyboardInput::sendKey(Qt::Key_Alt));
    EXPECT_EQ(currentLanguageIndex(), 0);
    // Alt+L opens the Language menu at its first item; Down and Return take the second.
    ASSERT_TRUE(KeyboardInput::sendKey(Qt::Key_L, Qt::AltModifier));
    ASSERT_SOON(QApplication::activePopupWidget() == &menu);
    ASSERT_SOON(menu.activeAction() == menu.actions()[0]);
    KeyboardInput::sendKey(Qt::Key_Down);
    KeyboardInput::sendKey(Qt::Key_Return);
    ASSERT_SOON(currentLanguageIndex() == 1);
    EXPECT_EQ(stored(SettingKeys::LangFile), u"Russian.ini"_qs);

    // Tabs, panels, menus, headers and the code tables' texts, with the same codes.
    EXPECT_EQ(form.layout().PageControl1->tabText(0), u"Мои фильмы"_qs);
    EXPECT_EQ(form.layout().TBXDockableFolders->windowTitle(), u"Папки"_qs);
    EXPECT_EQ(form.friendsTab().TBXDockableFriendList->windowTitle(), u"Список друзей"_qs);
    EXPECT_EQ(form.layout().TBLanguage->title(), u"Язык (&Language)"_qs);
    EXPECT_EQ(form.layout().FileOpen->toolTip(), u"Открыть"_qs);
    EXPECT_EQ(form.layout().TBXOwnMovies->title(), u"Мои фильмы"_qs);
    EXPECT_EQ(grid.column(NxComboBoxDeviceType).header, u"Носитель"_qs);
    EXPECT_EQ(grid.column(NxTextFilmName).inputCaption, u"Щёлкните здесь, чтобы добавить фильм"_qs);
    EXPECT_EQ(form.friendsTab().NextGrid2->column(FriendsColumn::NxRateFilm2).header, u"Рейтинг"_qs);
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.cellInt(NxComboBoxDeviceType, 0), 2);
    EXPECT_EQ(grid.cellInt(NxComboBoxFilmQuality, 0), 4);
    EXPECT_EQ(grid.cellInt(NxComboBoxAccess_Rights, 0), 1);
    EXPECT_EQ(grid.cellInt(NxComboBoxMarket, 0), 2);
    EXPECT_EQ(grid.displayText(NxComboBoxDeviceType, 0), u"Файл"_qs);
    EXPECT_EQ(grid.displayText(NxComboBoxMarket, 0), u"Для продажи"_qs);
    EXPECT_EQ(form.folderTree().tree()->topLevelItem(0)->text(0), u"Корень"_qs);
    EXPECT_EQ(titleItem->text(), u"Название"_qs);
    EXPECT_EQ(friendsItem->text(), u"Рейтинг"_qs);
    EXPECT_EQ(form.layout().TBSIColumns->title(), u"&Колонки"_qs);
    EXPECT_EQ(form.layout().TBXFriendsMovies->title(), u"Фильмы друзей"_qs);
    EXPECT_EQ(form.layout().TBXHideCaptions->text(), u"Скрыть подписи"_qs);
    {
        // A details dialog made now is in the new language, the wizard's copy text on both buttons.
        TDetailsForm details(&form);
        EXPECT_EQ(details.windowTitle(), u"Мои данные"_qs);
        EXPECT_EQ(details.Label1->text(), u"Псевдоним:"_qs);
        EXPECT_EQ(details.Button1->text(), u"ОК"_qs);
        EXPECT_EQ(details.BitBtn1->text(), u"Копировать в буфер обмена"_qs);
        EXPECT_EQ(details.BitBtn2->text(), u"Копировать в буфер обмена"_qs);
        const QStringList latin = shownTexts(details).filter(QRegularExpression(u"[A-Za-z]"_qs));
        EXPECT_TRUE(latin.isEmpty()) << latin.join(u'\n').toStdString();
    }
    // Qt's own texts follow.
    EXPECT_EQ(buttonText(QMessageBox::Yes), u"Да"_qs);
    // The catalogue was not read again: the codes above are the grid's own.
    EXPECT_EQ(scalar(u"select FILM_TYPE from FILM_PROPERTIES"_qs).toInt(), 2);

    // A quick second click on the same item applies it again, and nothing else happens.
    menu.actions()[1]->trigger();
    menu.actions()[1]->trigger();
    EXPECT_EQ(currentLanguageIndex(), 1);
    EXPECT_EQ(grid.displayText(NxComboBoxDeviceType, 0), u"Файл"_qs);
    EXPECT_TRUE(presenter.shown().isEmpty());

    // And back.
    languageItem(form, u"English"_qs)->trigger();
    EXPECT_EQ(stored(SettingKeys::LangFile), u"English.ini"_qs);
    EXPECT_EQ(grid.displayText(NxComboBoxDeviceType, 0), u"File"_qs);
    EXPECT_EQ(titleItem->text(), u"Title"_qs);
    EXPECT_EQ(buttonText(QMessageBox::Yes), u"Yes"_qs);
}

TEST_F(LanguageSwitchTest, TheMenuChecksTheLanguageInUseAlone)
{
    store(SettingKeys::LangFile, u"Russian.ini"_qs);
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    QMenu& menu = *form.layout().TBLanguage;
    ASSERT_EQ(menu.actions().size(), 2);
    const auto checked = [&menu] {
        QStringList names;
        for (const QAction* item : menu.actions()) {
            EXPECT_TRUE(item->isCheckable()) << item->text().toStdString();
            if (item->isChecked())
                names << item->text();
        }
        return names;
    };
    EXPECT_EQ(checked(), QStringList{u"Русский"_qs});

    // Through the menu as a user opens it: Alt+L, then the first item.
    form.show();
    QApplication::setActiveWindow(&form);
    form.layout().NextGrid1->cellArea()->setFocus();
    ASSERT_SOON(QApplication::focusWidget() != nullptr);
    ASSERT_TRUE(KeyboardInput::sendKey(Qt::Key_L, Qt::AltModifier));
    ASSERT_SOON(QApplication::activePopupWidget() == &menu);
    ASSERT_SOON(menu.activeAction() == menu.actions()[0]);
    KeyboardInput::sendKey(Qt::Key_Return);
    ASSERT_SOON(currentLanguageIndex() == 0);
    EXPECT_EQ(checked(), QStringList{u"English"_qs});

    // The checked item clicked again stays checked.
    languageItem(form, u"English"_qs)->trigger();
    EXPECT_EQ(checked(), QStringList{u"English"_qs});
    languageItem(form, u"Русский"_qs)->trigger();
    EXPECT_EQ(currentLanguageIndex(), 1);
    EXPECT_EQ(checked(), QStringList{u"Русский"_qs});
    EXPECT_TRUE(presenter.shown().isEmpty());
}

TEST_F(LanguageSwitchTest, AKeyTheFileLacksEmptiesItsText)
{
    // Just three texts are given: key 1 of [const] for the first tab, key 31 for the first film
    // type and key 1 of [headers] for the title column. The checks below take texts on both sides
    // of that line.
    writeLanguage(u"Partial.ini"_qs, "[Language]\nLanguage=Partial\nLangId=1031\n[const]\n1=Eigene Filme\n"
                                     "31=DVD\n[Headers]\n1=Titel\n");
    store(SettingKeys::LangFile, u"partial.ini"_qs);
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    EXPECT_EQ(currentLanguageIndex(), 1); // English, Partial, Russian
    EXPECT_EQ(form.layout().TBLanguage->actions().size(), 3);
    EXPECT_EQ(form.layout().PageControl1->tabText(0), u"Eigene Filme"_qs);
    // A key that is absent gives an empty text. Neither the built-in text nor one from another
    // language steps in.
    EXPECT_EQ(form.layout().PageControl1->tabText(1), QString());
    EXPECT_EQ(form.layout().TBXDockableFolders->windowTitle(), QString());
    EXPECT_EQ(form.layout().FileNew->text(), QString());
    EXPECT_EQ(form.layout().NextGrid1->column(NxTextFilmName).header, u"Titel"_qs);
    EXPECT_EQ(form.layout().NextGrid1->column(NxComboBoxDeviceType).header, QString());
    EXPECT_EQ(Txt(TextId::ErrOpenBase), QString());
    // The hidden key columns keep their headers.
    EXPECT_EQ(form.layout().NextGrid1->column(NxNumberBaseId).header, u"BaseID"_qs);
    EXPECT_EQ(columnItem(*form.layout().TBXOwnMovies, NxTextFilmName)->text(), u"Titel"_qs);
    EXPECT_EQ(columnItem(*form.layout().TBXOwnMovies, NxComboBoxDeviceType)->text(), QString());
    EXPECT_EQ(form.layout().TBSIColumns->title(), QString());
    // The submenu's title comes from the same key as the first tab, so it is filled although the
    // menu around it has lost its own title.
    EXPECT_EQ(form.layout().TBXOwnMovies->title(), u"Eigene Filme"_qs);

    // Another language fills what this one left empty, the Columns items too.
    languageItem(form, u"English"_qs)->trigger();
    // Pairs each Columns submenu with the grid whose headers it copies, so that one loop checks
    // both.
    const struct {
        QMenu* menu;
        const FilmGrid* grid;
    } menus[] = {{form.layout().TBXOwnMovies, form.layout().NextGrid1},
                 {form.layout().TBXFriendsMovies, form.friendsTab().NextGrid2}};
    for (const auto& m : menus) {
        for (QAction* item : m.menu->actions()) {
            const int column = item->data().toInt();
            // The header of column 0 may be empty, so for that column only the match with the grid
            // is required.
            if (column != 0) {
                EXPECT_FALSE(item->text().isEmpty()) << column;
            }
            EXPECT_EQ(item->text(), m.grid->column(column).header) << column;
        }
    }
    EXPECT_EQ(columnItem(*form.layout().TBXOwnMovies, NxComboBoxDeviceType)->text(), u"Medium"_qs);
    EXPECT_EQ(form.layout().TBSIColumns->title(), u"&Columns"_qs);
}

TEST_F(LanguageSwitchTest, WithoutLanguageFilesTheBuiltInTextsStay)
{
    QDir(languages).removeRecursively();
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    // An index of -1 stands for no language at all, so no file has been applied and the menu has
    // no items.
    EXPECT_EQ(currentLanguageIndex(), -1);
    EXPECT_TRUE(form.layout().TBLanguage->actions().isEmpty());
    EXPECT_EQ(stored(SettingKeys::LangFile), u"0"_qs); // never written
    EXPECT_EQ(form.layout().PageControl1->tabText(0), u"Own Movies"_qs);
    // The built-in texts mix languages: the tab is in English and this header in Russian. Seeing
    // both together shows that no file has replaced them.
    EXPECT_EQ(form.layout().NextGrid1->column(NxComboBoxDeviceType).header, u"Носитель"_qs);
}

// The acceptance scenarios run on a language file of the built-in texts; it must be exactly that.
TEST_F(LanguageSwitchTest, TheAcceptanceFileOfBuiltInTextsChangesNothing)
{
    // The first form has to start without files, so that the list taken from it holds the built-in
    // texts alone.
    QDir(languages).removeRecursively();
    QStringList builtIn;
    {
        TMainForm form(dispatcher);
        ASSERT_TRUE(form.started());
        builtIn = windowTexts(form);
        // The form is closed and destroyed at the end of this block, before the folder comes back,
        // so the second form makes a start of its own.
        form.close();
    }
    QDir().mkpath(languages);
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(REELBOOK_ACCEPTANCE_DIR "/Builtin.ini"), languages + u"/Builtin.ini"_qs));
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    // Builtin.ini is the single file in the folder, so index 0 proves that it was found and
    // applied.
    ASSERT_EQ(currentLanguageIndex(), 0);
    QStringList fromFile = windowTexts(form);
    // The first form had no language items, so entries of objects with such names can stand in the
    // second list alone and would spoil the comparison. windowTexts() leaves out the actions so
    // named, and this takes care of other kinds of objects.
    fromFile.removeIf([](const QString& t) { return t.startsWith(u"TBLanguageItem"_qs); });
    // [Headers] 5 serves both grids, whose built-in headers differ ("Рейтинг" and "Rating"); the
    // column's Columns item (its text and its tip) shows the header.
    builtIn.removeOne(u"NextGrid2: Rating"_qs);
    EXPECT_TRUE(fromFile.removeOne(u"NextGrid2: Рейтинг"_qs));
    for (int shown = 0; shown < 2; ++shown) {
        EXPECT_TRUE(builtIn.removeOne(u"NxRateFilm2: Rating"_qs));
        EXPECT_TRUE(fromFile.removeOne(u"NxRateFilm2: Рейтинг"_qs));
    }
    // Joining the lists makes their order count too, and a failure shows both as plain text.
    EXPECT_EQ(fromFile.join(u'\n').toStdString(), builtIn.join(u'\n').toStdString());
    // Message texts as the message dialog shows them: the file writes its line breaks as #13.
    for (int i = 0; i < static_cast<int>(TextId::Count); ++i) {
        const auto id = static_cast<TextId>(i);
        EXPECT_EQ(expandLineBreaks(Txt(id)).toStdString(), expandLineBreaks(defaultTxt(id)).toStdString())
            << txtName(id);
    }
    // The order matters as much as the words, since a film stores its quality as a place in this
    // table.
    EXPECT_EQ(codeTable(CodeTableId::Quality).join(u'|'),
              u"DVD качество|Video CD|Сжато DivX|Экранка|Съемка ручной камерой"_qs);
    TAddMovie addMovie;
    EXPECT_EQ(addMovie.windowTitle(), u"Add Movie(s)"_qs);
    TRegistrationWizard wizard(dispatcher);
    EXPECT_EQ(wizard.windowTitle(), u"Регистрация"_qs);
    EXPECT_EQ(wizard.Button5->text(), u"< &Back"_qs);
}

TEST_F(LanguageSwitchTest, WhatAFileGetsWrongIsLoggedOnceAndTheRestApplies)
{
    writeLanguage(u"Broken.ini"_qs, "[Language]\nLanguage=Broken\nLangId=1031\n[const]\n1=First\n1=Second\n"
                                    "no equals sign here\n2=Friends\n");
    store(SettingKeys::LangFile, u"broken.ini"_qs);
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    // Of a repeated key the first value counts, so "Second" is dropped.
    EXPECT_EQ(form.layout().PageControl1->tabText(0), u"First"_qs);
    EXPECT_EQ(form.layout().PageControl1->tabText(1), u"Friends"_qs);
    // Away and back: the file is read again, its faults are not logged again.
    languageItem(form, u"English"_qs)->trigger();
    languageItem(form, u"Broken"_qs)->trigger();
    EXPECT_EQ(form.layout().PageControl1->tabText(0), u"First"_qs);
    EXPECT_TRUE(presenter.shown().isEmpty());

    QFile log(logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << logFilePath().toStdString();
    QStringList lines;
    // The full path with its colon picks out the entries about this file, whatever else the
    // program has logged.
    const QString broken = languages + u"/Broken.ini:"_qs;
    // Splitting the bytes before decoding is sound, because in UTF-8 a line feed byte is never
    // part of another character.
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (QString::fromUtf8(line).contains(broken))
            lines << QString::fromUtf8(line);
    }
    // Exactly two lines, one for each fault, although the file has been applied twice by now.
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains(u"Broken.ini:6: repeated key"_qs));
    EXPECT_TRUE(lines[1].contains(u"Broken.ini:7: line without a key"_qs));
}

TEST_F(LanguageSwitchTest, TheRowNumberColumnIsNamedAndTheTitleShowsTheInputRowsHint)
{
    for (const char* name : {"English.ini", "Russian.ini"}) {
        SCOPED_TRACE(name);
        store(SettingKeys::LangFile, QLatin1String(name));
        TMainForm form(dispatcher);
        ASSERT_TRUE(form.started());
        ASSERT_EQ(stored(SettingKeys::LangFile), QLatin1String(name));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        for (QMenu* menu : {form.layout().TBXOwnMovies, form.layout().TBXFriendsMovies}) {
            ASSERT_FALSE(menu->actions().isEmpty());
            EXPECT_EQ(menu->actions().front()->data(), QVariant(0));
            EXPECT_FALSE(menu->actions().front()->text().isEmpty()) << menu->objectName().toStdString();
        }
        // The default size, nothing stored: the title column shows the hint whole.
        FilmGrid& own = *form.layout().NextGrid1;
        const QString hint = own.column(NxTextFilmName).inputCaption;
        ASSERT_FALSE(hint.isEmpty());
        EXPECT_GE(own.columnWidth(NxTextFilmName), own.inputRowArea()->fontMetrics().horizontalAdvance(hint));
        // A wider window gives the titles the room the other columns leave.
        int others = 0;
        for (int column = 0; column < own.columnCount(); ++column) {
            if (column != NxTextFilmName && own.columnVisible(column))
                others += own.columnWidth(column);
        }
        form.resize(form.width() + 3000, form.height());
        EXPECT_SOON(own.columnWidth(NxTextFilmName) == own.cellArea()->width() - others);
        EXPECT_GT(own.columnWidth(NxTextFilmName), own.columnMinimumWidth(NxTextFilmName));
        form.close();
    }
}
