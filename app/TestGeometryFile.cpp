#include "TestGeometryFile.h"

#include "ui/FilmGrid.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSaveFile>
#include <QStyleHints>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <xcb/xcb.h>

#include <cstdlib>
#include <set>

namespace {

constexpr int kDebounceMs = 40;
// Rounds of the event loop after a sync request before it is answered: the input that came
// before it is delivered in the first, what its handlers queued runs in the next ones.
constexpr int kSyncRounds = 3;
constexpr int kMostTreeNodes = 64;
constexpr char kSyncProperty[] = "_REELBOOK_TEST_SYNC";

QString tabs(std::initializer_list<QString> fields)
{
    QString line;
    for (const QString& field : fields) {
        if (!line.isEmpty())
            line += QLatin1Char('\t');
        line += QString(field).replace(QLatin1Char('\t'), QLatin1Char(' '));
    }
    return line + QLatin1Char('\n');
}

QString number(qint64 value)
{
    return QString::number(value);
}

QString windowId(const QWidget* window)
{
    return number(static_cast<qint64>(window->internalWinId()));
}

QString widgetName(const QWidget* widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return QString(button->text()).remove(QLatin1Char('&'));
    return {};
}

QString path(const QWidget* widget)
{
    QStringList names;
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        names.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName());
    return names.join(QLatin1Char('/'));
}

class Lines {
public:
    explicit Lines(const QWidget* window)
        : m_window(window)
        , m_id(windowId(window))
    {
    }

    void place(const QString& name, const QWidget* in, const QRect& rect)
    {
        if (name.isEmpty())
            return;
        const QPoint topLeft = in->mapTo(m_window, rect.topLeft());
        text += tabs({u"place"_qs, m_id, name, number(topLeft.x()), number(topLeft.y()), number(rect.width()),
                      number(rect.height())});
    }

    void widgets()
    {
        for (const QWidget* widget : m_window->findChildren<QWidget*>()) {
            if (widget->isWindow() || !widget->isVisible())
                continue;
            place(widgetName(widget), widget, widget->rect());
            if (const auto* bar = qobject_cast<const QToolBar*>(widget))
                actions(bar);
            else if (const auto* menus = qobject_cast<const QMenuBar*>(widget))
                menuTitles(menus);
            else if (const auto* pages = qobject_cast<const QTabWidget*>(widget))
                pageTabs(pages);
            else if (const auto* tree = qobject_cast<const QTreeView*>(widget))
                nodes(tree, {}, QString());
            else if (const auto* list = qobject_cast<const QListView*>(widget))
                entries(list);
            else if (const auto* grid = qobject_cast<const FilmGrid*>(widget))
                columns(grid);
        }
    }

    QString text;

private:
    void actions(const QToolBar* bar)
    {
        for (QAction* action : bar->actions()) {
            const QWidget* button = bar->widgetForAction(action);
            if (button && button->isVisible())
                place(action->objectName(), button, button->rect());
        }
    }

    void menuTitles(const QMenuBar* bar)
    {
        for (QAction* action : bar->actions()) {
            if (action->menu() && action->isVisible())
                place(action->menu()->objectName(), bar, bar->actionGeometry(action));
        }
    }

    void pageTabs(const QTabWidget* pages)
    {
        for (int i = 0; i < pages->count(); ++i) {
            if (pages->isTabVisible(i) && !pages->widget(i)->objectName().isEmpty())
                place(pages->widget(i)->objectName() + u":tab"_qs, pages->tabBar(),
                      pages->tabBar()->tabRect(i));
        }
    }

    // The shown nodes, depth first, as far as they are in view.
    void nodes(const QTreeView* tree, const QModelIndex& parent, const QString& parentPath)
    {
        const QAbstractItemModel* model = tree->model();
        if (!model || tree->objectName().isEmpty())
            return;
        for (int row = 0; row < model->rowCount(parent) && m_treeNodes < kMostTreeNodes; ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            const QString nodePath = parentPath.isEmpty() ? number(row) : parentPath + u'.' + number(row);
            const QRect rect = tree->visualRect(index);
            if (rect.isValid() && rect.intersects(tree->viewport()->rect())) {
                place(tree->objectName() + u':' + nodePath, tree->viewport(), rect);
                ++m_treeNodes;
            }
            if (tree->isExpanded(index))
                nodes(tree, index, nodePath);
        }
    }

