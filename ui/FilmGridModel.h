#pragma once

#include "FilmGrid.h"
#include "GridIntCells.h"
#include "GridTextCells.h"

#include <QAbstractTableModel>
#include <QBasicTimer>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Roles of the grid's models beyond Qt's own.
namespace FilmGridRoles {
// True where a cell shows its column's input caption instead of a value.
constexpr int Caption = Qt::UserRole + 1;
} // namespace FilmGridRoles

// Conversions shared by the grid model and the input row.
namespace FilmGridValues {
// The value in the cell type of the column's kind; an invalid value stays invalid.
QVariant normalised(const GridColumn& column, const QVariant& value);
// The text a cell of the column holding `value` (normalised) shows, whatever its display mode.
QString text(const GridColumn& column, const QVariant& value);
// The picture it shows, or an invalid value.
QVariant picture(const GridColumn& column, const QVariant& value);
bool isEmpty(const GridColumn& column, const QVariant& value);
} // namespace FilmGridValues

// The grid's rows, stored per column in typed vectors, and the table model over the shown
// rows. View rows are the visible grid rows in grid order. The row number column holds no
// data: its delegate draws the view row.
//
// Inside an update bracket the view is told nothing: structural changes (rows appended,
// deleted, sorted, shown or hidden) are applied to the storage at once and published by one
// model reset when the outermost bracket ends, announced by aboutToRestructure (while the
// published rows still match the view) and restructured (after the reset). Operations that
// touch many rows at once run in an implicit bracket.
//
// Once sorted, the rows stay in that order: rows appended or whose value in the sort column
// changed inside a bracket are moved into place by binary search when the outermost bracket
// ends. Outside brackets such a change that leaves a row out of order ends the sort
// (orderLost) instead of moving the row away under the user.
class FilmGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit FilmGridModel(QObject* parent = nullptr);
    ~FilmGridModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::ItemFlags columnFlags(int column) const;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Columns
    int addColumn(const GridColumn& column);
    const GridColumn& column(int index) const { return columns_[static_cast<size_t>(index)].definition; }
    GridColumn& columnDefinition(int index) { return columns_[static_cast<size_t>(index)].definition; }
    bool hasColumn(int index) const { return index >= 0 && index < static_cast<int>(columns_.size()); }
    void setColumnItems(int column, const QStringList& items, const QList<QPixmap>& images);
    void setColumnDefault(int column, const QVariant& value);
    void columnLookChanged(int column); // display mode or items changed
    void headerChangedFor(int column);

    // Rows, by grid index
    int rows() const { return static_cast<int>(visible_.size()); }
    bool hasRow(int row) const { return row >= 0 && row < rows(); }
    int appendRow();
    void deleteRow(int row);
    void deleteRowsWhere(const std::function<bool(int row)>& remove);
    void clearRows();
    void sortRows(int column, Qt::SortOrder order);
    int sortColumn() const { return sortColumn_; }
    // The column shown as sorted, without reordering: the rows are not kept in its order.
    void setSortColumn(int column);
    // True while the rows are kept in the order of the last sortRows.
    bool orderKept() const { return orderKept_; }
    // While held, rows appended or changed outside brackets are put in place when the hold
    // ends (or an outermost bracket ends first) rather than ending the sort.
    void holdPlacement();
    void releasePlacement();
    void setEditCheck(FilmGrid::EditCheck check) { editCheck_ = std::move(check); }

    QVariant cell(int column, int row) const;
    // A whole-number cell's value without a variant; 0 for a column of another kind.
    qint32 intAt(int column, int row) const
    {
        const Column& each = columns_[static_cast<size_t>(column)];
        return each.slot == Slot::Int ? each.ints[static_cast<size_t>(row)] : 0;
    }
    // Whether a text cell holds any text, without copying it.
    bool textEmpty(int column, int row) const
    {
        const Column& each = columns_[static_cast<size_t>(column)];
        return each.slot != Slot::Text || each.texts[static_cast<size_t>(row)].isEmpty();
    }
    void setCell(int column, int row, const QVariant& value);
    // The same without a variant, for the cells a refresh writes by the hundred thousand.
    void setCell(int column, int row, qint32 value);
    void setCell(int column, int row, double value);
    void setCell(int column, int row, const QString& value);
    // While a change event outside brackets is raised: the value the cell held before.
    const QVariant& previousValue() const { return previous_; }

    void beginUpdate();
    void endUpdate();
    bool inUpdate() const { return depth_ > 0; }
    // True while the published rows no longer match the storage.
    bool restructuring() const { return structureDirty_; }

    bool rowVisible(int row) const { return visible_[static_cast<size_t>(row)] != 0; }
    void setRowVisible(int row, bool visible);

    // Searches: a column kept folded holds a case-folded copy of all its texts in pieces of
    // consecutive rows, made again once the program is idle after any of them changed or rows came, went or
    // moved (or by a search that comes first).
    void keepFolded(int column);
    // In one update bracket: every row for which `consider` holds (every row without it)
    // becomes visible when its text in `column` contains `text` whatever the case of either,
    // and hidden otherwise; an empty text shows them.
    void showRowsContaining(int column, const QString& text, const std::function<bool(int row)>& consider);
    // For each row whether its text in `column` contains `text` whatever the case; all false
    // for a column there is not.
    std::vector<quint8> rowsContaining(int column, const QString& text);
    // In one update bracket: every row for which `consider` holds becomes visible where `shown`
    // is set and hidden elsewhere.
    void showRows(const std::vector<quint8>& shown, const std::function<bool(int row)>& consider);

    // Mapping between view rows and grid rows, valid while not restructuring.
    int gridRow(int viewRow) const;
    int viewRow(int gridRow) const; // -1 when the row is not shown
    // A number that stays with a row while others come, go or move.
    quint32 rowId(int row) const { return ids_[static_cast<size_t>(row)]; }

