#include "FilmGrid.h"

#include "FilmGridDelegate.h"
#include "FilmGridHeader.h"
#include "FilmGridInputRow.h"
#include "FilmGridModel.h"
#include "FilmGridView.h"
#include "lang/Language.h"

#include <QApplication>
#include <QDate>
#include <QDrag>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMetaProperty>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

namespace {

// Calls back when the watched widget changes its size.
class ResizeWatcher : public QObject {
public:
    ResizeWatcher(QWidget* watched, std::function<void()> resized)
        : QObject(watched)
        , m_resized(std::move(resized))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_resized();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_resized;
};

} // namespace

class FilmGrid::Private {
public:
    explicit Private(FilmGrid* grid);

    // Selection, current cell and scroll position by row identity, while the rows the view
    // knows no longer match the grid.
    void holdSelection();
    void restoreSelection();
    void sortFromHeader(int column);
    void startDrag();
    void scrollIntoView(int row);
    QScrollBar* vertical() const { return view->verticalScrollBar(); }
    int valueWidth(const GridColumn& column) const;
    int headerWidth(const GridColumn& column) const;
    // Widens a column that has become narrower than its minimum.
    void widenToMinimum(int column);
    // Gives the fill column the room the other shown columns leave, at least its minimum.
    void fitFillColumn();
    int fillColumn = -1;
    bool filling = false;
    // Row numbers gained a digit: the row number columns widen to show them whole.
    void followRowCount();
    int rowNumberDigits = 1;

    // The declaration order counts, as members are initialised in it: the header is built on the
    // view, and the input row on the model and the header.
    FilmGrid* q;
    FilmGridModel* model;
    FilmGridView* view;
    FilmGridHeader* header;
    FilmGridInputRow* inputRow;
    // -1 while no column is marked as sorted.
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    bool quietColumns = false; // section changes made by the grid itself
    // While set, changes of the current cell are not passed on as cellSelected.
    bool restoring = false;

    // Indexed by column, in step with the model's columns: addColumn appends one entry for each
    // column it adds.
    std::vector<int> designWidths; // the widths the columns were added with
    // True from holdSelection to the end of the restoring scan. In between, rowSelected,
    // setRowSelected, selectedRows and scrollToRow use the held ids instead of the view.
    bool held = false;
    // Ids rather than row numbers, because a number can mean another row once rows are deleted or
    // sorted.
    std::unordered_set<quint32> heldSelection;
    std::optional<quint32> heldCurrent;
    int heldCurrentColumn = 0;
    int heldHorizontal = 0;
    int heldVertical = 0;
    // A row that scrollToRow was asked for while the view could not scroll yet; it is brought into
    // view after the restore.
    std::optional<quint32> heldScrollTo;

    // An in-place editor open while the rows change: reopened on its row afterwards, with
    // what the user has typed so far.
    struct HeldEditor {
        quint32 row = 0;
        int column = 0;
        QVariant value;
        // Stays -1 for an editor that is not a line edit.
        int cursor = -1;
        bool focused = false;
    };
    std::optional<HeldEditor> heldEditor;
    void holdEditor();
    void reopenEditor();
};

