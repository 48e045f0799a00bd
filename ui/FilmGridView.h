#pragma once

#include <QBasicTimer>
#include <QPersistentModelIndex>
#include <QTableView>

// The grid's table view: reports mouse and key events before handling them itself, reports
// the left button's release over a cell, and asks for a drag of the rows once one is armed
// and the pointer has moved far enough with the left button down.
//
// A click on a cell of a row that was already selected opens its editor once the
// double-click time has passed without a second click. That pending edit is dropped by any
// other press, by the view losing the focus, by a change of the rows and by dropPendingEdit.
class FilmGridView : public QTableView {
    Q_OBJECT

public:
    explicit FilmGridView(QWidget* parent = nullptr);

    void setDragArmed(bool armed) { dragArmed_ = armed; }
    bool dragArmed() const { return dragArmed_; }
    void refreshGeometries() { updateGeometries(); }
    bool editPending() const { return pendingEdit_.isActive(); }
    bool editing() const { return state() == EditingState; }
    void dropPendingEdit();

    using QTableView::edit;

signals:
    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void keyReleased(QKeyEvent* event);
    void leftReleased(const QModelIndex& index);
    void dragWanted();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    void notePress(QMouseEvent* event);
    // The view itself has the keyboard, not one of its editors.
    bool focused() const { return hasFocus() || viewport()->hasFocus(); }

    bool dragArmed_ = false;
    bool leftDown_ = false;
    QPoint pressedAt_;
    QPersistentModelIndex pressedSelected_; // pressed on a row that was already selected
    QPersistentModelIndex pendingIndex_;
    QBasicTimer pendingEdit_;
};
