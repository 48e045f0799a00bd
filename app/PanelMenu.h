#pragma once

#include <QObject>
#include <QSet>

class QDockWidget;
class QMenu;
class QMenuBar;
class QTabWidget;

// The menu that shows and hides every dock panel of the main window's tabs, so that a panel
// closed with its × button can always be brought back. It lists the panels each time it
// opens, so panels added later are offered too; showing a panel of another tab switches to
// that tab.
class PanelMenu : public QObject {
    Q_OBJECT

public:
    // Adds the menu to `bar`, in front of `before` (at the end when it is null).
    PanelMenu(QMenuBar& bar, QTabWidget& tabs, QMenu* before = nullptr);

    QMenu* menu() const { return m_menu; }
    // Fills the menu with the current panels.
    void refresh();
    // The menu's title from the table of texts; again after a change of language.
    void applyTexts();

private:
    void follow(QDockWidget* panel);

    QTabWidget& m_tabs;
    QMenu* m_menu = nullptr;
    QSet<QDockWidget*> m_followed;
};