FilmGrid::Private::Private(FilmGrid* grid)
    : q(grid)
    , model(new FilmGridModel(grid))
    , view(new FilmGridView(grid))
    , header(new FilmGridHeader(view))
    , inputRow(new FilmGridInputRow(model, header, header))
{
    view->setHorizontalHeader(header);
    view->setModel(model);
    view->setItemDelegate(new FilmGridDelegate(model, true, view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A click on a selected cell edits it too, after the double-click time: the view runs
    // that delay itself (FilmGridView), so that it can drop it.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    view->setDragDropMode(QAbstractItemView::NoDragDrop);
    view->setAlternatingRowColors(true);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setCornerButtonEnabled(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    const int rowHeight = std::max(view->fontMetrics().height() + 6, 20);
    QHeaderView* rows = view->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(rowHeight);

    header->setSectionsMovable(true);
    header->setFirstSectionMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(4);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setStrip(inputRow, rowHeight + 1);

    auto* layout = new QVBoxLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    connect(model, &FilmGridModel::cellChanged, q, &FilmGrid::cellChanged);
    connect(model, &FilmGridModel::aboutToRestructure, q, [this] { holdSelection(); });
    connect(model, &FilmGridModel::restructured, q, [this] {
        restoreSelection();
        followRowCount();
        emit q->selectionChanged();
    });
    connect(model, &QAbstractItemModel::rowsInserted, q, [this] { followRowCount(); });
    connect(model, &FilmGridModel::orderLost, q, [this] {
        sortColumn = -1;
        sortOrder = Qt::AscendingOrder;
        header->setSortIndicator(-1, Qt::AscendingOrder);
        view->viewport()->update();
    });
    connect(view, &FilmGridView::mousePressed, q, &FilmGrid::mousePressed);
    connect(view, &FilmGridView::mouseMoved, q, &FilmGrid::mouseMoved);
    connect(view, &FilmGridView::keyReleased, q, &FilmGrid::keyReleased);
    connect(view, &FilmGridView::leftReleased, q, [this](const QModelIndex& index) {
        if (const int row = model->gridRow(index.row()); row >= 0)
            emit q->cellClicked(index.column(), row);
    });
    connect(view, &FilmGridView::dragWanted, q, [this] { startDrag(); });
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, q,
            [this](const QModelIndex& current) {
                if (restoring || !current.isValid())
                    return;
                if (const int row = model->gridRow(current.row()); row >= 0)
                    emit q->cellSelected(current.column(), row);
            });
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, q,
            [this] { emit q->selectionChanged(); });
    // Rows going take their selection with them without a selection change.
    connect(model, &QAbstractItemModel::modelReset, q, &FilmGrid::selectionChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, q, &FilmGrid::selectionChanged);

    connect(header, &QHeaderView::sectionResized, q, [this](int column, int, int size) {
        inputRow->syncGeometry();
        if (column != fillColumn)
            fitFillColumn();
        else if (!quietColumns)
            filling = false; // the user's width from now on
        if (quietColumns || size <= 0 || header->isSectionHidden(column))
            return;
        model->columnDefinition(column).width = size;
        emit q->columnResized(column);
    });
    connect(header, &QHeaderView::sectionMoved, q, [this](int column, int from, int to) {
        inputRow->syncGeometry();
        if (!quietColumns)
            emit q->columnMoved(column, from, to);
    });
    connect(header, &QHeaderView::sectionClicked, q, [this](int column) { sortFromHeader(column); });
    connect(header, &QHeaderView::geometriesChanged, inputRow, &FilmGridInputRow::syncGeometry);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, inputRow,
            &FilmGridInputRow::syncGeometry);
    connect(inputRow, &FilmGridInputRow::confirmed, q, &FilmGrid::acceptInput);
    // A click in the input row edits the input row: an edit the grid still has pending on
    // one of its rows is dropped.
    connect(inputRow, &FilmGridInputRow::pressed, view, &FilmGridView::dropPendingEdit);
    new ResizeWatcher(view->viewport(), [this] { fitFillColumn(); });
}

// Translates the view's state to row ids, so it must run before the rows change. Filtering,
// sorting and deleting can then move rows freely, and an id that no longer turns up is simply not
// restored.
void FilmGrid::Private::holdSelection()
{
    heldSelection.clear();
    for (const QItemSelectionRange& range : view->selectionModel()->selection()) {
        for (int shown = range.top(); shown <= range.bottom(); ++shown) {
            if (const int row = model->gridRow(shown); row >= 0)
                heldSelection.insert(model->rowId(row));
        }
    }
    heldCurrent.reset();
    if (const QModelIndex current = view->currentIndex(); current.isValid()) {
        if (const int row = model->gridRow(current.row()); row >= 0) {
            heldCurrent = model->rowId(row);
            heldCurrentColumn = current.column();
        }
    }
    heldHorizontal = view->horizontalScrollBar()->value();
    heldVertical = vertical()->value();
    held = true;
    // An edit still waiting for its delay would open on whatever row came to stand there. An
    // editor already open is dealt with next.
    view->dropPendingEdit();
    holdEditor();
}

void FilmGrid::Private::holdEditor()
{
    heldEditor.reset();
    if (!view->editing())
        return;
    const QModelIndex current = view->currentIndex();
    QWidget* editor = current.isValid() ? view->indexWidget(current) : nullptr;
    const int row = current.isValid() ? model->gridRow(current.row()) : -1;
    if (!editor || row < 0)
        return;
    // The user property is what Qt's delegates read and write as an editor's value, so this works
    // without knowing the editor's class. An editor that declares none is not held.
    const QMetaProperty user = editor->metaObject()->userProperty();
    if (!user.isValid())
        return;
    HeldEditor held;
    held.row = model->rowId(row);
    held.column = current.column();
    held.value = user.read(editor);
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        held.cursor = edit->cursorPosition();
    // The focus may sit on a child of the editor, such as the text field inside an editable combo
    // box.
    const QWidget* focus = QApplication::focusWidget();
    held.focused = focus && (focus == editor || editor->isAncestorOf(focus));
    heldEditor = held;
}

