/*
 * Holds the values of a row that is not yet in the grid and lets the user edit them in a strip of
 * cells. The one-row model stores normalised values by column; the widget paints them through the
 * delegate and keeps at most one editor open, tracked by editor_ and editorColumn_ together. To
 * keep what was typed, commitEditor() must run before closeEditor(), since closing drops whatever
 * was not yet written. Confirming does both before it emits confirmed, so a receiver reads
 * finished values from the model.
 */
#include "FilmGridInputRow.h"

#include "FilmGridDelegate.h"
#include "FilmGridModel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace {

bool isEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

FilmGridInputModel::FilmGridInputModel(const FilmGridModel* grid, QObject* parent)
    : QAbstractTableModel(parent)
    , grid_(grid)
{
}

int FilmGridInputModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

int FilmGridInputModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : grid_->columnCount();
}

// An unset value shows as blank or as the column's caption, but EditRole and the check state fall
// back to the default, so an editor opens on that default before anything is stored.
QVariant FilmGridInputModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const GridColumn& column = grid_->column(index.column());
    const QVariant value = values_.value(index.column());
    // An empty string counts as empty just as an unset value does, so erasing the text brings the
    // caption back.
    const bool caption = column.kind == GridColumnKind::Text && !column.inputCaption.isEmpty() &&
                         FilmGridValues::isEmpty(column, value);
    switch (role) {
    case Qt::DisplayRole:
        if (caption)
            return column.inputCaption;
        if (column.kind == GridColumnKind::ComboBox && column.codedItems &&
            column.cellDisplay == GridDisplay::ImageOnly)
            return {};
        if (column.kind == GridColumnKind::Image || column.kind == GridColumnKind::Increment)
            return {};
        return FilmGridValues::text(column, value);
    case FilmGridRoles::Caption:
        return caption;
    case Qt::EditRole:
        return value.isValid() ? value : column.defaultValue;
    case Qt::DecorationRole:
        return FilmGridValues::picture(column, value);
    case Qt::CheckStateRole:
        if (column.kind != GridColumnKind::CheckBox)
            return {};
        return (value.isValid() ? value : column.defaultValue).toBool() ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool FilmGridInputModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    if (role == Qt::CheckStateRole)
        setValue(index.column(), value.toInt() == Qt::Checked);
    else if (role == Qt::EditRole)
        setValue(index.column(), value);
    else
        return false;
    return true;
}

Qt::ItemFlags FilmGridInputModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? grid_->columnFlags(index.column()) : Qt::NoItemFlags;
}

void FilmGridInputModel::setValue(int column, const QVariant& value)
{
    if (column < 0 || column >= columnCount())
        return;
    // The list grows only as far as the highest column set so far; value() beyond its end yields
    // an invalid QVariant, which means unset.
    if (values_.size() <= column)
        values_.resize(column + 1);
    values_[column] = FilmGridValues::normalised(grid_->column(column), value);
    emit dataChanged(index(0, column), index(0, column));
}

void FilmGridInputModel::clear()
{
    values_.clear();
    // With no columns there is no last index to name, so no signal is sent.
    if (columnCount() > 0)
        emit dataChanged(index(0, 0), index(0, columnCount() - 1));
}

FilmGridInputRow::FilmGridInputRow(const FilmGridModel* grid, QHeaderView* header, QWidget* parent)
    : QWidget(parent)
    , grid_(grid)
    , header_(header)
    , model_(new FilmGridInputModel(grid, this))
    , delegate_(new FilmGridDelegate(grid, false, this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    connect(model_, &QAbstractItemModel::dataChanged, this, qOverload<>(&QWidget::update));
    // Signals from an editor that was already replaced or closed no longer match editor_ and are
    // ignored.
    connect(delegate_, &QAbstractItemDelegate::commitData, this, [this](QWidget* editor) {
        if (editor == editor_)
            commitEditor();
    });
    connect(delegate_, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                if (editor != editor_)
                    return;
                // closeEditor() resets editorColumn_ to -1, so the column is saved first for the
                // search of its neighbour.
                const int column = editorColumn_;
                closeEditor();
                if (hint == QAbstractItemDelegate::EditNextItem ||
                    hint == QAbstractItemDelegate::EditPreviousItem) {
                    const int next =
                        nextEditableColumn(column, hint == QAbstractItemDelegate::EditNextItem ? 1 : -1);
                    if (next >= 0)
                        openEditor(next, nullptr);
                }
            });
}

