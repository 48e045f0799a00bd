#include "PanelMenu.h"

#include "core/ReplaceableTexts.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

namespace {

QList<QDockWidget*> panelsOf(QWidget* page)
{
    auto* host = qobject_cast<QMainWindow*>(page);
    if (!host)
        return {};
    QList<QDockWidget*> panels;
    const QList<QDockWidget*> found = host->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly);
    for (QDockWidget* panel : found) {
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
        const QList<QDockWidget*> panels = panelsOf(m_tabs.widget(i));
        if (panels.isEmpty())
            continue;
        // Two tabs can have panels of the same name (each has a search panel).
        if (tabsWithPanels > 1)
            m_menu->addSection(m_tabs.tabText(i));
        for (QDockWidget* panel : panels) {
            follow(panel);
            m_menu->addAction(panel->toggleViewAction());
        }
    }
}

void PanelMenu::follow(QDockWidget* panel)
{
    if (m_followed.contains(panel))
        return;
    m_followed.insert(panel);
    connect(panel, &QObject::destroyed, this, [this, panel] { m_followed.remove(panel); });
    connect(panel->toggleViewAction(), &QAction::triggered, this, [this, panel](bool shown) {
        if (!shown)
            return;
        for (QWidget* w = panel->parentWidget(); w; w = w->parentWidget()) {
            const int tab = m_tabs.indexOf(w);
            if (tab >= 0) {
                m_tabs.setCurrentIndex(tab);
                break;
            }
        }
    });
}