void FilmGrid::Private::reopenEditor()
{
    if (!heldEditor)
        return;
    // Copied and cleared first, so that an early return or a nested restructuring finds no stale
    // editor to open again.
    const HeldEditor held = *heldEditor;
    heldEditor.reset();
    for (int shown = 0; shown < model->rowCount(); ++shown) {
        // Only shown rows are searched, so an edited row that a filter now hides counts as gone
        // and its editor is not reopened.
        if (model->rowId(model->gridRow(shown)) != held.row)
            continue;
        const QModelIndex index = model->index(shown, held.column);
        // NoUpdate moves the current cell without touching the selection that was just restored.
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        view->edit(index);
        QWidget* editor = view->indexWidget(index);
        if (!editor)
            return;
        // Written after edit(), which fills the editor from the model and would otherwise replace
        // what the user had typed.
        editor->metaObject()->userProperty().write(editor, held.value);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            // Opening an editor can select its whole text, and the next key would then wipe it
            // out.
            edit->deselect();
            edit->setCursorPosition(held.cursor);
        }
        if (held.focused)
            editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The edited row has gone: the keyboard stays with the grid.
    if (held.focused)
        view->setFocus(Qt::OtherFocusReason);
}

// Walks the shown rows once, rebuilds the selection as ranges and finds the current row and the
// row to scroll to by their ids. The scroll position follows, then the editor, which needs the
// rows in their final places.
void FilmGrid::Private::restoreSelection()
{
    restoring = true;
    const int shownRows = model->rowCount();
    const int lastColumn = model->columnCount() - 1;
    std::optional<int> scrollTo;
    if ((!heldSelection.empty() || heldCurrent || heldScrollTo) && lastColumn >= 0) {
        QItemSelection selection;
        int runStart = -1;
        // Goes one step past the last row to close a run that reaches the end. With 8 rows and 2,
        // 3, 4 and 7 selected, step 5 closes the range 2 to 4 and step 8 closes 7 to 7.
        for (int shown = 0; shown <= shownRows; ++shown) {
            const bool selected =
                shown < shownRows && heldSelection.count(model->rowId(model->gridRow(shown)));
            if (selected && runStart < 0)
                runStart = shown;
            if (!selected && runStart >= 0) {
                selection.select(model->index(runStart, 0), model->index(shown - 1, lastColumn));
                runStart = -1;
            }
            if (shown == shownRows)
                break;
            const quint32 id = model->rowId(model->gridRow(shown));
            if (heldCurrent && id == *heldCurrent)
                view->selectionModel()->setCurrentIndex(model->index(shown, heldCurrentColumn),
                                                        QItemSelectionModel::NoUpdate);
            if (heldScrollTo && id == *heldScrollTo)
                scrollTo = model->gridRow(shown);
        }
        view->selectionModel()->select(selection, QItemSelectionModel::Select);
    }
    // The scroll bars must know the new row count before their values are set, or the values would
    // be clamped to the old range.
    view->doItemsLayout();
    view->horizontalScrollBar()->setValue(heldHorizontal);
    vertical()->setValue(heldVertical);
    held = false;
    heldSelection.clear();
    heldCurrent.reset();
    heldScrollTo.reset();
    restoring = false;
    // Comes after the old position is back, so that a requested row wins over it. A row that is
    // not shown was never found above and leaves the old position.
    if (scrollTo)
        scrollIntoView(*scrollTo);
    reopenEditor();
}

