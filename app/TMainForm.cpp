#include "TMainForm.h"

#include "CatalogueChoice.h"
#include "CatalogueFileDialogs.h"
#include "CommandLine.h"
#include "DataFolder.h"
#include "DeferredCatalogueCheck.h"
#include "ExchangeStatusSign.h"
#include "FriendRequests.h"
#include "HelpCommands.h"
#include "LanguageMenu.h"
#include "MainWindowTexts.h"
#include "PanelMenu.h"
#include "ProgramLog.h"
#include "ServerAddressCommand.h"
#include "StartCatalogueWindow.h"
#include "TransferCommands.h"
#include "core/CatalogueError.h"
#include "core/HandlerGuard.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "exchange/PendingFriendChecks.h"
#include "exchange/TMessagesDispatcher.h"
#include "lang/Language.h"
#include "lang/LanguageFile.h"
#include "lang/LanguageList.h"
#include "lang/SharedTexts.h"
#include "store/CatalogueCheck.h"
#include "store/CatalogueDatabase.h"
#include "store/CatalogueFile.h"
#include "store/CatalogueSchema.h"
#include "store/CatalogueSteps.h"
#include "store/MovedAccount.h"
#include "store/ServerAddress.h"
#include "store/StoredVariables.h"
#include "store/TemporaryFiles.h"
#include "ui/AddMoviesCommand.h"
#include "ui/ColumnLayout.h"
#include "ui/CoverWall.h"
#include "ui/FilmGrid.h"
#include "ui/FolderTree.h"
#include "ui/FriendsTab.h"
#include "ui/OwnMoviesGrid.h"
#include "ui/ProgramIcon.h"
#include "ui/RestoreBackupDialog.h"
#include "ui/SearchPanel.h"
#include "ui/StatisticsWindow.h"
#include "ui/TRegistrationWizard.h"
#include "ui/TitleDetailsPanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>

#include <cerrno>
#include <utility>

namespace {

QString userDocumentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/Documents");
    QDir().mkpath(folder);
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString readText(const QString& name)
{
    return ReadRegValue(HKEY_CURRENT_USER, kProgramKey, name).toText();
}

} // namespace

