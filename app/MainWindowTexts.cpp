#include "MainWindowTexts.h"

#include "MainWindowLayout.h"
#include "core/ReplaceableTexts.h"
#include "lang/Language.h"
#include "ui/OwnMoviesColumns.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>

namespace {

// A hint in the two-part form "short|long": the short one is the tool tip, the long one
// goes to the status bar.
void setHint(QAction* action, const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// The layout keeps no pointer to the File menu, so it is found through New. That action also sits
// on the file toolbar, and the cast passes over such users that are not menus.
QMenu* fileMenu(const MainWindowLayout& layout)
{
    for (QObject* user : layout.FileNew->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(user))
            return menu;
    }
    return nullptr;
}

} // namespace

void applyMainWindowTexts(MainWindowLayout& l, const Language& language)
{
    const auto menu = [&](int key, const QString& builtIn) { return language.text(u"Menu", key, builtIn); };
    // [Folders] 1
    l.TBXDockableFolders->setWindowTitle(language.text(u"Folders", 1, u"Folders"_qs));
    // [SearchPanel] 1
    l.TBXDockableSearchPanel->setWindowTitle(language.text(u"SearchPanel", 1, u"Search Panel"_qs));

    // [Menu]
    if (QMenu* file = fileMenu(l))
        file->setTitle(menu(1, u"&File"_qs));
    l.TBLanguage->setTitle(menu(2, u"&Language"_qs));
    l.FileNew->setText(menu(11, u"&New..."_qs));
    setHint(l.FileNew, menu(111, u"New|Create file with a new name"_qs));
    l.FileOpen->setText(menu(12, u"&Open..."_qs));
    setHint(l.FileOpen, menu(122, u"Open|Opens an existing file"_qs));
    l.FileSaveAs->setText(menu(13, u"Save &As..."_qs));
    setHint(l.FileSaveAs, menu(133, u"Save As|Saves the active file with a new name"_qs));
    l.FileExit->setText(menu(14, u"E&xit"_qs));
    setHint(l.FileExit, menu(144, u"Exit|Quits the application"_qs));
    l.FileServer->setText(Txt(TextId::TxtServerAddressMenu));
    l.FileRestoreBackup->setText(Txt(TextId::TxtBackupRestoreMenu));
    l.FileImport->setText(Txt(TextId::TxtImportMenu));
    l.FileExport->setText(Txt(TextId::TxtExportMenu));
    l.TBViewList->setText(Txt(TextId::TxtViewList));
    l.TBViewCovers->setText(Txt(TextId::TxtViewCovers));
    l.AddOneMovie->setText(menu(4, u"Add Movie(s)"_qs));
    l.TBXItem11->setText(menu(5, u"Write to Support"_qs));
    l.helpMenu->setTitle(menu(6, u"&Help"_qs));
    l.TBXItem8->setText(menu(7, u"About"_qs));
    l.TBXItem12->setText(menu(8, u"View My Details..."_qs));
    l.viewMenu->setTitle(Txt(TextId::TxtViewMenu));
    l.ViewStatistics->setText(Txt(TextId::TxtStatisticsMenu));

    // [const] 1, 2 (the Columns submenus take them too)
    const QString own = language.text(u"const", 1, u"Own Movies"_qs);
    const QString friends = language.text(u"const", 2, u"Friends Movies"_qs);
    l.PageControl1->setTabText(l.PageControl1->indexOf(l.TabSheet1), own);
    l.PageControl1->setTabText(l.PageControl1->indexOf(l.TabSheet2), friends);

    applyOwnMoviesHeaders(*l.NextGrid1, language);
}
