#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QDrag;
class QItemSelectionModel;
class QKeyEvent;
class QMouseEvent;

enum class GridColumnKind {
    Increment, // running row number, computed
    Text,      // QString
    ComboBox,  // coded: int code shown as items[code]; free text: QString with items to pick from
    Number,    // int within minimum..maximum
    Image,     // int index into images
    Date,      // double, the platform date-time; 0 shows empty when emptyWhenZero
    CheckBox,  // bool
};

enum class GridDisplay { TextAndImage, ImageOnly };

// One column of a film grid. Its index is its place in design order and never changes;
// its visual position is separate.
struct GridColumn {
    QString name; // component name, e.g. "NxTextFilmName"
    GridColumnKind kind = GridColumnKind::Text;
    QString header;
    QPixmap headerImage;
    GridDisplay headerDisplay = GridDisplay::TextAndImage;
    int width = 64;
    bool visible = true;
    bool editable = false;
    QVariant defaultValue; // of the cell type of the kind

    // ComboBox
    bool codedItems = true; // false: the cell holds free text (the borrower's name)
    QStringList items;
    QList<QPixmap> itemImages;
    GridDisplay cellDisplay = GridDisplay::TextAndImage;

    // Number
    int minimum = 0;
    int maximum = std::numeric_limits<int>::max();
    bool blankZero = false; // 0 shows as an empty cell: not known

    // Image
    QList<QPixmap> images;

    // Date
    bool emptyWhenZero = true;

    // Text: what the empty cell of the input row shows
    QString inputCaption;
    // Text and free-text ComboBox: the most characters an editor takes; 0 for no limit
    int maxLength = 0;
};

// The program's film grid: typed columns, an input row under the header for adding, change
// events for every assignment to a cell outside update brackets, row visibility and
// selection, sorting by a header click, and columns the user can move, resize and hide.
//
// Row indices are the grid's row order. Unsorted, an appended row is the last one. Once sorted
// by a header click the grid keeps that order: rows appended or changed in the sort column
// inside an update bracket move to their places when the outermost bracket ends, and a row
// the input row adds once the input-added handlers have run (it is the last row while they
// run). A change outside brackets that leaves a row out of order ends the sort and its
// indicator instead. Hidden rows keep their indices.
class FilmGrid : public QWidget {
    Q_OBJECT

public:
    struct CellRef {
        int column = -1;
        int row = -1; // -1 beyond the last row
    };

    explicit FilmGrid(QWidget* parent = nullptr);
    ~FilmGrid() override;

    // Columns
    int addColumn(const GridColumn& column);
    int columnCount() const;
    const GridColumn& column(int index) const;
    int columnIndex(const QString& name) const; // -1 when there is none
    void setColumnItems(int column, const QStringList& items, const QList<QPixmap>& images = {});
    void setColumnDefault(int column, const QVariant& value);
    void setColumnHeader(int column, const QString& text);
    void setColumnVisible(int column, bool visible);
    bool columnVisible(int column) const;
    // Exactly the width given, as the user or a stored layout wants it.
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    // The narrowest width that shows the column's header and its widest value whole in the
    // grid's font, never below the width the column was added with. Columns are added at
    // least this wide, and widened again when their items or header change.
    int columnMinimumWidth(int column) const;
    // The width a view of the column is designed with: it becomes the floor of the minimum
    // width in place of the width the column was added with. The width itself is left as it is.
    void setColumnDesignWidth(int column, int width);
    // The fill column takes the width the other shown columns leave, never less than its
    // minimum, and follows the grid's size, until a width is set for it or the user drags its
    // edge; setting it again (or -1 for none) starts that again.
    void setFillColumn(int column);
    int fillColumn() const;
    int columnPosition(int column) const;
    void setColumnPosition(int column, int position);
    void setHeaderDisplay(int column, GridDisplay display);
    void setCellDisplay(int column, GridDisplay display);
    // What the empty cell of the input row shows in a text column.
    void setColumnInputCaption(int column, const QString& caption);

    // The model of the shown rows, for watching them change.
    QAbstractItemModel* model() const;

    // Rows
    int rowCount() const;
    int appendRow(); // every cell at its column's default; returns the new row's index
    void deleteRow(int row);
    // Deletes the rows for which `remove` is true, in one pass.
    void deleteRowsWhere(const std::function<bool(int row)>& remove);
    void clearRows();

    // Cells. setCell raises cellChanged unless an update bracket is open, whether or not
    // the value differs.
    QVariant cell(int column, int row) const;
    int cellInt(int column, int row) const;
    double cellDate(int column, int row) const;
    QString cellText(int column, int row) const; // as stored (a coded combo: its shown text)
    bool cellBool(int column, int row) const;
    void setCell(int column, int row, const QVariant& value);
    // The same without a variant where the value's type is the column's.
    void setCell(int column, int row, int value);
    void setCell(int column, int row, double value);
    void setCell(int column, int row, const QString& value);
    void setCell(int column, int row, bool value) { setCell(column, row, int(value)); }
    void setCell(int column, int row, const char* value) = delete;
    QString displayText(int column, int row) const;
    // In a cellChanged handler: what the cell held before the assignment reported.
    QVariant previousCellValue() const;

