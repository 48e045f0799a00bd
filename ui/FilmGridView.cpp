/*
 * Turns mouse, key and timer events into signals for the grid and into a delayed edit. A press
 * remembers its cell if that was already selected, the release over the same cell starts a timer,
 * and the timer opens the editor if cell and focus are still right. While a drag is armed, moves
 * with the left button held do not reach the base class, so the selection stays as it is.
 */
#include "FilmGridView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

FilmGridView::FilmGridView(QWidget* parent)
    : QTableView(parent)
{
}

void FilmGridView::dropPendingEdit()
{
    pendingEdit_.stop();
    pendingIndex_ = QPersistentModelIndex();
}

void FilmGridView::notePress(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        leftDown_ = true;
        pressedAt_ = event->position().toPoint();
    }
}

void FilmGridView::mousePressEvent(QMouseEvent* event)
{
    dropPendingEdit();
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool plainLeft = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
    // Read before the signal and the base handler, since the latter changes the selection:
    // afterwards the pressed cell would nearly always count as selected.
    pressedSelected_ =
        plainLeft && state() != EditingState && index.isValid() && selectionModel()->isSelected(index)
            ? QPersistentModelIndex(index)
            : QPersistentModelIndex();
    emit mousePressed(event);
    notePress(event);
    QTableView::mousePressEvent(event);
}

void FilmGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The double click opens the editor itself.
    dropPendingEdit();
    // Without this, the release that ends the double click could start the timer again.
    pressedSelected_ = QPersistentModelIndex();
    emit mousePressed(event);
    notePress(event);
    QTableView::mouseDoubleClickEvent(event);
}

void FilmGridView::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(event);
    if (dragArmed_ && leftDown_ && (event->buttons() & Qt::LeftButton)) {
        // An armed drag keeps the selection as it is: no drag-selecting meanwhile.
        if ((event->position().toPoint() - pressedAt_).manhattanLength() >=
            QApplication::startDragDistance()) {
            // Cleared before the signal, so that moves handled while a slot runs the drag cannot
            // ask for a second one. With a start distance of 10, moving 6 across and 4 down is
            // enough to get here.
            dragArmed_ = false;
            leftDown_ = false;
            pressedSelected_ = QPersistentModelIndex();
            emit dragWanted();
            setState(NoState);
        }
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void FilmGridView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = event->button() == Qt::LeftButton && leftDown_;
    if (event->button() == Qt::LeftButton)
        leftDown_ = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    const QPersistentModelIndex selected = pressedSelected_;
    pressedSelected_ = QPersistentModelIndex();
    QTableView::mouseReleaseEvent(event);
    if (!click)
        return;
    // The cell must be the one pressed and still the current one after the base handler has run.
    if (selected.isValid() && selected == index && index == currentIndex() &&
        (model()->flags(index) & Qt::ItemIsEditable) && state() != EditingState) {
        pendingIndex_ = index;
        pendingEdit_.start(QApplication::doubleClickInterval(), this);
    }
    if (index.isValid())
        emit leftReleased(index);
}

void FilmGridView::keyReleaseEvent(QKeyEvent* event)
{
    // Only keys meant for the rows: not those an editor or the input row passed on.
    if (focused())
        emit keyReleased(event);
    QTableView::keyReleaseEvent(event);
}

void FilmGridView::focusOutEvent(QFocusEvent* event)
{
    dropPendingEdit();
    QTableView::focusOutEvent(event);
}

void FilmGridView::timerEvent(QTimerEvent* event)
{
    // The base view runs timers of its own, for instance for auto-scrolling, and they must reach
    // it.
    if (event->timerId() != pendingEdit_.timerId()) {
        QTableView::timerEvent(event);
        return;
    }
    // Copied first, because dropPendingEdit clears the member.
    const QPersistentModelIndex index = pendingIndex_;
    dropPendingEdit();
    if (index.isValid() && index == currentIndex() && focused() && state() != EditingState)
        QTableView::edit(index, AllEditTriggers, nullptr);
}

bool FilmGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Keys without text (Delete, arrows with modifiers) never start an editor.
    if (trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
    }
    // The base class calls edit with these two triggers on an ordinary click, so they do not mean
    // that another editor is about to open.
    if (trigger != NoEditTriggers && trigger != SelectedClicked)
        dropPendingEdit();
    return QTableView::edit(index, trigger, event);
}
