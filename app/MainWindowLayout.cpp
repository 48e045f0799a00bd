#include "MainWindowLayout.h"

#include "core/ReplaceableTexts.h"
#include "ui/FilmGrid.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A hint in the two-part form "short|long": the short one is the tool tip, the long one
// goes to the status bar.
void setHint(QAction* action, const QString& hint)
{
    // For "Open|Opens an existing file" the bar is at 4: the tool tip takes the 4 characters
    // before it and the status tip starts at 5. Without a bar indexOf gives -1 and both get the
    // whole text.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

QAction* makeAction(QMainWindow* window, const char* name, const QString& caption,
                    QStyle::StandardPixmap icon)
{
    auto* action = new QAction(window->style()->standardIcon(icon), caption, window);
    // Object names let code find an object with findChild and style sheets select it, so they stay
    // the same when the caption is translated.
    action->setObjectName(QLatin1String(name));
    return action;
}

QWidget* placeholder(QWidget* parent, const char* name)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    // A plain child widget does not paint its background by itself; without this the Base colour
    // set next would have no effect.
    widget->setAutoFillBackground(true);
    widget->setBackgroundRole(QPalette::Base);
    return widget;
}

QDockWidget* makePanel(QMainWindow* host, const char* name, const QString& caption)
{
    auto* dock = new QDockWidget(caption, host);
    dock->setObjectName(QLatin1String(name));
    dock->setAllowedAreas(Qt::AllDockWidgetAreas);
    dock->setWidget(placeholder(dock, "panelContents"));
    host->addDockWidget(Qt::LeftDockWidgetArea, dock);
    return dock;
}

// Wraps a grid in a main window of its own and adds that as a tab page. The grid may come without
// a parent: it is given one here, and the sheet owns it from then on.
QMainWindow* makeTab(QTabWidget* tabs, const char* name, const QString& caption, QWidget* grid)
{
    auto* sheet = new QMainWindow(tabs);
    sheet->setObjectName(QLatin1String(name));
    // QMainWindow makes itself a top-level window by default, even with a parent; the Widget flag
    // turns it into an ordinary child that can sit in a tab.
    sheet->setWindowFlags(Qt::Widget);
    // Nesting lets panels be split in both directions within one dock area, not just lined up
    // along it.
    sheet->setDockNestingEnabled(true);
    grid->setParent(sheet);
    sheet->setCentralWidget(grid);
    tabs->addTab(sheet, caption);
    return sheet;
}

} // namespace