    // Update brackets nest; the view is brought up to date once when the outermost ends.
    void beginUpdate();
    void endUpdate();
    bool inUpdate() const;

    bool rowVisible(int row) const;
    void setRowVisible(int row, bool visible);
    bool rowSelected(int row) const;
    void setRowSelected(int row, bool selected);
    std::vector<int> selectedRows() const; // ascending
    void scrollToRow(int row);
    int firstVisibleRow() const; // -1 when every row is hidden

    // Searching a text column: with keepFolded the column keeps a case-folded copy of its
    // cells, so that searching does not fold every cell again.
    void keepFolded(int column);
    // In one update bracket: every row for which `consider` holds (every row without it)
    // becomes visible when its cell in `column` contains `text` whatever the case of the
    // letters of either (full Unicode case folding), and hidden otherwise; an empty text
    // shows them. A hidden row keeps its place and values but leaves the selection.
    void showRowsContaining(int column, const QString& text,
                            const std::function<bool(int row)>& consider = {});
    // For each row whether its cell in `column` contains `text` as above; false throughout for
    // a column the grid does not have.
    std::vector<quint8> rowsContaining(int column, const QString& text);
    // For reading many rows: a number, coded combo or image cell's value (0 for other kinds),
    // and whether a text cell is empty.
    qint32 intCell(int column, int row) const;
    bool textCellEmpty(int column, int row) const;
    // In one update bracket: every row for which `consider` holds becomes visible when `shown`
    // (one flag a row) is set for it, and hidden otherwise.
    void showRows(const std::vector<quint8>& shown, const std::function<bool(int row)>& consider = {});

    // The model of the shown rows and its selection, for another view of the same rows: a row of
    // the model is a shown row, in the grid's order.
    QAbstractItemModel* shownRowsModel() const;
    QItemSelectionModel* shownRowsSelection() const;
    int rowOfShown(int shownRow) const; // the grid row; -1 when there is none

    // Geometry for mouse handlers, in the coordinates of the cell area.
    QWidget* cellArea() const;
    CellRef cellAt(const QPoint& position) const;
    int columnLeft(int column) const; // in unscrolled content coordinates
    int horizontalScroll() const;

    // The input row
    void setInputRowEnabled(bool enabled);
    bool inputRowEnabled() const;
    // The input row's own widget: typing there and pressing Enter confirms it.
    QWidget* inputRowArea() const;
    QVariant inputValue(int column) const;
    void setInputValue(int column, const QVariant& value);
    // What confirming the input row does: inputAccept, then (when accepted) a new last row
    // holding the input values, or the defaults where they are empty, cleared input
    // values, and inputAdded.
    void acceptInput();

    // A header click sorts by that column, toggling the order; the rows stay in it (see above).
    void sortByColumn(int column, Qt::SortOrder order);
    // Shows the sort indicator on a column without reordering the rows, nor keeping them in
    // that order: the next header click on it sorts in the other order.
    void setSortIndicator(int column, Qt::SortOrder order);
    int sortIndicatorColumn() const;
    Qt::SortOrder sortIndicatorOrder() const;

    // Asked before an in-place editor's value is stored in a row (not for the input row,
    // not for the program's own assignments): false leaves the cell as it was, without a
    // change event.
    using EditCheck = std::function<bool(int column, int row, const QVariant& value)>;
    void setEditCheck(EditCheck check);

    // Dragging the grid's rows out: starts once the pointer has moved by the platform's
    // drag distance from where it was pressed; endDrag cancels one that has not started.
    void beginDrag();
    void endDrag();
    static QString dragMimeType(); // carried by a drag of the grid's rows

signals:
    void cellChanged(int column, int row);
    void inputAccept(bool& accept);
    void inputAdded();
    // When the mouse button is released over a cell, after the press and any movement.
    void cellClicked(int column, int row);
    void cellSelected(int column, int row);
    // The selected rows may have changed (a click, a key, the program's own selection).
    void selectionChanged();
    void mousePressed(QMouseEvent* event); // positions in cell-area coordinates
    void mouseMoved(QMouseEvent* event);
    void keyReleased(QKeyEvent* event);
    void columnMoved(int column, int fromPosition, int toPosition);
    void columnResized(int column);

protected:
    // Runs a drag of the rows that has just started (QDrag::exec). The drag is a child of
    // the grid. Tests override it to see the drag without running it.
    virtual void execRowDrag(QDrag* drag);

private:
    class Private;
    std::unique_ptr<Private> d;
};

// Holds an update bracket of a grid open for its lifetime.
class FilmGridUpdate {
public:
    explicit FilmGridUpdate(FilmGrid& grid)
        : grid_(grid)
    {
        grid_.beginUpdate();
    }
    ~FilmGridUpdate() { grid_.endUpdate(); }
    FilmGridUpdate(const FilmGridUpdate&) = delete;
    FilmGridUpdate& operator=(const FilmGridUpdate&) = delete;

private:
    FilmGrid& grid_;
};
