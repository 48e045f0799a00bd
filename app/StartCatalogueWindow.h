#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QPushButton;

// What the user chose when start-up could open no catalogue.
struct StartCatalogueAnswer {
    enum Action { Quit, OpenOther, CreateNew, UseDefault };
    Action action = Quit;
    QString file; // the file chosen for OpenOther and CreateNew
};

// Asked with the file that failed and the documents folder (ending with a slash).
using StartCatalogueAsker =
    std::function<StartCatalogueAnswer(const QString& failedFile, const QString& documentsFolder)>;

// The program installs one; without it a start that opens no catalogue ends there.
void setStartCatalogueAsker(StartCatalogueAsker asker);
const StartCatalogueAsker& startCatalogueAsker();

// The window of the choice, in place of the main window that could not be filled. Closing it
// (Escape, the close button, an orderly close) is Exit.
class StartCatalogueWindow : public QDialog {
    Q_OBJECT

public:
    explicit StartCatalogueWindow(const QString& failedFile, QWidget* parent = nullptr);

    StartCatalogueAnswer::Action chosen() const { return m_chosen; }
    QPushButton* openOther() const { return m_openOther; }
    QPushButton* createNew() const { return m_createNew; }
    QPushButton* useDefault() const { return m_useDefault; }
    QPushButton* quit() const { return m_quit; }

private:
    QPushButton* addChoice(const QString& text, StartCatalogueAnswer::Action action);

    StartCatalogueAnswer::Action m_chosen = StartCatalogueAnswer::Quit;
    QPushButton* m_openOther = nullptr;
    QPushButton* m_createNew = nullptr;
    QPushButton* m_useDefault = nullptr;
    QPushButton* m_quit = nullptr;
};

// The window, then the file dialog of the command chosen; a file dialog cancelled brings the
// window back. `stop` is asked before each window: true answers Quit (the session is ending).
StartCatalogueAnswer askStartCatalogue(const QString& failedFile, const QString& documentsFolder,
                                       const std::function<bool()>& stop);