void FilmGrid::Private::sortFromHeader(int column)
{
    // The first click on a column sorts ascending, a second one descending, a third ascending
    // again; a click on another column starts with ascending.
    const bool toggle = column == sortColumn && sortOrder == Qt::AscendingOrder;
    q->sortByColumn(column, toggle ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void FilmGrid::Private::startDrag()
{
    auto* drag = new QDrag(q);
    auto* data = new QMimeData;
    // The data is empty and only its type marks the drag, so a drop target has to ask the grid
    // which rows are meant.
    data->setData(dragMimeType(), {});
    drag->setMimeData(data);
    q->execRowDrag(drag);
}

int FilmGrid::Private::valueWidth(const GridColumn& column) const
{
    const QFontMetrics metrics = view->fontMetrics();
    // What a cell adds around its text and its picture.
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const int gridLine = 1;
    // The style keeps the margin around the text's own rectangle and again inside it when it
    // elides: a text needs both to show whole.
    const int textRoom = 2 * margin;
    const auto widestPicture = [](const QList<QPixmap>& pictures) {
        int widest = 0;
        for (const QPixmap& picture : pictures)
            widest = std::max(widest, qRound(picture.deviceIndependentSize().width()));
        return widest;
    };
    const auto widestText = [&](const QStringList& texts) {
        int widest = 0;
        for (const QString& text : texts)
            widest = std::max(widest, metrics.horizontalAdvance(text));
        return widest;
    };
    switch (column.kind) {
    case GridColumnKind::Number:
        return widestText({QString::number(column.minimum), QString::number(column.maximum)}) + textRoom +
               gridLine;
    case GridColumnKind::Date: {
        // Day 28 of every month, in a year of four equal digits each: the widest date shown.
        const QLocale locale = currentLanguage().locale();
        QStringList dates;
        for (int digit = 1; digit <= 9; ++digit) {
            for (int month = 1; month <= 12; ++month)
                dates << locale.toString(QDate(digit * 1111, month, 28), QLocale::ShortFormat);
        }
        return widestText(dates) + textRoom + gridLine;
    }
    case GridColumnKind::ComboBox: {
        const int picture = widestPicture(column.itemImages);
        const int pictureRoom = picture > 0 ? picture + margin : 0;
        if (!column.codedItems) // the items are the user's own names: no width to keep for them
            return 0;
        if (column.cellDisplay == GridDisplay::ImageOnly)
            return pictureRoom + margin + gridLine;
        return widestText(column.items) + pictureRoom + textRoom + gridLine;
    }
    case GridColumnKind::Image:
        return widestPicture(column.images) + margin + gridLine;
    case GridColumnKind::CheckBox:
        return view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + margin + gridLine;
    case GridColumnKind::Increment:
        return widestText({QString(rowNumberDigits, u'0')}) + textRoom + gridLine;
    case GridColumnKind::Text:
        return 0;
    }
    return 0;
}

// Reacts only when the count gains a digit: going from 99 to 100 rows widens, from 100 to 101 does
// nothing. An empty grid counts as one digit.
void FilmGrid::Private::followRowCount()
{
    const int digits = static_cast<int>(QString::number(std::max(model->rowCount(), 1)).size());
    if (digits <= rowNumberDigits)
        return;
    rowNumberDigits = digits;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->column(column).kind == GridColumnKind::Increment)
            widenToMinimum(column);
    }
}

// With a margin of 4, a text of 50, a picture of 16 and a sort mark of 12, this gives 8 + 50 + 20
// + 16 = 94. In the picture-only display the text drops out, which leaves 44.
int FilmGrid::Private::headerWidth(const GridColumn& column) const
{
    const QStyle* style = header->style();
    const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int width = 2 * margin;
    if (column.headerDisplay == GridDisplay::TextAndImage && !column.header.isEmpty())
        width += header->fontMetrics().horizontalAdvance(column.header);
    if (!column.headerImage.isNull())
        width += qRound(column.headerImage.deviceIndependentSize().width()) + margin;
    // Room for the sort indicator, so that sorting never cuts the header short.
    width += style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
    return width;
}

void FilmGrid::Private::widenToMinimum(int column)
{
    const int minimum = q->columnMinimumWidth(column);
    // Only ever widens: a column the user made wider than the minimum keeps its width.
    if (model->column(column).width >= minimum)
        return;
    // The grid's own doing, not a width the user chose.
    quietColumns = true;
    q->setColumnWidth(column, minimum);
    quietColumns = false;
}