MainWindowLayout buildMainWindowLayout(QMainWindow* window)
{
    MainWindowLayout l;

    l.FileNew = makeAction(window, "FileNew", QStringLiteral("&New..."), QStyle::SP_FileIcon);
    setHint(l.FileNew, QStringLiteral("New|Create file with a new name"));
    l.FileOpen = makeAction(window, "FileOpen", QStringLiteral("&Open..."), QStyle::SP_DialogOpenButton);
    setHint(l.FileOpen, QStringLiteral("Open|Opens an existing file"));
    l.FileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    l.FileSaveAs =
        makeAction(window, "FileSaveAs", QStringLiteral("Save &As..."), QStyle::SP_DialogSaveButton);
    setHint(l.FileSaveAs, QStringLiteral("Save As|Saves the active file with a new name"));
    l.FileRestoreBackup =
        makeAction(window, "FileRestoreBackup", Txt(TextId::TxtBackupRestoreMenu), QStyle::SP_BrowserReload);
    l.FileImport = makeAction(window, "FileImport", Txt(TextId::TxtImportMenu), QStyle::SP_ArrowDown);
    l.FileExport = makeAction(window, "FileExport", Txt(TextId::TxtExportMenu), QStyle::SP_ArrowUp);
    l.FileServer =
        makeAction(window, "FileServer", Txt(TextId::TxtServerAddressMenu), QStyle::SP_DriveNetIcon);
    l.FileExit = makeAction(window, "FileExit", QStringLiteral("E&xit"), QStyle::SP_DialogCloseButton);
    setHint(l.FileExit, QStringLiteral("Exit|Quits the application"));
    l.AddOneMovie =
        makeAction(window, "AddOneMovie", QStringLiteral("Add Movie(s)"), QStyle::SP_FileDialogNewFolder);
    l.TBXHideCaptions = makeAction(window, "TBXHideCaptions", QStringLiteral("Hide Captions"),
                                   QStyle::SP_TitleBarShadeButton);
    l.TBXHideCaptions->setCheckable(true);
    l.TBXItem12 = makeAction(window, "TBXItem12", QStringLiteral("View My Details..."),
                             QStyle::SP_FileDialogDetailedView);
    l.TBXItem11 =
        makeAction(window, "TBXItem11", QStringLiteral("Write to Support"), QStyle::SP_MessageBoxQuestion);
    l.TBXItem8 = makeAction(window, "TBXItem8", QStringLiteral("About"), QStyle::SP_MessageBoxInformation);
    l.PrepereNextGrid = new QAction(QStringLiteral("PrepereNextGrid"), window);
    l.PrepereNextGrid->setObjectName(QStringLiteral("PrepereNextGrid"));

    // Their commands come with the parts of the program that own them.
    for (QAction* later : {l.TBXHideCaptions, l.TBXItem12, l.TBXItem11, l.TBXItem8})
        later->setEnabled(false);

    QMenuBar* bar = window->menuBar();
    bar->setObjectName(QStringLiteral("TBXToolbar1"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("TBXSubmenuItemFile"));
    file->addAction(l.FileNew);
    file->addAction(l.FileOpen);
    file->addAction(l.FileSaveAs);
    file->addAction(l.FileRestoreBackup);
    file->addSeparator();
    file->addAction(l.FileImport);
    file->addAction(l.FileExport);
    file->addSeparator();
    file->addAction(l.FileServer);
    file->addSeparator();
    file->addAction(l.FileExit);
    l.TBSIColumns = bar->addMenu(QStringLiteral("&Columns"));
    l.TBSIColumns->setObjectName(QStringLiteral("TBSIColumns"));
    l.TBXOwnMovies = l.TBSIColumns->addMenu(QStringLiteral("Own Movies"));
    l.TBXOwnMovies->setObjectName(QStringLiteral("TBXOwnMovies"));
    l.TBXFriendsMovies = l.TBSIColumns->addMenu(QStringLiteral("Friends Movies"));
    l.TBXFriendsMovies->setObjectName(QStringLiteral("TBXFriendsMovies"));
    // View: the own movies as a list (the grid) or as covers, then the windows that show the
    // collection in other ways.
    l.TBView = bar->addMenu(Txt(TextId::TxtViewMenu));
    l.TBView->setObjectName(QStringLiteral("TBView"));
    l.viewMenu = l.TBView;
    l.TBViewList = new QAction(Txt(TextId::TxtViewList), window);
    l.TBViewList->setObjectName(QStringLiteral("TBViewList"));
    l.TBViewCovers = new QAction(Txt(TextId::TxtViewCovers), window);
    l.TBViewCovers->setObjectName(QStringLiteral("TBViewCovers"));
    auto* ownMoviesView = new QActionGroup(window);
    for (QAction* view : {l.TBViewList, l.TBViewCovers}) {
        view->setCheckable(true);
        ownMoviesView->addAction(view);
        l.TBView->addAction(view);
    }
    l.TBViewList->setChecked(true);
    l.TBView->addSeparator();
    l.ViewStatistics = l.TBView->addAction(Txt(TextId::TxtStatisticsMenu));
    l.ViewStatistics->setObjectName(QStringLiteral("ViewStatistics"));
    l.TBLanguage = bar->addMenu(QStringLiteral("&Language"));
    l.TBLanguage->setObjectName(QStringLiteral("TBLanguage"));
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("TBXSubmenuItemHelp"));
    help->addAction(l.TBXItem8);
    l.helpMenu = help;

    l.TBXToolbar2 = window->addToolBar(QStringLiteral("File Toolbar"));
    l.TBXToolbar2->setObjectName(QStringLiteral("TBXToolbar2"));
    l.TBXToolbar2->addAction(l.FileNew);
    l.TBXToolbar2->addAction(l.FileOpen);
    l.TBXToolbar3 = window->addToolBar(QStringLiteral("Movies Toolbar"));
    l.TBXToolbar3->setObjectName(QStringLiteral("TBXToolbar3"));
    l.TBXToolbar3->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    l.TBXToolbar3->addAction(l.AddOneMovie);
    l.TBXToolbar3->addAction(l.TBXHideCaptions);
    l.TBXToolbar3->addAction(l.TBXItem12);
    l.TBXToolbar3->addAction(l.TBXItem11);

    l.PageControl1 = new QTabWidget(window);
    l.PageControl1->setObjectName(QStringLiteral("PageControl1"));
    l.NextGrid1 = new FilmGrid;
    l.ownMoviesViews = new QStackedWidget;
    l.ownMoviesViews->setObjectName(QStringLiteral("OwnMoviesViews"));
    l.ownMoviesViews->addWidget(l.NextGrid1);
    l.TabSheet1 = makeTab(l.PageControl1, "TabSheet1", QStringLiteral("Own Movies"), l.ownMoviesViews);
    l.friendsGridPlace = placeholder(nullptr, "NextGrid2");
    l.TabSheet2 = makeTab(l.PageControl1, "TabSheet2", QStringLiteral("Friends Movies"), l.friendsGridPlace);
    l.TBXDockableFolders = makePanel(l.TabSheet1, "TBXDockableFolders", QStringLiteral("Folders"));
    l.TBXDockableSearchPanel =
        makePanel(l.TabSheet1, "TBXDockableSearchPanel", QStringLiteral("Search Panel"));
    l.TabSheet1->splitDockWidget(l.TBXDockableFolders, l.TBXDockableSearchPanel, Qt::Vertical);
    l.TabSheet1->resizeDocks({l.TBXDockableFolders}, {200}, Qt::Horizontal);
    l.TBXDockableDetails = makePanel(l.TabSheet1, "TBXDockableDetails", QStringLiteral("Film Details"));
    l.TabSheet1->addDockWidget(Qt::RightDockWidgetArea, l.TBXDockableDetails);
    l.TabSheet1->resizeDocks({l.TBXDockableDetails}, {260}, Qt::Horizontal);
    // Closed until the user opens it from the Panels menu: the grid keeps the window's width.
    l.TBXDockableDetails->hide();
    window->setCentralWidget(l.PageControl1);

    l.TBXStatusBar1 = window->statusBar();
    l.TBXStatusBar1->setObjectName(QStringLiteral("TBXStatusBar1"));
    l.TBXStatusBar1->addWidget(new QLabel(l.TBXStatusBar1), 1);
    return l;
}