TMainForm::TMainForm(TMessagesDispatcher& dispatcher, QWidget* parent)
    : QMainWindow(parent)
    , m_dispatcher(dispatcher)
    , m_timers(dispatcher)
{
    m_dispatcher.setLogWriter(&WriteLog);
    m_dispatcher.setUrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); });
    // Before any box: the start-up's own boxes get their buttons in the user's language.
    m_qtTexts.load(QLocale::system());
    setObjectName(QStringLiteral("MainForm"));
    // The program's title follows the caption, as boxes without a caption of their own show it.
    // The application's display name stays unset: the platform would append it to every title.
    connect(this, &QWidget::windowTitleChanged, this,
            [](const QString& title) { setApplicationTitle(title); });
    setWindowTitle(QStringLiteral("Reelbook"));
    QFont font(QStringLiteral("Verdana"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    resize(777, 603);
    m_layout = buildMainWindowLayout(this);
    m_ownMovies = std::make_unique<OwnMoviesGrid>(*m_layout.NextGrid1, m_dispatcher);
    connect(m_layout.PrepereNextGrid, &QAction::triggered, m_ownMovies.get(),
            &OwnMoviesGrid::PrepereNextGridExecute);
    m_folderTree = new FolderTree(*m_ownMovies, m_layout.TBXDockableFolders);
    m_layout.TBXDockableFolders->setWidget(m_folderTree);
    m_addMovies = std::make_unique<AddMoviesCommand>(*m_ownMovies, m_dispatcher);
    m_deferredCheck =
        std::make_unique<DeferredCatalogueCheck>(*m_ownMovies, [this](const CatalogueError& error) {
            guarded([&] { refuseDamagedCatalogue(error); });
        });
    m_ownMovies->setLoadFailureHandler(
        [this](const CatalogueError& error) { guarded([&] { refuseDamagedCatalogue(error); }); });
    m_friendsTab =
        std::make_unique<FriendsTab>(*m_layout.TabSheet2, *m_layout.friendsGridPlace, m_dispatcher);
    connect(m_layout.PrepereNextGrid, &QAction::triggered, m_friendsTab.get(),
            &FriendsTab::PrepereNextGridExecute);
    m_dispatcher.setContactListRefresher([this] { m_friendsTab->RefreshFriendsIfChanged(); });
    setFriendsRefresher([this] { m_friendsTab->RefreshFriendsIfChanged(); });
    m_friendsTab->setRegistrationWizard([this] { return runRegistrationWizard(this, m_dispatcher); });
    connect(m_layout.PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        guarded([&] {
            if (m_layout.PageControl1->widget(index) == m_layout.TabSheet2)
                m_friendsTab->TabSheet2Show();
        });
    });
    connect(m_layout.AddOneMovie, &QAction::triggered, this,
            guardedSlot([this] { m_addMovies->AddOneMovieExecute(this); }));

    connect(m_layout.FileOpen, &QAction::triggered, this, guardedSlot([this] {
                const QString file = askCatalogueToOpen(this, catalogue().currentFile, m_documentsFolder);
                if (!file.isEmpty())
                    FileOpenAccept(file);
            }));
    connect(m_layout.FileNew, &QAction::triggered, this, guardedSlot([this] {
                const QString file = askCatalogueToCreate(this, catalogue().currentFile, m_documentsFolder);
                if (!file.isEmpty())
                    FileNewAccept(file);
            }));
    connect(m_layout.FileSaveAs, &QAction::triggered, this, guardedSlot([this] {
                const QString file = askCatalogueToSaveAs(this, catalogue().currentFile, m_documentsFolder);
                if (!file.isEmpty())
                    FileSaveAsAccept(file);
            }));
    connect(m_layout.FileRestoreBackup, &QAction::triggered, this,
            guardedSlot([this] { FileRestoreBackupExecute(); }));
    connect(m_layout.FileImport, &QAction::triggered, this,
            guardedSlot([this] { runImportCommand(this, m_timers, *m_ownMovies); }));
    connect(m_layout.FileExport, &QAction::triggered, this,
            guardedSlot([this] { runExportCommand(this, *m_ownMovies, m_documentsFolder); }));
    connect(m_layout.FileServer, &QAction::triggered, this,
            guardedSlot([this] { askServerAddress(this, &m_dispatcher); }));
    connect(m_layout.FileExit, &QAction::triggered, this, &QWidget::close);
    m_panelMenu = new PanelMenu(*menuBar(), *m_layout.PageControl1, m_layout.helpMenu);
    setWindowIcon(programIcon());
    m_helpCommands = new HelpCommands(*this, *m_layout.TBXItem12, *m_layout.TBXItem11, *m_layout.TBXItem8);
    m_columns = std::make_unique<ColumnLayout>(*m_layout.NextGrid1, *m_layout.TBXOwnMovies,
                                               *m_friendsTab->NextGrid2, *m_layout.TBXFriendsMovies,
                                               *m_layout.TBSIColumns, *m_layout.TBXHideCaptions);
    m_ownMoviesSearch = new OwnMoviesSearchPanel(*m_layout.TBXDockableSearchPanel, *m_ownMovies);
    m_friendsSearch = new FriendsSearchPanel(*m_friendsTab);
    m_titleDetails = new TitleDetailsPanel(m_layout.TBXDockableDetails);
    m_layout.TBXDockableDetails->setWidget(m_titleDetails);
    m_titleDetails->follow(m_ownMovies->films());
    m_coverWall = new CoverWall(m_ownMovies->films(), m_layout.ownMoviesViews);
    m_layout.ownMoviesViews->addWidget(m_coverWall);
    connect(m_titleDetails, &TitleDetailsPanel::titlesChanged, this, [this](const QList<int32_t>& titleIds) {
        guarded([&] { m_coverWall->invalidateTitles(titleIds); });
    });
    connect(m_coverWall, &CoverWall::tileActivated, this, [this] {
        m_layout.TBXDockableDetails->show();
        m_layout.TBXDockableDetails->raise();
    });
    connect(m_layout.TBViewCovers, &QAction::toggled, this,
            [this](bool covers) { showOwnMoviesAsCovers(covers); });
    // Chosen from the menu on the other tab: the own movies come up to show it.
    for (QAction* view : {m_layout.TBViewList, m_layout.TBViewCovers}) {
        connect(view, &QAction::triggered, this,
                [this] { m_layout.PageControl1->setCurrentWidget(m_layout.TabSheet1); });
    }
    m_statusSign = new ExchangeStatusSign(m_dispatcher.status(), m_layout.TBXStatusBar1);
    m_layout.TBXStatusBar1->addPermanentWidget(m_statusSign);
    connect(m_ownMovies.get(), &OwnMoviesGrid::loadProgress, this, [this] { showLoadProgress(); });
    connect(m_layout.ViewStatistics, &QAction::triggered, this, guardedSlot([this] {
                if (!m_statistics)
                    m_statistics = new StatisticsWindow(*m_ownMovies, this);
                m_statistics->open();
            }));

    centreOnScreen();
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::centreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TMainForm::FormCreate()
{
    setProgramFolder(QCoreApplication::applicationDirPath());
    if (!installedDataFolder().isEmpty()) {
        setLogBesideProgram(false);
        try {
            WriteLog(QStringLiteral("Language files looked for in: ") + describeLanguageFolders());
        } catch (const LogError&) {
            // Nothing to tell anybody about: the log is only for finding faults.
        }
    }

    LoadLanguageList();
    if (const int start = ChooseStartLanguage(); start >= 0)
        ApplyLanguage(start);
    BuildLanguageMenu();

    if (ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::wsMaximized).toInt() != 0)
        setWindowState(windowState() | Qt::WindowMaximized);

    loadPanelLayout();

    QString server = readText(SettingKeys::server);
    if (server == QLatin1String("0")) {
        server = SettingDefaults::ServerAddress;
        WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::server, server, rtString);
    }
    setServerAddress(server);

    // After the language: the column items take the headers' captions as they stand.
    m_columns->BuildColumnMenus();

    m_documentsFolder = userDocumentsFolder();

    const QString lastFile = readText(SettingKeys::LastFile);
    // Catalogues and copies that a kill interrupted are left under temporary names.
    removeStaleTemporaries(m_documentsFolder);
    if (lastFile != QLatin1String("0") && !lastFile.isEmpty())
        removeStaleTemporaries(QFileInfo(lastFile).absolutePath());

    // A file named on the command line (a double click on it) is opened instead.
    const QString given = catalogueFromArguments(QCoreApplication::arguments());
    const CatalogueChoice choice =
        given.isEmpty() ? chooseCatalogueFile(lastFile, m_documentsFolder) : CatalogueChoice{given, false};
    const bool opened = choice.create ? createAndOpenAtStart(choice.path) : openAtStart(choice.path);
    if (!opened && !openChosenAtStart(choice.path))
        return; // the program ends: no further step, no saved state

    try {
        if (GetVarInt(QStringLiteral("basever")) != kCatalogueVersion)
            ShowMessage(Txt(TextId::TxtNewerBase));
    } catch (const EConvertError&) {
        ShowMessage(Txt(TextId::TxtNewerBase));
    }

    m_layout.PageControl1->setCurrentIndex(0);
    m_timers.start();
    m_columns->restoreCaptions();
    m_backups.tellFailureOfLastRun();
    m_started = true;
    m_layoutReady = true;
    m_columns->setLayoutReady(true);
}

