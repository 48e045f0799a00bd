#pragma once

#include "CatalogueBackups.h"
#include "ExchangeTimers.h"
#include "MainWindowLayout.h"
#include "Translations.h"

#include <QMainWindow>

#include <memory>

class AddMoviesCommand;
class ColumnLayout;
class CoverWall;
class CatalogueError;
class DeferredCatalogueCheck;
class ExchangeStatusSign;
class FolderTree;
class OwnMoviesGrid;
class FriendsTab;
class HelpCommands;
class PanelMenu;
class OwnMoviesSearchPanel;
class FriendsSearchPanel;
class StatisticsWindow;
class TMessagesDispatcher;
class TitleDetailsPanel;

// The main window: start-up, the File commands and the window's state across runs.
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(TMessagesDispatcher& dispatcher, QWidget* parent = nullptr);
    ~TMainForm() override;

    // False when start-up could not open a catalogue: the program ends without its loop.
    bool started() const { return m_started; }
    // True while the own films are still being read after an opening.
    bool loadingFilms() const;
    // True while the own films' detail columns are being filled after their load.
    bool fillingDetails() const;
    // True until the large tables of the catalogue opened have been read through.
    bool checkingCatalogue() const;
    bool layoutReady() const { return m_layoutReady; }
    const MainWindowLayout& layout() const { return m_layout; }
    QString DocumentsFolder() const { return m_documentsFolder; }
    ExchangeTimers& timers() { return m_timers; }
    OwnMoviesGrid& ownMovies() { return *m_ownMovies; }
    AddMoviesCommand& addMovies() { return *m_addMovies; }
    FolderTree& folderTree() { return *m_folderTree; }
    FriendsTab& friendsTab() { return *m_friendsTab; }
    PanelMenu& panelMenu() { return *m_panelMenu; }
    ColumnLayout& columns() { return *m_columns; }
    OwnMoviesSearchPanel& ownMoviesSearch() { return *m_ownMoviesSearch; }
    FriendsSearchPanel& friendsSearch() { return *m_friendsSearch; }
    TitleDetailsPanel& titleDetails() { return *m_titleDetails; }
    CoverWall& coverWall() { return *m_coverWall; }
    // The own movies tab shows its films as covers (true) or as the list.
    void showOwnMoviesAsCovers(bool covers);
    bool ownMoviesAsCovers() const;
    // Qt's own texts; loaded for the user's locale at start, again when the language changes.
    QtTranslations& qtTexts() { return m_qtTexts; }
    HelpCommands& helpCommands() { return *m_helpCommands; }
    ExchangeStatusSign& statusSign() { return *m_statusSign; }
    // Made when first opened.
    StatisticsWindow* statistics() const { return m_statistics; }

    // Opens a catalogue file and fills the window from it; false after showing the error.
    bool OpenBase(const QString& path);

    // The language files found beside the program (and where it is installed), the one to
    // start with (an index into languageList(), -1 for none), applying one to the window and
    // the shared texts, and the Language menu with its items.
    void LoadLanguageList();
    int ChooseStartLanguage() const;
    void ApplyLanguage(int index);
    void BuildLanguageMenu();
    void ClickLanguageMenu(QAction* item);

    void FileOpenAccept(const QString& file);
    void FileNewAccept(const QString& file);
    void FileSaveAsAccept(const QString& file);
    void FileRestoreBackupExecute();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void centreOnScreen();
    void loadPanelLayout();
    void savePanelLayout();
    // A File command could not open its file: go back to the one that was open.
    void reopenPrevious(const QString& previous);
    // The steps of OpenBase; raises the first failure, the file then still attached.
    void openCatalogue(const QString& path);
    // The read-through after the window showed met a damaged page: the file is refused as an
    // opening refuses it, and the start's choice of a catalogue takes the window's place.
    void refuseDamagedCatalogue(const CatalogueError& error);
    // The status line tells how far the opening's load of the own films has come.
    void showLoadProgress();
    // Detaches the file that failed and shows the ErrOpenBase box.
    // The detail, the engine's own text of a failure put in plain words, goes to the log only.
    void reportOpenFailure(const QString& path, const QString& message, const QString& detail = {});
    // Once per file: its account went with a Save As copy, and a new one can be registered.
    void tellOfMovedAccount();
    // OpenBase at start-up, which also replaces an unfinished default catalogue.
    bool openAtStart(const QString& path);
    // CreateNewBase, then openAtStart when there is a file.
    bool createAndOpenAtStart(const QString& path);
    // No catalogue opened: what the installed asker chose, until one opens; false when the
    // user chose to end, or no asker is installed.
    bool openChosenAtStart(const QString& failedFile);
    // Renames an unfinished catalogue to a free ".incomplete" name; empty when that fails.
    static QString moveIncompleteAside(const QString& path);
    void resumeExchanges();
    // The catalogue is left for another: its backup, when it changed.
    void backUpOnLeaving(bool reattach = false);
    // Every text of the window, its panels and grids in the language in use.
    void applyLanguageTexts();

    TMessagesDispatcher& m_dispatcher;
    QtTranslations m_qtTexts;
    ExchangeTimers m_timers;
    CatalogueBackups m_backups;
    MainWindowLayout m_layout;
    std::unique_ptr<OwnMoviesGrid> m_ownMovies;
    std::unique_ptr<AddMoviesCommand> m_addMovies;
    std::unique_ptr<DeferredCatalogueCheck> m_deferredCheck;
    FolderTree* m_folderTree = nullptr; // owned by its panel
    std::unique_ptr<FriendsTab> m_friendsTab;
    PanelMenu* m_panelMenu = nullptr; // owned by the menu bar
    std::unique_ptr<ColumnLayout> m_columns;
    OwnMoviesSearchPanel* m_ownMoviesSearch = nullptr; // owned by its panel
    FriendsSearchPanel* m_friendsSearch = nullptr;     // owned by its panel
    TitleDetailsPanel* m_titleDetails = nullptr;       // owned by its panel
    CoverWall* m_coverWall = nullptr;                  // owned by the own movies tab
    QString m_documentsFolder;
    QString m_lastFileBefore; // LastFile as it was before the opening named its file
    // The catalogue a File command left for the one open, to go back to should the one open be
    // refused after its window showed; empty after a start's opening.
    QString m_openedFrom;
    HelpCommands* m_helpCommands = nullptr;     // owned by the window
    ExchangeStatusSign* m_statusSign = nullptr; // owned by the status bar
    StatisticsWindow* m_statistics = nullptr;   // owned by the window
    bool m_started = false;
    bool m_layoutReady = false;
    bool m_closing = false;
};