void FilmGrid::Private::fitFillColumn()
{
    if (!filling || !model->hasColumn(fillColumn) || header->isSectionHidden(fillColumn))
        return;
    int others = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (column != fillColumn && !header->isSectionHidden(column))
            others += header->sectionSize(column);
    }
    // Never narrower than the input row's hint, which is drawn as a cell's text is.
    const QString& hint = model->column(fillColumn).inputCaption;
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const int hintWidth =
        hint.isEmpty() ? 0 : inputRow->fontMetrics().horizontalAdvance(hint) + 2 * margin + 1;
    const int width =
        std::max({q->columnMinimumWidth(fillColumn), hintWidth, view->viewport()->width() - others});
    if (width == model->column(fillColumn).width && width == header->sectionSize(fillColumn))
        return;
    // The grid's own doing, not a width the user chose.
    const bool wasQuiet = quietColumns;
    quietColumns = true;
    model->columnDefinition(fillColumn).width = width;
    header->resizeSection(fillColumn, width);
    quietColumns = wasQuiet;
}

// Scrolls by the least that shows the row whole. In a viewport 300 high, a row from 290 to 310
// moves the bar by 10; a row already in view moves nothing.
void FilmGrid::Private::scrollIntoView(int row)
{
    // Negative for a row the view does not show, and there is nothing to scroll to then.
    const int shown = model->viewRow(row);
    if (shown < 0)
        return;
    view->refreshGeometries();
    const int top = view->rowViewportPosition(shown);
    const int bottom = top + view->rowHeight(shown);
    const int height = view->viewport()->height();
    if (top < 0)
        vertical()->setValue(vertical()->value() + top);
    else if (bottom > height)
        vertical()->setValue(vertical()->value() + bottom - height);
}

FilmGrid::FilmGrid(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Private>(this))
{
}

FilmGrid::~FilmGrid() = default;