void TMainForm::LoadLanguageList()
{
    setLanguageList(::LoadLanguageList(searchedLanguageFolders(), &WriteLog));
}

int TMainForm::ChooseStartLanguage() const
{
    return ::ChooseStartLanguage(languageList(), readText(SettingKeys::LangFile), userLanguageId());
}

void TMainForm::ApplyLanguage(int index)
{
    if (index < 0 || index >= languageList().size())
        return;
    const TLangFile record = languageList()[index];
    // A file gone since the start reads as one without keys: every text it sets is empty.
    LanguageFile file = LanguageFile::read(record.path);
    logLanguageProblems(file, &WriteLog);
    setCurrentLanguage(index, Language(std::move(file)));
    applyLanguageTexts();
    m_qtTexts.load(QLocale(localeNameOfLanguageId(static_cast<uint32_t>(record.languageId))));
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::LangFile, record.fileName, rtString);
}

void TMainForm::applyLanguageTexts()
{
    const Language& language = currentLanguage();
    applySharedTexts(language);
    applyMainWindowTexts(m_layout, language);
    m_folderTree->applyTexts(language);
    m_friendsTab->applyTexts(language);
    m_ownMoviesSearch->applyTexts(language);
    m_friendsSearch->applyTexts(language);
    m_titleDetails->applyTexts();
    m_panelMenu->applyTexts();
    // The grids hold codes: their combo items give the texts shown, at once.
    m_layout.PrepereNextGrid->trigger();
    // After both grids' headers: the Columns items take them.
    m_columns->applyTexts(language);
    m_statusSign->refresh();
    if (m_statistics)
        m_statistics->applyTexts();
}