    // The list's entries in view, by row.
    void entries(const QListView* list)
    {
        const QAbstractItemModel* model = list->model();
        if (!model || list->objectName().isEmpty())
            return;
        for (int row = 0; row < model->rowCount() && row < kMostTreeNodes; ++row) {
            const QRect rect = list->visualRect(model->index(row, list->modelColumn()));
            if (rect.isValid() && rect.intersects(list->viewport()->rect()))
                place(list->objectName() + u':' + number(row), list->viewport(), rect);
        }
    }

    void columns(const FilmGrid* grid)
    {
        const auto* view = qobject_cast<const QTableView*>(grid->cellArea()->parentWidget());
        if (!view || grid->objectName().isEmpty())
            return;
        const QString name = grid->objectName();
        const QHeaderView* header = view->horizontalHeader();
        if (header->isVisible())
            place(name + u":header"_qs, header, header->rect());
        if (grid->inputRowArea()->isVisible())
            place(name + u":input"_qs, grid->inputRowArea(), grid->inputRowArea()->rect());
        for (int column = 0; column < grid->columnCount(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const int left =
                header->viewport()->mapTo(m_window, QPoint(header->sectionViewportPosition(column), 0)).x();
            text += tabs({u"column"_qs, m_id, name, grid->column(column).name, number(left),
                          number(left + header->sectionSize(column))});
        }
        // The header's sections end where the input row begins.
        const QWidget* input = grid->inputRowArea();
        const int headerTop = header->mapTo(m_window, QPoint()).y();
        const int headerHeight = input->isVisible() ? input->y() : header->height();
        const QHeaderView* rows = view->verticalHeader();
        const int top = view->viewport()->mapTo(m_window, QPoint(0, -rows->offset())).y();
        text += tabs({u"rows"_qs, m_id, name, number(headerTop), number(headerHeight), number(top),
                      number(rows->defaultSectionSize())});
        std::set<int> selected;
        for (const QItemSelectionRange& range : view->selectionModel()->selection()) {
            for (int row = range.top(); row <= range.bottom(); ++row)
                selected.insert(row + 1);
        }
        QStringList numbers;
        for (int row : selected)
            numbers << number(row);
        text += tabs({u"selection"_qs, m_id, name, number(view->model()->rowCount()), numbers.join(u',')});
    }

    const QWidget* m_window;
    QString m_id;
    int m_treeNodes = 0;
};

class TestGeometryWriter : public QObject, public QAbstractNativeEventFilter {
public:
    TestGeometryWriter(const QString& file, QWidget& mainWindow)
        : QObject(&mainWindow)
        , m_file(file)
        , m_main(&mainWindow)
    {
        m_debounce.setSingleShot(true);
        m_debounce.setInterval(kDebounceMs);
        connect(&m_debounce, &QTimer::timeout, this, &TestGeometryWriter::write);
        connect(qApp, &QApplication::focusChanged, this, &TestGeometryWriter::schedule);
        qApp->installEventFilter(this);
        // Under another platform (offscreen) there is no X connection, and no sync.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        m_connection = x11 ? x11->connection() : nullptr;
        if (m_connection) {
            const xcb_intern_atom_cookie_t cookie =
                xcb_intern_atom(m_connection, 0, sizeof kSyncProperty - 1, kSyncProperty);
            if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr)) {
                m_syncAtom = reply->atom;
                std::free(reply);
                qApp->installNativeEventFilter(this);
            }
        }
    }

    ~TestGeometryWriter() override
    {
        if (m_syncAtom != XCB_ATOM_NONE)
            qApp->removeNativeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
            if (!m_painted && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == m_main) {
                m_painted = true;
                schedule();
            }
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowTitleChange:
            if (m_painted && watched->isWidgetType())
                schedule();
            break;
        default:
            break;
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (notify->atom != m_syncAtom || notify->state != XCB_PROPERTY_NEW_VALUE)
            return false;
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, notify->window, m_syncAtom, XCB_ATOM_CARDINAL, 0, 1);
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, nullptr)) {
            if (xcb_get_property_value_length(reply) >= 4)
                answerAfter(kSyncRounds, *static_cast<const quint32*>(xcb_get_property_value(reply)));
            std::free(reply);
        }
        return false;
    }