void FilmGrid::execRowDrag(QDrag* drag)
{
    // Returns only when the drag has ended, with moving as the action proposed to the target.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

// Columns

int FilmGrid::addColumn(const GridColumn& column)
{
    const int index = d->model->addColumn(column);
    // Must come before columnMinimumWidth below, which reads the entry of this index.
    d->designWidths.push_back(column.width);
    const int width = std::max(column.width, columnMinimumWidth(index));
    // Stored by hand, because the resize handler returns early while quietColumns is set.
    d->model->columnDefinition(index).width = width;
    d->quietColumns = true;
    d->header->resizeSection(index, width);
    d->header->setSectionHidden(index, !column.visible);
    d->quietColumns = false;
    d->inputRow->syncGeometry();
    return index;
}

int FilmGrid::columnCount() const
{
    return d->model->columnCount();
}

const GridColumn& FilmGrid::column(int index) const
{
    // An unknown index gets this shared empty definition, so the returned reference is valid for
    // any argument.
    static const GridColumn none;
    return d->model->hasColumn(index) ? d->model->column(index) : none;
}

int FilmGrid::columnIndex(const QString& name) const
{
    for (int index = 0; index < columnCount(); ++index) {
        if (d->model->column(index).name == name)
            return index;
    }
    // No column of that name; with duplicates, the first one added has been returned.
    return -1;
}

void FilmGrid::setColumnItems(int column, const QStringList& items, const QList<QPixmap>& images)
{
    if (!d->model->hasColumn(column))
        return;
    d->model->setColumnItems(column, items, images);
    // The new items can be wider than the old ones, and the minimum follows from them.
    d->widenToMinimum(column);
    d->inputRow->update();
}

void FilmGrid::setColumnDefault(int column, const QVariant& value)
{
    if (d->model->hasColumn(column))
        d->model->setColumnDefault(column, value);
}

void FilmGrid::setColumnHeader(int column, const QString& text)
{
    if (!d->model->hasColumn(column))
        return;
    d->model->columnDefinition(column).header = text;
    d->model->headerChangedFor(column);
    d->widenToMinimum(column);
}

void FilmGrid::setColumnVisible(int column, bool visible)
{
    if (!d->model->hasColumn(column))
        return;
    GridColumn& definition = d->model->columnDefinition(column);
    definition.visible = visible;
    d->quietColumns = true;
    d->header->setSectionHidden(column, !visible);
    if (visible && d->header->sectionSize(column) != definition.width)
        d->header->resizeSection(column, definition.width);
    d->quietColumns = false;
    d->fitFillColumn();
    d->inputRow->syncGeometry();
}

bool FilmGrid::columnVisible(int column) const
{
    // Asks the header for the actual state; a column that does not exist counts as hidden.
    return d->model->hasColumn(column) && !d->header->isSectionHidden(column);
}

void FilmGrid::setColumnWidth(int column, int width)
{
    if (!d->model->hasColumn(column) || width < 0)
        return;
    if (column == d->fillColumn)
        d->filling = false;
    d->model->columnDefinition(column).width = width;
    d->header->resizeSection(column, width);
}

void FilmGrid::setFillColumn(int column)
{
    d->fillColumn = d->model->hasColumn(column) ? column : -1;
    d->filling = d->fillColumn >= 0;
    d->fitFillColumn();
    d->inputRow->syncGeometry();
}

int FilmGrid::fillColumn() const
{
    return d->fillColumn;
}

int FilmGrid::columnWidth(int column) const
{
    return d->model->hasColumn(column) ? d->model->column(column).width : 0;
}

int FilmGrid::columnMinimumWidth(int column) const
{
    if (!d->model->hasColumn(column))
        return 0;
    const GridColumn& definition = d->model->column(column);
    // The largest of three demands: a design width of 60, a header of 94 and values of 53 give 94.
    return std::max({d->designWidths[static_cast<size_t>(column)], d->headerWidth(definition),
                     d->valueWidth(definition)});
}

void FilmGrid::setColumnDesignWidth(int column, int width)
{
    // Changes only what columnMinimumWidth returns from now on; the column keeps its present width
    // until someone sets it.
    if (d->model->hasColumn(column) && width >= 0)
        d->designWidths[static_cast<size_t>(column)] = width;
}

int FilmGrid::columnPosition(int column) const
{
    // The place on screen counted from the left, hidden columns included; -1 for an unknown
    // column.
    return d->model->hasColumn(column) ? d->header->visualIndex(column) : -1;
}

void FilmGrid::setColumnPosition(int column, int position)
{
    if (!d->model->hasColumn(column))
        return;
    const int from = d->header->visualIndex(column);
    // Out of range positions go to the nearest end: 12 in a grid of 10 columns becomes 9. A real
    // move reports columnMoved, as a drag by the user does.
    const int to = std::clamp(position, 0, columnCount() - 1);
    if (from != to)
        d->header->moveSection(from, to);
}

void FilmGrid::setHeaderDisplay(int column, GridDisplay display)
{
    if (!d->model->hasColumn(column))
        return;
    // Does not adapt the width, although the minimum depends on the display; the caller sets it
    // afterwards, as ColumnLayout::applyView does.
    d->model->columnDefinition(column).headerDisplay = display;
    d->model->headerChangedFor(column);
}

void FilmGrid::setCellDisplay(int column, GridDisplay display)
{
    if (!d->model->hasColumn(column))
        return;
    d->model->columnDefinition(column).cellDisplay = display;
    d->model->columnLookChanged(column);
    d->inputRow->update();
}

void FilmGrid::setColumnInputCaption(int column, const QString& caption)
{
    if (!d->model->hasColumn(column))
        return;
    d->model->columnDefinition(column).inputCaption = caption;
    d->fitFillColumn();
    d->inputRow->update();
}

// Rows

QAbstractItemModel* FilmGrid::model() const
{
    return d->model;
}

int FilmGrid::rowCount() const
{
    return d->model->rows();
}

int FilmGrid::appendRow()
{
    return d->model->appendRow();
}

void FilmGrid::deleteRow(int row)
{
    d->model->deleteRow(row);
}

void FilmGrid::deleteRowsWhere(const std::function<bool(int row)>& remove)
{
    d->model->deleteRowsWhere(remove);
}

void FilmGrid::clearRows()
{
    d->model->clearRows();
}

// Cells

QVariant FilmGrid::cell(int column, int row) const
{
    return d->model->cell(column, row);
}

int FilmGrid::cellInt(int column, int row) const
{
    const QVariant value = cell(column, row);
    // Cuts the fraction off towards zero instead of rounding: 2.7 gives 2 and -2.7 gives -2.
    if (value.typeId() == QMetaType::Double)
        return static_cast<int>(std::trunc(value.toDouble()));
    return value.toInt();
}

double FilmGrid::cellDate(int column, int row) const
{
    return cell(column, row).toDouble();
}

QString FilmGrid::cellText(int column, int row) const
{
    // A check box has its stored value returned as text; other kinds give the text that the cell
    // shows.
    if (column >= 0 && column < columnCount() && d->model->column(column).kind == GridColumnKind::CheckBox)
        return cell(column, row).toString();
    return displayText(column, row);
}

bool FilmGrid::cellBool(int column, int row) const
{
    return cell(column, row).toBool();
}

void FilmGrid::setCell(int column, int row, const QVariant& value)
{
    d->model->setCell(column, row, value);
}

void FilmGrid::setCell(int column, int row, int value)
{
    d->model->setCell(column, row, qint32(value));
}

void FilmGrid::setCell(int column, int row, double value)
{
    d->model->setCell(column, row, value);
}

void FilmGrid::setCell(int column, int row, const QString& value)
{
    d->model->setCell(column, row, value);
}

QString FilmGrid::displayText(int column, int row) const
{
    if (!d->model->hasColumn(column))
        return {};
    return FilmGridValues::text(d->model->column(column), cell(column, row));
}

void FilmGrid::beginUpdate()
{
    d->model->beginUpdate();
}

void FilmGrid::endUpdate()
{
    d->model->endUpdate();
}

bool FilmGrid::inUpdate() const
{
    return d->model->inUpdate();
}

bool FilmGrid::rowVisible(int row) const
{
    return d->model->hasRow(row) && d->model->rowVisible(row);
}

void FilmGrid::setRowVisible(int row, bool visible)
{
    d->model->setRowVisible(row, visible);
}

bool FilmGrid::rowSelected(int row) const
{
    if (!d->model->hasRow(row))
        return false;
    // During a restructuring the view's rows are out of step with the grid, so the held ids
    // answer.
    if (d->held)
        return d->heldSelection.count(d->model->rowId(row)) > 0;
    const int shown = d->model->viewRow(row);
    return shown >= 0 && d->view->selectionModel()->isRowSelected(shown, {});
}

void FilmGrid::setRowSelected(int row, bool selected)
{
    if (!d->model->hasRow(row))
        return;
    // The change goes into the held ids and reaches the view with restoreSelection, provided the
    // row is shown by then.
    if (d->held) {
        if (selected)
            d->heldSelection.insert(d->model->rowId(row));
        else
            d->heldSelection.erase(d->model->rowId(row));
        return;
    }
    const int shown = d->model->viewRow(row);
    // Outside an update, a row that is not shown cannot be selected or deselected.
    if (shown < 0 || columnCount() == 0)
        return;
    const QItemSelection rowCells(d->model->index(shown, 0), d->model->index(shown, columnCount() - 1));
    d->view->selectionModel()->select(rowCells,
                                      selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

std::vector<int> FilmGrid::selectedRows() const
{
    std::vector<int> rows;
    // Going through the grid's rows in order gives a sorted list without duplicates, so this path
    // needs no sorting.
    if (d->held) {
        for (int row = 0; row < rowCount(); ++row) {
            if (d->heldSelection.count(d->model->rowId(row)))
                rows.push_back(row);
        }
        return rows;
    }
    for (const QItemSelectionRange& range : d->view->selectionModel()->selection()) {
        for (int shown = range.top(); shown <= range.bottom(); ++shown) {
            if (const int row = d->model->gridRow(shown); row >= 0)
                rows.push_back(row);
        }
    }
    // Ranges come in the order of selection and in shown rows, which sorting can place
    // differently: shown rows holding grid rows 5, 2 and 9 give 2, 5, 9. Callers get ascending
    // numbers, each once, in either path.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QAbstractItemModel* FilmGrid::shownRowsModel() const
{
    return d->model;
}

QItemSelectionModel* FilmGrid::shownRowsSelection() const
{
    return d->view->selectionModel();
}

int FilmGrid::rowOfShown(int shownRow) const
{
    if (shownRow < 0 || shownRow >= d->model->rowCount())
        return -1;
    return d->model->gridRow(shownRow);
}

void FilmGrid::scrollToRow(int row)
{
    if (!d->model->hasRow(row))
        return;
    // Only the last request made during an update counts; it replaces an earlier one.
    if (d->held)
        d->heldScrollTo = d->model->rowId(row);
    else
        d->scrollIntoView(row);
}

int FilmGrid::firstVisibleRow() const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (d->model->rowVisible(row))
            return row;
    }
    return -1;
}

void FilmGrid::keepFolded(int column)
{
    d->model->keepFolded(column);
}

void FilmGrid::showRowsContaining(int column, const QString& text,
                                  const std::function<bool(int row)>& consider)
{
    d->model->showRowsContaining(column, text, consider);
}

std::vector<quint8> FilmGrid::rowsContaining(int column, const QString& text)
{
    return d->model->rowsContaining(column, text);
}

qint32 FilmGrid::intCell(int column, int row) const
{
    return d->model->intAt(column, row);
}

bool FilmGrid::textCellEmpty(int column, int row) const
{
    return d->model->textEmpty(column, row);
}

void FilmGrid::showRows(const std::vector<quint8>& shown, const std::function<bool(int row)>& consider)
{
    d->model->showRows(shown, consider);
}

// Geometry

QWidget* FilmGrid::cellArea() const
{
    return d->view->viewport();
}

FilmGrid::CellRef FilmGrid::cellAt(const QPoint& position) const
{
    const QModelIndex index = d->view->indexAt(position);
    if (index.isValid())
        return {index.column(), d->model->gridRow(index.row())};
    // Below the last row there is still a column under the point, so the column is given with row
    // -1. To the right of the last column both are -1.
    return {d->header->logicalIndexAt(position.x()), -1};
}

int FilmGrid::columnLeft(int column) const
{
    // Measured from the start of the first column, not from the visible edge: at 340 with a
    // horizontal scroll of 100, the column appears at 240.
    return d->header->sectionPosition(column);
}

int FilmGrid::horizontalScroll() const
{
    return d->header->offset();
}

// The input row

void FilmGrid::setInputRowEnabled(bool enabled)
{
    // The editor is closed first, so that none stays open in a strip that is no longer shown.
    if (!enabled)
        d->inputRow->closeEditor();
    d->header->setStripShown(enabled);
    d->view->refreshGeometries();
}

bool FilmGrid::inputRowEnabled() const
{
    return d->header->stripShown();
}

QWidget* FilmGrid::inputRowArea() const
{
    return d->inputRow;
}

QVariant FilmGrid::inputValue(int column) const
{
    return d->inputRow->model()->value(column);
}

void FilmGrid::setInputValue(int column, const QVariant& value)
{
    d->inputRow->model()->setValue(column, value);
}

void FilmGrid::acceptInput()
{
    d->inputRow->commitEditor();
    bool accept = true;
    emit inputAccept(accept);
    if (!accept)
        return;
    d->inputRow->closeEditor();
    // A sorted grid puts the new row in its place once the handlers have seen it last.
    d->model->holdPlacement();
    const int row = appendRow();
    for (int column = 0; column < columnCount(); ++column) {
        const GridColumn& definition = d->model->column(column);
        if (definition.kind == GridColumnKind::Increment)
            continue;
        const QVariant value = inputValue(column);
        setCell(column, row, FilmGridValues::isEmpty(definition, value) ? definition.defaultValue : value);
    }
    d->inputRow->model()->clear();
    emit inputAdded();
    d->model->releasePlacement();
}

// Sorting and dragging

void FilmGrid::sortByColumn(int column, Qt::SortOrder order)
{
    if (!d->model->hasColumn(column))
        return;
    d->sortColumn = column;
    d->sortOrder = order;
    d->header->setSortIndicator(column, order);
    // The order is applied here, once; setSortIndicator below only marks a column.
    d->model->sortRows(column, order);
    d->view->viewport()->update();
}

void FilmGrid::setSortIndicator(int column, Qt::SortOrder order)
{
    if (!d->model->hasColumn(column))
        return;
    d->sortColumn = column;
    d->sortOrder = order;
    d->header->setSortIndicator(column, order);
    // Tells the model the column without calling sortRows, for rows whose order is already known
    // to the caller. The next header click on this column still toggles from the order given here.
    d->model->setSortColumn(column);
    d->view->viewport()->update();
}

int FilmGrid::sortIndicatorColumn() const
{
    return d->sortColumn;
}

Qt::SortOrder FilmGrid::sortIndicatorOrder() const
{
    return d->sortOrder;
}

void FilmGrid::setEditCheck(EditCheck check)
{
    d->model->setEditCheck(std::move(check));
}

QVariant FilmGrid::previousCellValue() const
{
    return d->model->previousValue();
}

void FilmGrid::beginDrag()
{
    // Starts no drag by itself: startDrag runs when the view emits dragWanted.
    d->view->setDragArmed(true);
}

void FilmGrid::endDrag()
{
    d->view->setDragArmed(false);
}

QString FilmGrid::dragMimeType()
{
    return QStringLiteral("application/x-reelbook-grid-rows");
}