void TMainForm::BuildLanguageMenu()
{
    ::BuildLanguageMenu(*m_layout.TBLanguage, languageList(),
                        [this](QAction* item) { guarded([&] { ClickLanguageMenu(item); }); });
}

void TMainForm::ClickLanguageMenu(QAction* item)
{
    ApplyLanguage(item->data().toInt());
}

bool TMainForm::OpenBase(const QString& path)
{
    try {
        openCatalogue(path);
        return true;
    } catch (const CatalogueError& error) {
        reportOpenFailure(path, error.message(), error.detail());
        return false;
    }
}

bool TMainForm::loadingFilms() const
{
    return m_ownMovies->loading();
}

bool TMainForm::fillingDetails() const
{
    return m_ownMovies->fillingDetails();
}

bool TMainForm::checkingCatalogue() const
{
    return m_deferredCheck->running();
}

void TMainForm::showLoadProgress()
{
    QStatusBar* bar = m_layout.TBXStatusBar1;
    if (!m_ownMovies->loading()) {
        bar->clearMessage();
        return;
    }
    bar->showMessage(formatTxt(TextId::TxtReadingFilms, QString::number(m_ownMovies->grid().rowCount())));
}

void TMainForm::openCatalogue(const QString& path)
{
    m_deferredCheck->stop();
    m_ownMovies->stopLoading();
    m_dispatcher.Reset();
    AttachBase(path);
    // A damaged page often shows only at the first read of its table, after a good attach. The
    // large tables are read through after the window shows (m_deferredCheck).
    CheckCatalogueAtOpening();
    const QString title = QFileInfo(path).fileName() + QStringLiteral(" - Reelbook");
    setWindowTitle(title);
    m_layout.NextGrid1->clearRows();
    m_coverWall->forget();
    m_layout.PrepereNextGrid->trigger();
    // Rebuilding the tree refreshes the grid with every own film, which is all the grid's own
    // refresh would show before it. A read that fails there fails the opening. The root is then
    // selected, which filters nothing and gives Add its top level.
    m_folderTree->rebuild();
    m_folderTree->selectRoot();
    m_friendsTab->RefreshFriends();
    CheckAdedAndNotSend(m_dispatcher);
    CheckDeltedAndNotSend(m_dispatcher);
    m_dispatcher.raise(TMessagesDispatcher::kContactList);
    m_dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
    try {
        settleAccountMove();
    } catch (const CatalogueError&) {
        // A file open for reading only keeps its note as it is, and exchanges under no account.
    }
    m_friendsTab->ShowAccountCreationControls(!hasOwnAccount());
    // Written only now, so that a file that fails to open never becomes the one every start tries.
    try {
        m_lastFileBefore = readText(SettingKeys::LastFile);
        WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::LastFile, path, rtString);
    } catch (const SettingsError& error) {
        reportHandlerError(error.message());
    }
    // Only a read-only file opens without every schema step.
    if (missingCatalogueSteps() > 0)
        ShowMsg(Txt(TextId::TxtReadOnlyOlderBase), DialogType::Information, mbOK);
    tellOfMovedAccount();
    m_backups.opened();
    m_deferredCheck->start();
}

