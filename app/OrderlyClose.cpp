#include "OrderlyClose.h"

#include "ProgramLog.h"
#include "core/HandlerGuard.h"
#include "core/MessageDialogs.h"
#include "ui/FilmGrid.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

namespace {

// A dialog that will not go away must not keep the program from ending.
constexpr int kGiveUpAfterMs = 3000;

// While the window closes on its own, nobody is there to answer a box: what one would say
// goes to the log, and the answer is the one that changes nothing.
class LoggingPresenter final : public MessagePresenter {
public:
    LoggingPresenter() { m_previous = setMessagePresenter(this); }
    ~LoggingPresenter() override { setMessagePresenter(m_previous); }
    LoggingPresenter(const LoggingPresenter&) = delete;
    LoggingPresenter& operator=(const LoggingPresenter&) = delete;

    MessageAnswer present(const MessageRequest& request) override
    {
        try {
            WriteLog(QStringLiteral("!! closing: ") + request.text);
        } catch (...) {
        }
        const MsgButtons b = request.buttons;
        return {(b & mbCancel) ? mrCancel : (b & mbNo) ? mrNo : mrOk, false};
    }

private:
    MessagePresenter* m_previous = nullptr;
};

// Closes open menus and dialogs other than `window`; true when there were any.
bool cancelOpenDialogs(const QWidget* window)
{
    bool any = false;
    for (int i = 0; i < 32; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
        any = true;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        if (widget == window || !widget->isVisible())
            continue;
        if (auto* progress = qobject_cast<QProgressDialog*>(widget)) {
            progress->cancel();
            any = true;
        } else if (auto* dialog = qobject_cast<QDialog*>(widget)) {
            dialog->reject();
            any = true;
        }
    }
    return any;
}

FilmGrid* enclosingGrid(QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* grid = qobject_cast<FilmGrid*>(w))
            return grid;
    }
    return nullptr;
}

bool strictlyInside(const QWidget* area, const QWidget* widget)
{
    return area && widget != area && area->isAncestorOf(widget);
}

} // namespace

bool commitFocusedCellEditor(QWidget& window)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !window.isAncestorOf(focus))
        return false;
    FilmGrid* grid = enclosingGrid(focus);
    // The grids' editors live in the cell area or in the input row; the grid's own focus
    // holders are no editors.
    if (!grid || !(strictlyInside(grid->cellArea(), focus) || strictlyInside(grid->inputRowArea(), focus)))
        return false;
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(focus, &override);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(focus, &press);
    QWidget* released = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(released, &release);
    return true;
}

OrderlyClose::OrderlyClose(QWidget& window, QObject* parent)
    : QObject(parent)
    , m_window(window)
{
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, guardedSlot([this] { step(); }));
}

void OrderlyClose::begin()
{
    if (m_requested)
        return;
    m_requested = true;
    m_since.start();
    m_next.start();
}

void OrderlyClose::step()
{
    // The dialogs' own loops end only once this returns; the next step looks again, so that a
    // box shown as a dialog ends (a summary, say) is cancelled too.
    if (cancelOpenDialogs(&m_window) && m_since.elapsed() < kGiveUpAfterMs) {
        m_next.start(10);
        return;
    }
    m_done = true;
    {
        const LoggingPresenter unattended;
        guarded([this] { commitFocusedCellEditor(m_window); });
        m_window.close();
    }
    // Ends a dialog's loop that would not close, and the main loop. Only while one runs: outside
    // any loop, exit would make every later loop return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

InterruptedStart::InterruptedStart(QObject* parent)
    : QObject(parent)
{
}

InterruptedStart::~InterruptedStart() = default;

void InterruptedStart::interrupt()
{
    if (!m_unattended)
        m_unattended = std::make_unique<LoggingPresenter>();
    // A box's own loop ends once this returns.
    cancelOpenDialogs(nullptr);
}
