#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QDockWidget;
class QMenu;
class QMenuBar;
class QTabWidget;

// The menu that shows and hides every dock panel of the main window's tabs, so that a panel
// closed with its × button can always be brought back. It lists the panels each time it
// opens, so panels added later are offered too; its ticks show which panels are open on every
// tab, and choosing a panel of another tab switches to that tab and shows the panel.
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
    QList<QDockWidget*> inFirstSeenOrder(QList<QDockWidget*> panels);
    // Shows or closes `panel`, which belongs to the tab at index `tab`.
    void choose(QDockWidget& panel, int tab);

    QTabWidget& m_tabs;
    QMenu* m_menu = nullptr;
    QList<QPointer<QDockWidget>> m_seen;
};