void TMainForm::refuseDamagedCatalogue(const CatalogueError& error)
{
    const QString path = catalogue().currentFile;
    const QString back = std::exchange(m_openedFrom, {});
    m_deferredCheck->stop();
    m_ownMovies->stopLoading();
    m_timers.pause();
    // As after a refused opening, the next start does not try the file first.
    if (readText(SettingKeys::LastFile) == path)
        WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::LastFile, m_lastFileBefore, rtString);
    reportOpenFailure(path, error.message(), error.detail());
    if (!back.isEmpty() && back != path) {
        // Opened by a File command: back to the catalogue it left, as when the opening fails.
        reopenPrevious(back);
        resumeExchanges();
        return;
    }
    // Opened at the start: the start's choice takes the window's place, and nothing of the
    // file stays in view.
    m_layout.NextGrid1->clearRows();
    setWindowTitle(QStringLiteral("Reelbook"));
    const bool wasVisible = isVisible();
    hide();
    const bool quitOnClose = QGuiApplication::quitOnLastWindowClosed();
    // The choice's windows close while this one is hidden; the program goes on all the same.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const bool opened = openChosenAtStart(path);
    QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);
    if (!opened) {
        // No catalogue is open any more: the program ends as a start that opens none.
        m_started = false;
        QCoreApplication::exit(1);
        return;
    }
    if (wasVisible)
        show();
    resumeExchanges();
}

void TMainForm::tellOfMovedAccount()
{
    const std::optional<MovedAccount> moved = movedAccount();
    if (!moved || moved->told)
        return;
    const QString date =
        currentLanguage().locale().toString(moved->when.toLocalTime().date(), QLocale::ShortFormat);
    ShowMsg(formatText(Txt(TextId::TxtAccountMovedToCopy), {moved->copy, date}), DialogType::Information,
            mbOK);
    try {
        markAccountMoveTold();
    } catch (const CatalogueError&) {
        // A file open for reading only tells it at each opening.
    }
}

void TMainForm::reportOpenFailure(const QString& path, const QString& message, const QString& detail)
{
    try {
        WriteLog(QStringLiteral("The catalogue %1 cannot be opened: %2").arg(path, message) +
                 (detail.isEmpty() ? QString() : QStringLiteral(" -- ") + detail));
    } catch (const LogError&) {
        // The box says it all the same.
    }
    // Nothing may write into a file that failed to open.
    try {
        DetachBase();
    } catch (const CatalogueError&) {
        catalogue().database.disconnect();
        catalogue().transaction.forget();
    }
    ShowMsg(formatTxt(TextId::ErrOpenBase, message), DialogType::Error, mbOK);
}

bool TMainForm::openAtStart(const QString& path)
{
    try {
        openCatalogue(path);
        return true;
    } catch (const EIncompleteCatalogue& error) {
        if (path.compare(m_documentsFolder + kDefaultCatalogueName, Qt::CaseInsensitive) != 0) {
            reportOpenFailure(path, error.message(), error.detail());
            return false;
        }
    } catch (const CatalogueError& error) {
        reportOpenFailure(path, error.message(), error.detail());
        return false;
    }
    // A default catalogue that a killed first start left unfinished holds nothing of the
    // user's: it is kept aside under a name that says so, and a new one is made.
    DetachBase();
    const QString aside = moveIncompleteAside(path);
    if (aside.isEmpty()) {
        reportOpenFailure(path, formatTxt(TextId::TxtIncompleteBase, QFileInfo(path).fileName()));
        return false;
    }
    ShowMsg(formatText(Txt(TextId::TxtIncompleteBaseMoved), {path, aside}), DialogType::Warning, mbOK);
    guarded([&] { CreateNewBase(path); });
    return QFileInfo::exists(path) && OpenBase(path);
}

