#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

class MessagePresenter;
class QWidget;

// Closes the main window as its close button does, on a request from outside the window's
// own input (a signal of the session): open menus and dialogs are cancelled first and their
// event loops allowed to unwind, text in an open cell editor of a film grid is kept as if Enter
// had been pressed, then the window closes and every running event loop ends.
class OrderlyClose : public QObject {
    Q_OBJECT

public:
    explicit OrderlyClose(QWidget& window, QObject* parent = nullptr);

    // Starts the close; later calls while it runs do nothing.
    void begin();
    bool requested() const { return m_requested; }
    // The window has been closed.
    bool done() const { return m_done; }

private:
    void step();

    QWidget& m_window;
    QTimer m_next;
    QElapsedTimer m_since;
    bool m_requested = false;
    bool m_done = false;
};

// Stands in for OrderlyClose while the main window is being made (a start-up box up before the
// window exists): `interrupt` cancels the open boxes, and every box after it is answered
// unattended, as during an orderly close, so that the start ends.
class InterruptedStart : public QObject {
    Q_OBJECT

public:
    explicit InterruptedStart(QObject* parent = nullptr);
    ~InterruptedStart() override;

    void interrupt();
    bool interrupted() const { return m_unattended != nullptr; }

private:
    std::unique_ptr<MessagePresenter> m_unattended;
};

// Keeps what the focused editor of a film grid inside `window` holds, as Enter would; false
// when no such editor has the focus.
bool commitFocusedCellEditor(QWidget& window);
