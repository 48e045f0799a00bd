#pragma once

#include <QObject>

class QAction;
class QWidget;
class TAboutBox;

// The main window's View My Details, Write to Support and About commands. The About box is
// made once, with the commands, and shown again each time.
class HelpCommands : public QObject {
    Q_OBJECT

public:
    HelpCommands(QWidget& window, QAction& viewDetails, QAction& writeToSupport, QAction& about);

    TAboutBox& aboutBox() { return *m_aboutBox; }

    // Shows a new details dialog, modal, with the account that the catalogue holds.
    void TBXItem12Click();
    // Hands the support mail link to the desktop's mail program; without one, a box shows the
    // address.
    void TBXItem11Click();
    // Shows the About box, modal.
    void TBXItem8Click();

private:
    QWidget& m_window;
    TAboutBox* m_aboutBox = nullptr; // owned by the window
};