bool TMainForm::createAndOpenAtStart(const QString& path)
{
    guarded([&] { CreateNewBase(path); });
    // A failed creation showed its error and leaves no file, unless one was there: that opens.
    return QFileInfo::exists(path) && openAtStart(path);
}

bool TMainForm::openChosenAtStart(const QString& failedFile)
{
    const StartCatalogueAsker& ask = startCatalogueAsker();
    if (!ask)
        return false;
    const QString defaultFile = m_documentsFolder + kDefaultCatalogueName;
    QString failed = failedFile;
    for (;;) {
        const StartCatalogueAnswer answer = ask(failed, m_documentsFolder);
        switch (answer.action) {
        case StartCatalogueAnswer::Quit:
            return false;
        case StartCatalogueAnswer::OpenOther:
            if (openAtStart(answer.file))
                return true;
            failed = answer.file;
            break;
        case StartCatalogueAnswer::CreateNew:
            if (createAndOpenAtStart(answer.file))
                return true;
            failed = answer.file;
            break;
        case StartCatalogueAnswer::UseDefault:
            if (QFileInfo::exists(defaultFile) ? openAtStart(defaultFile) : createAndOpenAtStart(defaultFile))
                return true;
            failed = defaultFile;
            break;
        }
    }
}

QString TMainForm::moveIncompleteAside(const QString& path)
{
    for (int n = 1; n <= 100; ++n) {
        const QString aside =
            path + (n == 1 ? QStringLiteral(".incomplete") : QStringLiteral(".incomplete-%1").arg(n));
        const int error = moveIntoPlace(path, aside);
        if (error == 0)
            return aside;
        if (error != EEXIST)
            break;
    }
    return {};
}

void TMainForm::reopenPrevious(const QString& previous)
{
    m_openedFrom.clear();
    if (!previous.isEmpty() && OpenBase(previous))
        return;
    // Nothing can be opened any more: end the program as a failed start does.
    m_started = false;
    QCoreApplication::exit(1);
}

void TMainForm::resumeExchanges()
{
    if (m_started)
        m_timers.resume();
}

void TMainForm::FileOpenAccept(const QString& file)
{
    const QString previous = catalogue().currentFile;
    m_timers.pause();
    backUpOnLeaving();
    m_openedFrom = previous;
    if (!OpenBase(file))
        reopenPrevious(previous);
    resumeExchanges();
}

void TMainForm::FileNewAccept(const QString& file)
{
    const QString previous = catalogue().currentFile;
    m_timers.pause();
    backUpOnLeaving();
    m_openedFrom = previous;
    guarded([&] { CreateNewBase(file); });
    // A failed creation leaves no file behind unless one was there before; that one is opened.
    if (!QFileInfo::exists(file) || !OpenBase(file))
        reopenPrevious(previous);
    resumeExchanges();
}

void TMainForm::FileSaveAsAccept(const QString& file)
{
    // The grid has every film before the catalogue goes away under its load.
    m_ownMovies->finishLoading();
    const QString previous = catalogue().currentFile;
    m_timers.pause();
    // Attached again: the copy is made from it, and its account moves with the copy.
    backUpOnLeaving(true);
    m_openedFrom = previous;
    if (QFileInfo::exists(file)) {
        if (!OpenBase(file))
            reopenPrevious(previous);
    } else {
        bool copied = false;
        try {
            CopyBaseTo(file);
            copied = true;
        } catch (const ECopyFailed& error) {
            reportHandlerError(error.message());
            if (!error.reattachError().isEmpty()) {
                reportOpenFailure(previous, error.reattachError());
                reopenPrevious(previous);
            }
        } catch (const CatalogueError& error) {
            // The previous file could not be attached again after the copy.
            reportOpenFailure(previous, error.message(), error.detail());
            reopenPrevious(previous);
        }
        if (copied && !OpenBase(file))
            reopenPrevious(previous);
    }
    resumeExchanges();
}