private:
    void schedule()
    {
        if (m_painted)
            m_debounce.start();
    }

    void answerAfter(int rounds, unsigned sync)
    {
        QTimer::singleShot(0, this, [this, rounds, sync] {
            if (rounds > 1) {
                answerAfter(rounds - 1, sync);
                return;
            }
            m_sync = std::max(m_sync, sync);
            write();
        });
    }

    void write()
    {
        if (!m_painted)
            return;
        m_debounce.stop();
        watchChanges();
        QSaveFile file(m_file);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(testGeometryText(m_sync).toUtf8());
        file.commit();
    }

    // Column moves and resizes and a tree's nodes change no widget's geometry.
    void watchChanges()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            for (QHeaderView* header : window->findChildren<QHeaderView*>()) {
                connect(header, &QHeaderView::sectionResized, this, &TestGeometryWriter::schedule,
                        Qt::UniqueConnection);
                connect(header, &QHeaderView::sectionMoved, this, &TestGeometryWriter::schedule,
                        Qt::UniqueConnection);
            }
            for (QTreeView* tree : window->findChildren<QTreeView*>()) {
                connect(tree, &QTreeView::expanded, this, &TestGeometryWriter::schedule,
                        Qt::UniqueConnection);
                connect(tree, &QTreeView::collapsed, this, &TestGeometryWriter::schedule,
                        Qt::UniqueConnection);
                if (QAbstractItemModel* model = tree->model()) {
                    connect(model, &QAbstractItemModel::rowsInserted, this, &TestGeometryWriter::schedule,
                            Qt::UniqueConnection);
                    connect(model, &QAbstractItemModel::rowsRemoved, this, &TestGeometryWriter::schedule,
                            Qt::UniqueConnection);
                    connect(model, &QAbstractItemModel::modelReset, this, &TestGeometryWriter::schedule,
                            Qt::UniqueConnection);
                    connect(model, &QAbstractItemModel::layoutChanged, this, &TestGeometryWriter::schedule,
                            Qt::UniqueConnection);
                }
            }
        }
    }

    QString m_file;
    QPointer<QWidget> m_main;
    QTimer m_debounce;
    bool m_painted = false;
    unsigned m_sync = 0;
    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_syncAtom = XCB_ATOM_NONE;
};

} // namespace

QString testGeometryText(unsigned sync)
{
    QString text = tabs({u"sync"_qs, number(sync)});
    text += tabs({u"doubleclick"_qs, number(QGuiApplication::styleHints()->mouseDoubleClickInterval()),
                  number(QGuiApplication::styleHints()->mouseDoubleClickDistance())});
    if (const QWidget* focus = QApplication::focusWidget())
        text += tabs({u"focus"_qs, windowId(focus->window()), path(focus)});
    if (const QWidget* active = QApplication::activeWindow())
        text += tabs({u"active"_qs, windowId(active)});
    if (const QWidget* popup = QApplication::activePopupWidget())
        text += tabs({u"popup"_qs, popup->objectName()});
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->internalWinId())
            continue;
        text += tabs({u"window"_qs, windowId(window), window->objectName(), number(window->width()),
                      number(window->height()), window->windowTitle()});
        Lines lines(window);
        lines.widgets();
        text += lines.text;
    }
    return text;
}

void installTestGeometryFile(QWidget& mainWindow)
{
    const QString file = qEnvironmentVariable("REELBOOK_TEST_GEOMETRY");
    if (!file.isEmpty())
        new TestGeometryWriter(file, mainWindow);
}
