#pragma once

#include <QPointer>

class FilmGrid;
class QAction;
class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QWidget;

// The widgets of the main window that other parts of the program fill or switch.
struct MainWindowLayout {
    // Actions
    QAction* FileNew = nullptr;
    QAction* FileOpen = nullptr;
    QAction* FileSaveAs = nullptr;
    QAction* FileRestoreBackup = nullptr;
    QAction* FileImport = nullptr;
    QAction* FileExport = nullptr;
    QAction* FileServer = nullptr;
    QAction* FileExit = nullptr;
    QAction* AddOneMovie = nullptr;
    QAction* TBXHideCaptions = nullptr;
    QAction* TBXItem12 = nullptr; // View My Details...
    QAction* TBXItem11 = nullptr; // Write to Support
    QAction* TBXItem8 = nullptr;  // About
    QAction* PrepereNextGrid = nullptr;
    // View: the own movies as a list (the grid) or as covers; one of the two is checked.
    QAction* TBViewList = nullptr;
    QAction* TBViewCovers = nullptr;
    QAction* ViewStatistics = nullptr;

    // Menus
    QMenu* TBSIColumns = nullptr;
    QMenu* TBXOwnMovies = nullptr;
    QMenu* TBXFriendsMovies = nullptr;
    QMenu* TBView = nullptr;
    QMenu* viewMenu = nullptr; // the same menu as TBView
    QMenu* TBLanguage = nullptr;
    QMenu* helpMenu = nullptr;

    QToolBar* TBXToolbar2 = nullptr; // File Toolbar
    QToolBar* TBXToolbar3 = nullptr; // Movies Toolbar

    QTabWidget* PageControl1 = nullptr;
    // Each tab is a window of its own so that its panels dock inside the tab.
    QMainWindow* TabSheet1 = nullptr;
    QMainWindow* TabSheet2 = nullptr;
    QDockWidget* TBXDockableFolders = nullptr;
    QDockWidget* TBXDockableSearchPanel = nullptr;
    QDockWidget* TBXDockableDetails = nullptr; // the selected titles' details
    FilmGrid* NextGrid1 = nullptr;
    // The own movies tab's central area: the grid, or the wall of covers placed beside it.
    QStackedWidget* ownMoviesViews = nullptr;
    QWidget* friendsGridPlace = nullptr;

    QStatusBar* TBXStatusBar1 = nullptr;
};

// Builds the menus, toolbars, tabs, panels and status bar into the window.
MainWindowLayout buildMainWindowLayout(QMainWindow* window);