void TMainForm::FileRestoreBackupExecute()
{
    const QString previous = catalogue().currentFile;
    RestoreBackupDialog dialog(previous, m_backups.folder(), this);
    dialog.setBeforeRestore([this] {
        m_timers.pause();
        backUpOnLeaving();
        // The restore detaches the file whether or not it was backed up.
        m_deferredCheck->stop();
        m_ownMovies->stopLoading();
    });
    const bool restored = dialog.exec() == QDialog::Accepted;
    if (!dialog.restoreBegun())
        return;
    m_openedFrom = previous;
    if (!restored || !OpenBase(dialog.restoredFile()))
        reopenPrevious(previous);
    resumeExchanges();
}

void TMainForm::backUpOnLeaving(bool reattach)
{
    if (!m_backups.due())
        return;
    // Their reads go with the file.
    m_deferredCheck->stop();
    m_ownMovies->stopLoading();
    m_backups.leaving(false, reattach);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    m_deferredCheck->stop();
    if (m_started && !m_closing) {
        m_closing = true;
        // A running exchange ends now; its work stays pending for the next run.
        m_dispatcher.shutdown();
        m_ownMovies->stopLoading();
        // Attached again afterwards, as the window's parts expect until the program ends.
        m_backups.leaving(true, true);
        // A setting that cannot be written is told; the window closes all the same.
        guarded([this] { FormClose(); });
    }
    event->accept();
}

void TMainForm::FormClose()
{
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::wsMaximized, isMaximized() ? 1 : 0, rtDWord);
    savePanelLayout();
}

void TMainForm::loadPanelLayout()
{
    if (const auto toolbars = Settings::Toolbars.stored())
        restoreState(*toolbars);
    if (const auto own = Settings::OwnMoviesPanels.stored())
        m_layout.TabSheet1->restoreState(*own);
    if (const auto friends = Settings::FriendsMoviesPanels.stored())
        m_layout.TabSheet2->restoreState(*friends);
    showOwnMoviesAsCovers(Settings::OwnMoviesCovers.stored().value_or(false));
}

void TMainForm::savePanelLayout()
{
    Settings::Toolbars.set(saveState());
    Settings::OwnMoviesPanels.set(m_layout.TabSheet1->saveState());
    Settings::FriendsMoviesPanels.set(m_layout.TabSheet2->saveState());
    Settings::OwnMoviesCovers.set(ownMoviesAsCovers());
}

void TMainForm::showOwnMoviesAsCovers(bool covers)
{
    (covers ? m_layout.TBViewCovers : m_layout.TBViewList)->setChecked(true);
    QWidget* shown = covers ? static_cast<QWidget*>(m_coverWall) : m_layout.NextGrid1;
    QWidget* keyboard =
        covers ? static_cast<QWidget*>(m_coverWall) : m_layout.NextGrid1->cellArea()->parentWidget();
    if (m_layout.ownMoviesViews->currentWidget() == shown)
        return;
    // The keyboard goes with the view when the other one had it.
    const bool focused = m_layout.ownMoviesViews->isAncestorOf(QApplication::focusWidget());
    m_layout.ownMoviesViews->setCurrentWidget(shown);
    if (covers) {
        if (const QModelIndex current = m_coverWall->currentIndex(); current.isValid())
            m_coverWall->scrollTo(current);
    } else if (const std::vector<int> selected = m_layout.NextGrid1->selectedRows(); !selected.empty()) {
        m_layout.NextGrid1->scrollToRow(selected.front());
    }
    if (focused)
        keyboard->setFocus(Qt::OtherFocusReason);
}

bool TMainForm::ownMoviesAsCovers() const
{
    return m_layout.ownMoviesViews->currentWidget() == m_coverWall;
}