QRect FilmGridInputRow::cellRect(int column) const
{
    return {header_->sectionViewportPosition(column), 0, header_->sectionSize(column), height()};
}

bool FilmGridInputRow::hasEditor(int column) const
{
    const GridColumn& definition = grid_->column(column);
    // These kinds match those for which FilmGridDelegate::createEditor makes a widget; keep the
    // two in step.
    switch (definition.kind) {
    case GridColumnKind::Text:
    case GridColumnKind::ComboBox:
    case GridColumnKind::Number:
    case GridColumnKind::Date:
        return definition.editable && !header_->isSectionHidden(column);
    default:
        return false;
    }
}

int FilmGridInputRow::firstEditableColumn() const
{
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int column = header_->logicalIndex(visual);
        if (hasEditor(column) && grid_->column(column).kind == GridColumnKind::Text)
            return column;
    }
    // No text column can be edited here, so the first column with another kind of editor will do.
    return nextEditableColumn(-1, 1);
}

int FilmGridInputRow::nextEditableColumn(int column, int step) const
{
    const int count = header_->count();
    // Walks in visual order, so moved sections are visited as they are seen. Without a start
    // column the walk begins just outside the row: with 4 sections, step 1 starts from -1 and step
    // -1 from 4, reaching 3 first.
    int visual = column >= 0 ? header_->visualIndex(column) : (step > 0 ? -1 : count);
    for (visual += step; visual >= 0 && visual < count; visual += step) {
        if (hasEditor(header_->logicalIndex(visual)))
            return header_->logicalIndex(visual);
    }
    return -1;
}

void FilmGridInputRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionViewItem option;
    option.initFrom(this);
    // These states describe the strip as a whole; left in, each cell would be drawn as focused or
    // hovered.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    option.textElideMode = Qt::ElideRight;
    option.widget = this;
    const QColor gridColor =
        QColor::fromRgb(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int column = header_->logicalIndex(visual);
        if (header_->isSectionHidden(column))
            continue;
        const QRect cell = cellRect(column);
        if (!cell.intersects(rect()))
            continue;
        if (column != editorColumn_ || !editor_) {
            QStyleOptionViewItem cellOption = option;
            // One pixel at the right and bottom stays free for the lines: a section 100 pixels
            // wide at 0 paints 0 to 98, and its line falls on 99.
            cellOption.rect = cell.adjusted(0, 0, -1, -1);
            delegate_->paint(&painter, cellOption, model_->index(0, column));
        }
        painter.setPen(gridColor);
        painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void FilmGridInputRow::mousePressEvent(QMouseEvent* event)
{
    emit pressed();
    setFocus(Qt::MouseFocusReason);
    const int column = header_->logicalIndexAt(event->position().toPoint().x());
    if (column < 0 || !grid_->column(column).editable)
        return;
    current_ = column;
    if (grid_->column(column).kind == GridColumnKind::CheckBox) {
        // The box toggles at once, without an editor, so an editor open on another column is
        // written and closed first.
        commitEditor();
        closeEditor();
        const QModelIndex cell = model_->index(0, column);
        const bool checked = cell.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model_->setData(cell, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    } else if (hasEditor(column)) {
        openEditor(column, nullptr);
    }
}

// The focus may sit in a child of the editor, such as the line edit inside a combo box or spin
// box.
bool FilmGridInputRow::focusInEditor() const
{
    const QWidget* focus = QApplication::focusWidget();
    return editor_ && focus && (focus == editor_ || editor_->isAncestorOf(focus));
}

void FilmGridInputRow::sendToEditor(QEvent* event)
{
    // An event the editor does not take comes back here as its parent: it must stop here.
    forwarding_ = true;
    QApplication::sendEvent(editor_, event);
    forwarding_ = false;
}

void FilmGridInputRow::keyPressEvent(QKeyEvent* event)
{
    // Whatever happens below, the key stays in the input row.
    event->accept();
    // Without this, a key the editor refuses while the focus is elsewhere would be sent to it
    // again and again.
    if (forwarding_)
        return;
    if (isEnter(event)) {
        confirm();
        return;
    }
    if (editor_) {
        // From the editor, which did not take it; or sent to the row while its editor is
        // open but not focused.
        if (!focusInEditor())
            sendToEditor(event);
        return;
    }
    const QString text = event->text();
    // Shift is allowed, since it makes capitals; with Ctrl, Alt or Meta the key is taken as a
    // shortcut and opens nothing.
    const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed || event->key() == Qt::Key_F2) {
        const int column = current_ >= 0 && hasEditor(current_) ? current_ : firstEditableColumn();
        if (column >= 0)
            openEditor(column, typed ? event : nullptr);
    }
}

void FilmGridInputRow::keyReleaseEvent(QKeyEvent* event)
{
    // Releases stay here too: the grid's rows act on some of them (Delete).
    event->accept();
}

bool FilmGridInputRow::eventFilter(QObject* watched, QEvent* event)
{
    // Ahead of the delegate's own filter, which would commit Enter only later.
    if (watched == editor_ && isEnter(event)) {
        confirm();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Opens the editor of a column, or keeps the one already open there, and then hands it the key
// that caused the opening. A newly opened line edit or spin box has its content selected by then,
// so the first character typed replaces the old value.
void FilmGridInputRow::openEditor(int column, QEvent* firstKey)
{
    if (!(editor_ && editorColumn_ == column)) {
        commitEditor();
        closeEditor();
        QStyleOptionViewItem option;
        option.initFrom(this);
        option.rect = cellRect(column).adjusted(0, 0, -1, -1);
        const QModelIndex cell = model_->index(0, column);
        QWidget* editor = delegate_->createEditor(this, option, cell);
        if (!editor)
            return;
        // The filter installed last runs first, so this order lets eventFilter() see Enter before
        // the delegate does.
        editor->installEventFilter(delegate_);
        editor->installEventFilter(this);
        delegate_->setEditorData(editor, cell);
        delegate_->updateEditorGeometry(editor, option, cell);
        // editor_ is set before the focus moves, because the delegate's signals are matched
        // against it.
        editor_ = editor;
        editorColumn_ = column;
        current_ = column;
        editor->show();
        editor->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->selectAll();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
            spin->selectAll();
        update();
    }
    if (firstKey && editor_)
        sendToEditor(firstKey);
}

void FilmGridInputRow::commitEditor()
{
    if (editor_)
        delegate_->setModelData(editor_, model_, model_->index(0, editorColumn_));
}

void FilmGridInputRow::closeEditor()
{
    if (!editor_)
        return;
    QWidget* editor = editor_;
    const bool hadFocus = editor->hasFocus() || editor->isAncestorOf(QApplication::focusWidget());
    // Cleared before the widget is hidden, so that signals raised by the loss of focus find no
    // matching editor and cannot commit or close a second time.
    editor_ = nullptr;
    editorColumn_ = -1;
    editor->removeEventFilter(delegate_);
    editor->removeEventFilter(this);
    editor->hide();
    // Closing can be started from the editor's own event, for example by Enter in eventFilter(),
    // so the widget must outlive this call.
    editor->deleteLater();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    update();
}

void FilmGridInputRow::confirm()
{
    commitEditor();
    closeEditor();
    emit confirmed();
}

void FilmGridInputRow::syncGeometry()
{
    if (editor_) {
        // A hidden section leaves no cell to edit in; what was typed is kept in the model.
        if (header_->isSectionHidden(editorColumn_)) {
            commitEditor();
            closeEditor();
        } else {
            editor_->setGeometry(cellRect(editorColumn_).adjusted(0, 0, -1, -1));
        }
    }
    update();
}
