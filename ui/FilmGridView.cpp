#include "FilmGridView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

FilmGridView::FilmGridView(QWidget* parent)
    : QTableView(parent)
{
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
    emit mousePressed(event);
    notePress(event);
    QTableView::mousePressEvent(event);
}

void FilmGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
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
            dragArmed_ = false;
            leftDown_ = false;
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
    QTableView::mouseReleaseEvent(event);
    if (!click)
        return;
    if (const QModelIndex index = indexAt(event->position().toPoint()); index.isValid())
        emit leftReleased(index);
}

void FilmGridView::keyReleaseEvent(QKeyEvent* event)
{
    emit keyReleased(event);
    QTableView::keyReleaseEvent(event);
}

bool FilmGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Keys without text (Delete, arrows with modifiers) never start an editor.
    if (trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
    }
    return QTableView::edit(index, trigger, event);
}
