#include "PanelMenu.h"

#include "core/ReplaceableTexts.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>

#include <algorithm>

namespace {

QList<QDockWidget*> panelsOf(QWidget* page)
{
    // A page that is no QMainWindow can hold no docks and yields an empty list, so refresh() skips
    // it.
    auto* host = qobject_cast<QMainWindow*>(page);
    if (!host)
        return {};
    QList<QDockWidget*> panels;
    const QList<QDockWidget*> found = host->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly);
    for (QDockWidget* panel : found) {
        // A closed panel keeps its dock area and stays listed; one taken out of the layout has
        // none.
        if (host->dockWidgetArea(panel) != Qt::NoDockWidgetArea || panel->isFloating())
            panels << panel;
    }
    return panels;
}

} // namespace

PanelMenu::PanelMenu(QMenuBar& bar, QTabWidget& tabs, QMenu* before)
    : QObject(&bar)
    , m_tabs(tabs)
{
    m_menu = new QMenu(&bar);
    m_menu->setObjectName(QStringLiteral("PanelsMenu"));
    if (before)
        bar.insertMenu(before->menuAction(), m_menu);
    else
        bar.addMenu(m_menu);
    applyTexts();
    connect(m_menu, &QMenu::aboutToShow, this, &PanelMenu::refresh);
    refresh();
}

void PanelMenu::applyTexts()
{
    m_menu->setTitle(Txt(TextId::TxtPanelsMenu));
}

void PanelMenu::refresh()
{
    m_menu->clear();
    int tabsWithPanels = 0;
    for (int i = 0; i < m_tabs.count(); ++i)
        tabsWithPanels += panelsOf(m_tabs.widget(i)).isEmpty() ? 0 : 1;
    for (int i = 0; i < m_tabs.count(); ++i) {
        const QList<QDockWidget*> panels = inFirstSeenOrder(panelsOf(m_tabs.widget(i)));
        if (panels.isEmpty())
            continue;
        // Two tabs can have panels of the same name (each has a search panel).
        if (tabsWithPanels > 1)
            m_menu->addSection(m_tabs.tabText(i));
        for (QDockWidget* panel : panels) {
            // A panel's own toggle action stops following it while its tab is hidden, so the
            // entry reads the panel itself.
            auto* entry = m_menu->addAction(panel->windowTitle());
            entry->setCheckable(true);
            entry->setChecked(!panel->isHidden());
            QPointer<QDockWidget> guardedPanel(panel);
            connect(entry, &QAction::triggered, this, [this, guardedPanel, i] {
                if (guardedPanel)
                    choose(*guardedPanel, i);
            });
        }
    }
}

QList<QDockWidget*> PanelMenu::inFirstSeenOrder(QList<QDockWidget*> panels)
{
    // Raising a panel moves it among its siblings; the entries keep their places.
    m_seen.removeIf([](const QPointer<QDockWidget>& panel) { return panel.isNull(); });
    for (QDockWidget* panel : panels) {
        if (!m_seen.contains(panel))
            m_seen.append(panel);
    }
    std::stable_sort(panels.begin(), panels.end(), [this](QDockWidget* a, QDockWidget* b) {
        return m_seen.indexOf(a) < m_seen.indexOf(b);
    });
    return panels;
}

void PanelMenu::choose(QDockWidget& panel, int tab)
{
    // A panel of a tab not in front is brought up with its tab, whether it was open or not.
    if (tab != m_tabs.currentIndex()) {
        m_tabs.setCurrentIndex(tab);
        panel.show();
        panel.raise();
    } else if (panel.isHidden()) {
        panel.show();
        panel.raise();
    } else {
        panel.close();
    }
}