signals:
    void cellChanged(int column, int row);
    void aboutToRestructure();
    void restructured();
    // The rows are no longer in the sort order: a change outside brackets moved one out of it.
    void orderLost();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    enum class Slot { None, Int, Real, Text };
    // The case-folded texts of consecutive rows, one after the other. Rows come in pieces so
    // that folding more of them never moves what is folded already. A piece whose texts are all
    // Latin-1 keeps them a byte a unit.
    struct FoldedPiece {
        bool wide = false;
        std::string narrow;          // while not wide
        std::u16string text;         // once wide
        std::vector<quint32> starts; // where each row's text begins in it, and the end
        size_t rows() const { return starts.empty() ? 0 : starts.size() - 1; }
        size_t size() const { return wide ? text.size() : narrow.size(); }
    };
    struct Column {
        GridColumn definition;
        Slot slot = Slot::None;
        qint32 defaultInt = 0;
        double defaultReal = 0;
        QString defaultText;
        GridIntCells ints;
        std::vector<double> reals;
        GridTextCells texts;
        bool keepFolded = false;
        bool foldedStale = true;
        std::vector<FoldedPiece> folded; // consecutive from row 0
        size_t foldedRows = 0;
    };

    static Slot slotFor(const GridColumn& column);
    void storeDefault(Column& column, const QVariant& value);
    void store(Column& column, size_t row, const QVariant& value);
    void storeText(Column& column, size_t row, const QString& value);
    // Rows came, went or moved: the folded copies are made again.
    void foldedRowsChanged();
    // Rows were appended: their texts are folded onto the copies when the program is idle.
    void foldedRowsAppended();
    // Folds the rows past the folded ones, or all of them when the copy is stale.
    static void bringFoldedUpToDate(Column& column);
    void markFoldedStale(Column& column);
    // For each row whether its text in the column contains the folded needle.
    std::vector<quint8> rowsContaining(Column& column, const QString& needle);
    // After a cell changed: the view and the change event, or a note for the bracket's end.
    void cellStored(int column, int row);
    // Outside brackets, before a cell is written: keeps its value for previousValue().
    void notePrevious(const Column& column, int row);
    QVariant stored(const Column& column, size_t row) const;
    QVariant displayValue(const Column& column, size_t row) const;
    void markRestructure();
    void publishRows();
    // Compares rows by one column in a sort order; see the source.
    struct RowLess;
    RowLess rowLess(const Column& column, Qt::SortOrder order) const;
    // `rows` (ascending) in the column's sort order, ties in their order.
    std::vector<int> sortedRows(const Column& column, Qt::SortOrder order, std::vector<int> rows) const;
    // Reorders every per-row vector so that row `order[i]` comes at i; rows before `from` stay.
    void permuteRows(const std::vector<int>& order, size_t from);
    // A cell of the sort column was written or a row appended.
    void notePlacement(int column, int row, bool changed);
    void markMisplaced(int row);
    bool inOrderWithNeighbours(int row) const;
    // Moves the rows marked misplaced into their places among the others, inside the bracket.
    void placeMisplaced();
    void loseOrder();

    std::deque<Column> columns_; // a deque: column() references outlive later columns
    std::vector<quint8> visible_;
    std::vector<quint32> ids_;
    std::vector<int> shown_; // grid rows of the view rows, ascending
    quint32 nextId_ = 0;
    int depth_ = 0;
    bool structureDirty_ = false;
    bool cellsDirty_ = false;
    // The columns written in the bracket: only they are told changed, so that an open editor
    // of another column keeps its typing.
    int dirtyFirstColumn_ = 0;
    int dirtyLastColumn_ = -1;
    void markCellsDirty(int column);
    int unpublishedAppends_ = 0; // the last rows, appended in this bracket and not yet shown
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool orderKept_ = false;
    int placementHolds_ = 0;
    std::vector<quint8> misplaced_; // per row: to be moved into its place
    size_t misplacedCount_ = 0;
    FilmGrid::EditCheck editCheck_;
    QVariant previous_;
    QBasicTimer refoldTimer_; // folds the stale copies when the program is idle
};
