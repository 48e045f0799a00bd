#include "FilmGridModel.h"

#include "core/CaseFolding.h"
#include "core/PlatformDateTime.h"
#include "lang/Language.h"

#include <QCollator>
#include <QLocale>
#include <QStringMatcher>
#include <QTimerEvent>

#include <algorithm>
#include <numeric>

namespace {

bool holdsText(const GridColumn& column)
{
    return column.kind == GridColumnKind::Text ||
           (column.kind == GridColumnKind::ComboBox && !column.codedItems);
}

bool isCoded(const GridColumn& column)
{
    return column.kind == GridColumnKind::ComboBox && column.codedItems;
}

// A string is looked up among the item texts before it is read as a number: with items "10" and
// "20", "10" gives code 0 and "5" gives code 5. Text that is neither gives -1, which lies outside
// the items.
int codeOf(const GridColumn& column, const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return value.toInt();
    const QString text = value.toString();
    const auto found = column.items.indexOf(text);
    if (found >= 0)
        return static_cast<int>(found);
    bool ok = false;
    const int code = text.toInt(&ok);
    return ok ? code : -1;
}

double dateOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return toPlatformDateTime(value.toDateTime());
    case QMetaType::QDate:
        return toPlatformDateTime(value.toDate().startOfDay());
    case QMetaType::QString: {
        const QString text = value.toString();
        // A plain number is taken as a platform date value before a calendar format is tried.
        // "2024-05-01" fails as a number and is read as an ISO date, "01.05.2024" by the last
        // format, and text that fits none gives 0.
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok)
            return number;
        QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        return date.isValid() ? toPlatformDateTime(date.startOfDay()) : 0.0;
    }
    default:
        return value.toDouble();
    }
}

QString dateText(const GridColumn& column, double value)
{
    if (value == 0 && column.emptyWhenZero)
        return {};
    const QDateTime dateTime = fromPlatformDateTime(value);
    // The language chosen, read each time: a switch shows at the next paint.
    return dateTime.isValid() ? currentLanguage().locale().toString(dateTime.date(), QLocale::ShortFormat)
                              : QString();
}

QString itemText(const GridColumn& column, int code)
{
    return code >= 0 && code < column.items.size() ? column.items[code] : QString();
}

QVariant pixmapAt(const QList<QPixmap>& pixmaps, int index)
{
    if (index < 0 || index >= pixmaps.size() || pixmaps[index].isNull())
        return {};
    return pixmaps[index];
}

// Moves the kept elements to the front, in order.
template <typename T> void compactVector(std::vector<T>& values, const std::vector<quint8>& drop, size_t kept)
{
    // A column fills only the vector of its slot; the others are empty and must stay so.
    if (values.empty())
        return;
    size_t to = 0;
    // With values a, b, c, d and drop 0, 1, 0, 1, c moves to index 1, and the resize to 2 leaves
    // a, c.
    for (size_t from = 0; from < drop.size(); ++from) {
        if (!drop[from]) {
            if (to != from)
                values[to] = std::move(values[from]);
            ++to;
        }
    }
    values.resize(kept);
}

// Puts `order[i]` at i for every i from `from` on; the rows before it are where they were.
template <typename T> void permuteVector(std::vector<T>& values, const std::vector<int>& order, size_t from)
{
    if (values.empty())
        return;
    std::vector<T> moved;
    moved.reserve(order.size() - from);
    for (size_t at = from; at < order.size(); ++at)
        moved.push_back(std::move(values[static_cast<size_t>(order[at])]));
    std::move(moved.begin(), moved.end(), values.begin() + static_cast<std::ptrdiff_t>(from));
}

// The rows from `tail` on go to the places `at` (nondecreasing) among the rows before it, in the
// order `moved` gives; the others keep theirs. Work in the rows after the first place only.
template <typename T>
void insertTail(std::vector<T>& values, size_t tail, const std::vector<int>& moved,
                const std::vector<size_t>& at)
{
    if (values.empty())
        return;
    std::vector<T> taken;
    taken.reserve(moved.size());
    for (int row : moved)
        taken.push_back(std::move(values[static_cast<size_t>(row)]));
    size_t write = values.size();
    size_t end = tail;
    for (size_t i = moved.size(); i-- > 0;) {
        const auto begin = values.begin();
        std::move_backward(begin + static_cast<std::ptrdiff_t>(at[i]),
                           begin + static_cast<std::ptrdiff_t>(end),
                           begin + static_cast<std::ptrdiff_t>(write));
        write -= end - at[i];
        end = at[i];
        values[--write] = std::move(taken[i]);
    }
}

// Descending order swaps the arguments instead of reversing the result, so equal rows keep their
// current order both ways.
template <typename Less> void stableSort(std::vector<int>& order, Qt::SortOrder sortOrder, const Less& less)
{
    if (sortOrder == Qt::AscendingOrder)
        std::stable_sort(order.begin(), order.end(), less);
    else
        std::stable_sort(order.begin(), order.end(), [&less](int a, int b) { return less(b, a); });
}

QCollator textCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// The rank of each item's text in collation order, equal texts sharing a rank; the last
// entry is the rank of the empty text shown for codes outside the items.
std::vector<int> itemRanks(const QStringList& items)
{
    // Items "b", "a", "B" and the added empty text sort as empty, a, b, B. Since b and B compare
    // equal, the ranks returned are 2, 1, 2 and, last, 0.
    QStringList texts = items;
    texts.append(QString());
    std::vector<int> order(static_cast<size_t>(texts.size()));
    std::iota(order.begin(), order.end(), 0);
    const QCollator collator = textCollator();
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return collator.compare(texts[a], texts[b]) < 0; });
    std::vector<int> ranks(order.size());
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && collator.compare(texts[order[i - 1]], texts[order[i]]) != 0)
            ++rank;
        ranks[static_cast<size_t>(order[i])] = rank;
    }
    return ranks;
}

// The rows of a piece of folded texts.
constexpr size_t kFoldedPieceRows = 65536;

bool isLatin1(std::u16string_view units)
{
    char16_t bits = 0;
    for (const char16_t unit : units)
        bits |= unit;
    return bits < 0x100;
}

} // namespace

namespace FilmGridValues {

// Brings a value into the form its column stores. Invalid input stays invalid, so "not set"
// survives the conversion, and a row-number column has nothing to store.
QVariant normalised(const GridColumn& column, const QVariant& value)
{
    if (!value.isValid())
        return {};
    switch (column.kind) {
    case GridColumnKind::Increment:
        return {};
    case GridColumnKind::Text:
        return value.toString();
    case GridColumnKind::ComboBox:
        return column.codedItems ? QVariant(codeOf(column, value)) : QVariant(value.toString());
    case GridColumnKind::Number:
    case GridColumnKind::Image:
        return value.toInt();
    case GridColumnKind::Date:
        return dateOf(value);
    case GridColumnKind::CheckBox:
        return value.toBool();
    }
    return {};
}

QString text(const GridColumn& column, const QVariant& value)
{
    if (!value.isValid())
        return {};
    switch (column.kind) {
    case GridColumnKind::Text:
        return value.toString();
    case GridColumnKind::ComboBox:
        return column.codedItems ? itemText(column, value.toInt()) : value.toString();
    case GridColumnKind::Number:
        if (column.blankZero && value.toInt() == 0)
            return {};
        return QString::number(value.toInt());
    case GridColumnKind::Increment:
    case GridColumnKind::Image:
        return QString::number(value.toInt());
    case GridColumnKind::Date:
        return dateText(column, value.toDouble());
    case GridColumnKind::CheckBox:
        return {};
    }
    return {};
}

QVariant picture(const GridColumn& column, const QVariant& value)
{
    if (!value.isValid())
        return {};
    if (isCoded(column))
        return pixmapAt(column.itemImages, value.toInt());
    if (column.kind == GridColumnKind::Image)
        return pixmapAt(column.images, value.toInt());
    return {};
}

bool isEmpty(const GridColumn& column, const QVariant& value)
{
    // Only text can be set and still be empty: a stored 0 or an unchecked box counts as a value.
    return !value.isValid() || (holdsText(column) && value.toString().isEmpty());
}

} // namespace FilmGridValues

FilmGridModel::FilmGridModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

FilmGridModel::~FilmGridModel() = default;

int FilmGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int FilmGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant FilmGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // A view row without a storage row, as can happen while a batch has removed rows, yields no
    // data.
    const int row = gridRow(index.row());
    if (row < 0)
        return {};
    const Column& column = columns_[static_cast<size_t>(index.column())];
    const GridColumn& definition = column.definition;
    const auto at = static_cast<size_t>(row);
    switch (role) {
    case Qt::DisplayRole:
        return displayValue(column, at);
    case Qt::EditRole:
        return stored(column, at);
    case Qt::DecorationRole:
        if (definition.kind == GridColumnKind::Image)
            return pixmapAt(definition.images, column.ints[at]);
        if (isCoded(definition))
            return pixmapAt(definition.itemImages, column.ints[at]);
        return {};
    case Qt::CheckStateRole:
        if (definition.kind == GridColumnKind::CheckBox)
            return column.ints[at] ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (definition.kind == GridColumnKind::Increment)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        if (definition.kind == GridColumnKind::Number)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    default:
        return {};
    }
}

QVariant FilmGridModel::displayValue(const Column& column, size_t row) const
{
    const GridColumn& definition = column.definition;
    switch (definition.kind) {
    case GridColumnKind::Text:
        return column.texts.text(row);
    case GridColumnKind::ComboBox:
        if (!definition.codedItems)
            return column.texts.text(row);
        if (definition.cellDisplay == GridDisplay::ImageOnly)
            return {};
        return itemText(definition, column.ints[row]);
    case GridColumnKind::Number:
        if (definition.blankZero && column.ints[row] == 0)
            return QString();
        return QString::number(column.ints[row]);
    case GridColumnKind::Date:
        return dateText(definition, column.reals[row]);
    case GridColumnKind::Increment:
    case GridColumnKind::Image:
    case GridColumnKind::CheckBox:
        return {};
    }
    return {};
}

bool FilmGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // With structure changes pending, a view row may point to another storage row than the one the
    // user sees, so edits are refused.
    if (!index.isValid() || structureDirty_)
        return false;
    const int row = gridRow(index.row());
    if (row < 0)
        return false;
    const GridColumn& definition = column(index.column());
    if (role == Qt::CheckStateRole && definition.kind == GridColumnKind::CheckBox) {
        // The bool promotes to int and so takes the qint32 overload, which writes the slot without
        // a QVariant.
        setCell(index.column(), row, value.toInt() == Qt::Checked);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    // The check sees the value in the form in which it would be stored, along with the storage
    // row, not the view row.
    if (editCheck_ && !editCheck_(index.column(), row, FilmGridValues::normalised(definition, value))) {
        // The view shows the cell as it was.
        const QModelIndex cell = this->index(index.row(), index.column());
        emit dataChanged(cell, cell);
        return false;
    }
    setCell(index.column(), row, value);
    return true;
}

Qt::ItemFlags FilmGridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? columnFlags(index.column()) : Qt::NoItemFlags;
}

Qt::ItemFlags FilmGridModel::columnFlags(int index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const GridColumn& definition = column(index);
    if (!definition.editable)
        return flags;
    switch (definition.kind) {
    case GridColumnKind::Text:
    case GridColumnKind::ComboBox:
    case GridColumnKind::Number:
    case GridColumnKind::Date:
        return flags | Qt::ItemIsEditable;
    case GridColumnKind::CheckBox:
        return flags | Qt::ItemIsUserCheckable;
    case GridColumnKind::Increment:
    case GridColumnKind::Image:
        return flags;
    }
    return flags;
}

QVariant FilmGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !hasColumn(section))
        return {};
    const GridColumn& definition = column(section);
    switch (role) {
    case Qt::DisplayRole:
        return definition.headerDisplay == GridDisplay::ImageOnly ? QVariant() : QVariant(definition.header);
    case Qt::DecorationRole:
        return definition.headerImage.isNull() ? QVariant() : QVariant(definition.headerImage);
    case Qt::ToolTipRole:
        // A header that shows its picture only still names its column.
        return definition.headerDisplay == GridDisplay::ImageOnly && !definition.header.isEmpty()
                   ? QVariant(definition.header)
                   : QVariant();
    default:
        return {};
    }
}

FilmGridModel::Slot FilmGridModel::slotFor(const GridColumn& column)
{
    switch (column.kind) {
    case GridColumnKind::Increment:
        return Slot::None;
    case GridColumnKind::Date:
        return Slot::Real;
    default:
        // holdsText() separates the two kinds of combo box: free text goes to the text slot, codes
        // to the int slot.
        return holdsText(column) ? Slot::Text : Slot::Int;
    }
}

// The default is kept converted for each kind of slot, so that adding a row needs no QVariant. An
// invalid default becomes 0, 0.0 and an empty text there, while defaultValue itself stays invalid.
void FilmGridModel::storeDefault(Column& column, const QVariant& value)
{
    column.definition.defaultValue = FilmGridValues::normalised(column.definition, value);
    column.defaultInt = column.definition.defaultValue.toInt();
    column.defaultReal = column.definition.defaultValue.toDouble();
    column.defaultText = column.definition.defaultValue.toString();
}

void FilmGridModel::store(Column& column, size_t row, const QVariant& value)
{
    switch (column.slot) {
    case Slot::Int:
        column.ints.set(row, value.toInt());
        break;
    case Slot::Real:
        column.reals[row] = value.toDouble();
        break;
    case Slot::Text:
        storeText(column, row, value.toString());
        break;
    case Slot::None:
        break;
    }
}

void FilmGridModel::storeText(Column& column, size_t row, const QString& value)
{
    // A refresh writes most titles again unchanged: the folded copy stays good. A row past
    // the folded ones is folded when the copy is next brought up to date.
    if (column.keepFolded && !column.foldedStale && row < column.foldedRows && column.texts[row] != value)
        markFoldedStale(column);
    column.texts.set(row, value);
    // A copy left unmade while the column had no text is made once the program is idle.
    if (column.keepFolded && column.foldedStale && !value.isEmpty() && !refoldTimer_.isActive())
        refoldTimer_.start(0, this);
}

// The start offsets of the folded copy go by row number, so adding, removing or moving rows makes
// it stale even if no text changed.
void FilmGridModel::foldedRowsChanged()
{
    for (Column& column : columns_) {
        if (column.keepFolded && !column.foldedStale)
            markFoldedStale(column);
    }
}

void FilmGridModel::foldedRowsAppended()
{
    for (Column& column : columns_) {
        if (column.keepFolded && !refoldTimer_.isActive())
            refoldTimer_.start(0, this);
    }
}

void FilmGridModel::bringFoldedUpToDate(Column& column)
{
    if (column.texts.allEmpty()) {
        // Nothing to find: no copy until a text comes, and then one made whole.
        column.folded = {};
        column.foldedRows = 0;
        column.foldedStale = true;
        return;
    }
    if (column.foldedStale) {
        column.folded.clear();
        column.foldedRows = 0;
        column.foldedStale = false;
    }
    const size_t count = column.texts.size();
    while (column.foldedRows < count) {
        if (column.folded.empty() || column.folded.back().rows() >= kFoldedPieceRows)
            column.folded.emplace_back();
        FoldedPiece& piece = column.folded.back();
        const size_t first = column.foldedRows;
        const size_t end = std::min(count, first + (kFoldedPieceRows - piece.rows()));
        // Folding seldom changes a text's length: rows folded at once take no more room than
        // they need; rows that come a few at a time grow the piece by doubling.
        size_t length = piece.size();
        for (size_t row = first; row < end; ++row)
            length += static_cast<size_t>(column.texts[row].size());
        const auto reserve = [length](auto& units) {
            if (length > units.capacity())
                units.reserve(std::max(length, 2 * units.capacity()));
        };
        if (piece.wide)
            reserve(piece.text);
        else
            reserve(piece.narrow);
        if (piece.starts.empty()) {
            piece.starts.reserve(std::min(kFoldedPieceRows, count - first) + 1);
            piece.starts.push_back(0);
        }
        std::u16string folded;
        for (size_t row = first; row < end; ++row) {
            folded.clear();
            appendFoldedCase(column.texts[row], folded);
            if (!piece.wide && !isLatin1(folded)) {
                piece.text.reserve(length);
                for (const char unit : piece.narrow)
                    piece.text.push_back(char16_t(static_cast<unsigned char>(unit)));
                piece.narrow = {};
                piece.wide = true;
            }
            if (piece.wide) {
                piece.text.append(folded);
            } else {
                for (const char16_t unit : folded)
                    piece.narrow.push_back(static_cast<char>(unit));
            }
            piece.starts.push_back(static_cast<quint32>(piece.size()));
        }
        column.foldedRows = end;
        if (piece.rows() >= kFoldedPieceRows) {
            piece.text.shrink_to_fit();
            piece.narrow.shrink_to_fit();
            piece.starts.shrink_to_fit();
        }
    }
}

// A zero timer fires once pending events are handled, so many changes in a row cost a single
// refolding.
void FilmGridModel::markFoldedStale(Column& column)
{
    column.foldedStale = true;
    if (!refoldTimer_.isActive())
        refoldTimer_.start(0, this);
}

void FilmGridModel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != refoldTimer_.timerId()) {
        QAbstractTableModel::timerEvent(event);
        return;
    }
    refoldTimer_.stop();
    for (Column& column : columns_) {
        if (column.keepFolded)
            bringFoldedUpToDate(column);
    }
}

std::vector<quint8> FilmGridModel::rowsContaining(Column& column, const QString& needle)
{
    const size_t rows = visible_.size();
    std::vector<quint8> found(rows, 0);
    if (!column.keepFolded) {
        for (size_t row = 0; row < rows; ++row)
            found[row] =
                foldCase(FilmGridValues::text(column.definition, stored(column, row))).contains(needle);
        return found;
    }
    bringFoldedUpToDate(column);
    // One pass over each piece's folded texts; a hit across the end of a row's text is none.
    const QStringMatcher matcher(needle);
    const auto length = static_cast<size_t>(needle.size());
    const std::u16string_view wideNeedle(reinterpret_cast<const char16_t*>(needle.utf16()), length);
    const bool narrowNeedle = isLatin1(wideNeedle);
    std::string narrowed;
    for (const char16_t unit : wideNeedle)
        narrowed.push_back(static_cast<char>(unit));
    size_t first = 0;
    for (const FoldedPiece& piece : column.folded) {
        if (!piece.wide && !narrowNeedle) {
            first += piece.rows(); // a text of Latin-1 alone holds none of it
            continue;
        }
        const QStringView all(piece.text.data(), static_cast<qsizetype>(piece.text.size()));
        const auto find = [&](size_t from) -> size_t {
            if (piece.wide) {
                // A single character is found faster without the matcher's table.
                const qsizetype hit = length == 1 ? all.indexOf(needle.front(), static_cast<qsizetype>(from))
                                                  : matcher.indexIn(all, static_cast<qsizetype>(from));
                return hit < 0 ? std::string::npos : static_cast<size_t>(hit);
            }
            const std::string_view units(piece.narrow);
            return length == 1 ? units.find(narrowed.front(), from) : units.find(narrowed, from);
        };
        const std::vector<quint32>& starts = piece.starts;
        size_t row = 0;
        size_t from = 0;
        while (true) {
            const size_t at = find(from);
            if (at == std::string::npos)
                break;
            while (starts[row + 1] <= at)
                ++row;
            if (at + length <= starts[row + 1]) {
                found[first + row] = 1;
                from = starts[row + 1]; // the rest of the row needs no look
            } else {
                from = at + 1;
            }
        }
        first += piece.rows();
    }
    return found;
}

QVariant FilmGridModel::stored(const Column& column, size_t row) const
{
    switch (column.slot) {
    case Slot::Int:
        if (column.definition.kind == GridColumnKind::CheckBox)
            return column.ints[row] != 0;
        return column.ints[row];
    case Slot::Real:
        return column.reals[row];
    case Slot::Text:
        return column.texts.text(row);
    case Slot::None:
        return {};
    }
    return {};
}

int FilmGridModel::addColumn(const GridColumn& definition)
{
    const int index = static_cast<int>(columns_.size());
    // Announced before columns_ changes, as Qt requires. The rows already there, counted by
    // visible_, receive the new column's default.
    beginInsertColumns({}, index, index);
    Column column;
    column.definition = definition;
    column.slot = slotFor(definition);
    storeDefault(column, definition.defaultValue);
    const size_t count = visible_.size();
    switch (column.slot) {
    case Slot::Int:
        column.ints.assign(count, column.defaultInt);
        break;
    case Slot::Real:
        column.reals.assign(count, column.defaultReal);
        break;
    case Slot::Text:
        column.texts.assign(count, column.defaultText);
        break;
    case Slot::None:
        break;
    }
    columns_.push_back(std::move(column));
    endInsertColumns();
    return index;
}

void FilmGridModel::setColumnItems(int column, const QStringList& items, const QList<QPixmap>& images)
{
    GridColumn& definition = columnDefinition(column);
    definition.items = items;
    definition.itemImages = images;
    columnLookChanged(column);
}

void FilmGridModel::setColumnDefault(int column, const QVariant& value)
{
    // Applies to rows added later; existing cells keep their values.
    storeDefault(columns_[static_cast<size_t>(column)], value);
}

void FilmGridModel::columnLookChanged(int column)
{
    if (depth_ > 0)
        markCellsDirty(column);
    else if (!shown_.empty())
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void FilmGridModel::headerChangedFor(int column)
{
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int FilmGridModel::appendRow()
{
    const int row = rows();
    const int at = static_cast<int>(shown_.size());
    // Inside a bracket, rows only appended are published by one insertion at its end.
    if (depth_ > 0 && !structureDirty_)
        ++unpublishedAppends_;
    else if (depth_ == 0)
        beginInsertRows({}, at, at);
    for (Column& column : columns_) {
        switch (column.slot) {
        case Slot::Int:
            column.ints.push_back(column.defaultInt);
            break;
        case Slot::Real:
            column.reals.push_back(column.defaultReal);
            break;
        case Slot::Text:
            column.texts.push_back(column.defaultText);
            break;
        case Slot::None:
            break;
        }
    }
    foldedRowsAppended();
    visible_.push_back(1);
    ids_.push_back(nextId_++);
    misplaced_.push_back(0);
    if (depth_ == 0) {
        shown_.push_back(row);
        endInsertRows();
    }
    notePlacement(sortColumn_, row, true);
    return row;
}

void FilmGridModel::deleteRow(int row)
{
    if (!hasRow(row))
        return;
    const int shownAt = depth_ > 0 ? -1 : viewRow(row);
    if (depth_ > 0)
        markRestructure();
    else if (shownAt >= 0)
        beginRemoveRows({}, shownAt, shownAt);
    const auto at = static_cast<std::ptrdiff_t>(row);
    for (Column& column : columns_) {
        if (!column.ints.empty())
            column.ints.erase(static_cast<size_t>(row));
        if (!column.reals.empty())
            column.reals.erase(column.reals.begin() + at);
        if (!column.texts.empty())
            column.texts.erase(static_cast<size_t>(row));
    }
    foldedRowsChanged();
    visible_.erase(visible_.begin() + at);
    ids_.erase(ids_.begin() + at);
    if (misplaced_[static_cast<size_t>(row)])
        --misplacedCount_;
    misplaced_.erase(misplaced_.begin() + at);
    if (depth_ > 0)
        return;
    auto later = std::lower_bound(shown_.begin(), shown_.end(), row);
    if (shownAt >= 0)
        later = shown_.erase(later);
    for (; later != shown_.end(); ++later)
        --*later;
    if (shownAt >= 0)
        endRemoveRows();
}

void FilmGridModel::deleteRowsWhere(const std::function<bool(int row)>& remove)
{
    if (!remove)
        return;
    const int count = rows();
    std::vector<quint8> drop(static_cast<size_t>(count));
    size_t dropped = 0;
    for (int row = 0; row < count; ++row) {
        if (remove(row)) {
            drop[static_cast<size_t>(row)] = 1;
            ++dropped;
        }
    }
    if (dropped == 0)
        return;
    beginUpdate();
    markRestructure();
    const size_t kept = drop.size() - dropped;
    for (Column& column : columns_) {
        column.ints.rearrange([&](auto& values) { compactVector(values, drop, kept); });
        compactVector(column.reals, drop, kept);
        column.texts.rearrange([&](auto& values) { compactVector(values, drop, kept); });
    }
    foldedRowsChanged();
    compactVector(visible_, drop, kept);
    compactVector(ids_, drop, kept);
    compactVector(misplaced_, drop, kept);
    if (misplacedCount_ > 0)
        misplacedCount_ = static_cast<size_t>(std::count(misplaced_.begin(), misplaced_.end(), quint8(1)));
    endUpdate();
}

void FilmGridModel::clearRows()
{
    if (rows() == 0)
        return;
    beginUpdate();
    markRestructure();
    for (Column& column : columns_) {
        column.ints.clear();
        column.reals = {};
        column.texts.clear();
    }
    foldedRowsChanged();
    visible_ = {};
    ids_ = {};
    misplaced_ = {};
    misplacedCount_ = 0;
    endUpdate();
}

// Compares two rows by one column: in the sort order, by the column's kind.
struct FilmGridModel::RowLess {
    const Column* column = nullptr;
    bool descending = false;
    std::vector<int> ranks; // of a coded combo's items, see itemRanks
    QCollator collator = textCollator();

    int rankOf(int row) const
    {
        const int code = column->ints[static_cast<size_t>(row)];
        return code >= 0 && code < column->definition.items.size() ? ranks[static_cast<size_t>(code)]
                                                                   : ranks.back();
    }
    bool ascending(int a, int b) const
    {
        const auto at = [](int row) { return static_cast<size_t>(row); };
        if (column->definition.kind == GridColumnKind::Increment)
            return a < b;
        if (isCoded(column->definition))
            return rankOf(a) < rankOf(b);
        switch (column->slot) {
        case Slot::Int:
            return column->ints[at(a)] < column->ints[at(b)];
        case Slot::Real:
            return column->reals[at(a)] < column->reals[at(b)];
        case Slot::Text:
            return collator.compare(column->texts[at(a)], column->texts[at(b)]) < 0;
        case Slot::None:
            break;
        }
        return a < b;
    }
    bool operator()(int a, int b) const { return descending ? ascending(b, a) : ascending(a, b); }
};

FilmGridModel::RowLess FilmGridModel::rowLess(const Column& column, Qt::SortOrder order) const
{
    RowLess less;
    less.column = &column;
    less.descending = order == Qt::DescendingOrder;
    if (isCoded(column.definition))
        less.ranks = itemRanks(column.definition.items);
    return less;
}

std::vector<int> FilmGridModel::sortedRows(const Column& column, Qt::SortOrder order,
                                           std::vector<int> rows) const
{
    const RowLess less = rowLess(column, order);
    const GridColumn& definition = column.definition;
    // In the C locale Qt's sort keys are the bytes of the text, blind to the case setting that
    // compare() follows; the two orders must agree, or merged rows land out of place.
    const bool keysAgree = less.collator.locale().language() != QLocale::C;
    if (column.slot != Slot::Text || definition.kind == GridColumnKind::Increment || isCoded(definition) ||
        !keysAgree) {
        std::stable_sort(rows.begin(), rows.end(), [&less](int a, int b) { return less(a, b); });
        return rows;
    }
    // Texts compare faster by their sort keys once there are many.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(rows.size());
    for (int row : rows) {
        const QStringView text = column.texts[static_cast<size_t>(row)];
        keys.push_back(less.collator.sortKey(QString::fromRawData(text.data(), text.size())));
    }
    std::vector<int> positions(rows.size());
    std::iota(positions.begin(), positions.end(), 0);
    stableSort(positions, order, [&](int a, int b) {
        return keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]) < 0;
    });
    std::vector<int> sorted;
    sorted.reserve(rows.size());
    for (int position : positions)
        sorted.push_back(rows[static_cast<size_t>(position)]);
    return sorted;
}

void FilmGridModel::permuteRows(const std::vector<int>& order, size_t from)
{
    for (Column& each : columns_) {
        each.ints.rearrange([&](auto& values) { permuteVector(values, order, from); });
        permuteVector(each.reals, order, from);
        each.texts.rearrange([&](auto& values) { permuteVector(values, order, from); });
    }
    foldedRowsChanged();
    permuteVector(visible_, order, from);
    permuteVector(ids_, order, from);
    permuteVector(misplaced_, order, from);
}

void FilmGridModel::sortRows(int sortColumn, Qt::SortOrder sortOrder)
{
    if (!hasColumn(sortColumn))
        return;
    sortColumn_ = sortColumn;
    sortOrder_ = sortOrder;
    orderKept_ = true;
    misplaced_.assign(visible_.size(), 0);
    misplacedCount_ = 0;
    std::vector<int> all(visible_.size());
    std::iota(all.begin(), all.end(), 0);
    const std::vector<int> order =
        sortedRows(columns_[static_cast<size_t>(sortColumn)], sortOrder, std::move(all));
    if (std::is_sorted(order.begin(), order.end()))
        return;
    beginUpdate();
    markRestructure();
    permuteRows(order, 0);
    endUpdate();
}

void FilmGridModel::setSortColumn(int column)
{
    sortColumn_ = column;
    orderKept_ = false;
    misplaced_.assign(visible_.size(), 0);
    misplacedCount_ = 0;
}

void FilmGridModel::holdPlacement()
{
    ++placementHolds_;
}

void FilmGridModel::releasePlacement()
{
    if (placementHolds_ == 0 || --placementHolds_ > 0)
        return;
    if (misplacedCount_ > 0 && depth_ == 0) {
        // The bracket's end puts the rows in place.
        beginUpdate();
        endUpdate();
    }
}

void FilmGridModel::notePlacement(int column, int row, bool changed)
{
    if (!orderKept_ || column != sortColumn_ || !changed ||
        columns_[static_cast<size_t>(column)].definition.kind == GridColumnKind::Increment)
        return;
    if (depth_ > 0 || placementHolds_ > 0)
        markMisplaced(row);
    else if (!inOrderWithNeighbours(row))
        loseOrder();
}

void FilmGridModel::markMisplaced(int row)
{
    quint8& mark = misplaced_[static_cast<size_t>(row)];
    if (!mark) {
        mark = 1;
        ++misplacedCount_;
    }
}

bool FilmGridModel::inOrderWithNeighbours(int row) const
{
    const RowLess less = rowLess(columns_[static_cast<size_t>(sortColumn_)], sortOrder_);
    return (row == 0 || !less(row, row - 1)) && (row + 1 >= rows() || !less(row + 1, row));
}

void FilmGridModel::placeMisplaced()
{
    const Column& column = columns_[static_cast<size_t>(sortColumn_)];
    const size_t count = visible_.size();
    std::vector<int> kept;
    std::vector<int> moved;
    kept.reserve(count - misplacedCount_);
    moved.reserve(misplacedCount_);
    for (size_t row = 0; row < count; ++row)
        (misplaced_[row] ? moved : kept).push_back(static_cast<int>(row));
    misplaced_.assign(count, 0);
    misplacedCount_ = 0;
    // Rows a merge appended: all at the end.
    const bool tail = moved.front() == static_cast<int>(kept.size());

    // The others are in order: each moved row goes after the last of them that does not
    // sort after it, found by binary search, the moved rows in their own order.
    moved = sortedRows(column, sortOrder_, std::move(moved));
    const RowLess less = rowLess(column, sortOrder_);
    if (tail) {
        std::vector<size_t> at;
        at.reserve(moved.size());
        auto from = kept.begin();
        for (int row : moved) {
            from = std::upper_bound(from, kept.end(), row, [&less](int a, int b) { return less(a, b); });
            at.push_back(static_cast<size_t>(from - kept.begin()));
        }
        if (at.front() == kept.size() && std::is_sorted(moved.begin(), moved.end()))
            return;
        markRestructure();
        for (Column& each : columns_) {
            each.ints.rearrange([&](auto& values) { insertTail(values, kept.size(), moved, at); });
            insertTail(each.reals, kept.size(), moved, at);
            each.texts.rearrange([&](auto& values) { insertTail(values, kept.size(), moved, at); });
        }
        foldedRowsChanged();
        insertTail(visible_, kept.size(), moved, at);
        insertTail(ids_, kept.size(), moved, at);
        return;
    }
    std::vector<int> order;
    order.reserve(count);
    auto from = kept.begin();
    for (int row : moved) {
        const auto at = std::upper_bound(from, kept.end(), row, [&less](int a, int b) { return less(a, b); });
        order.insert(order.end(), from, at);
        order.push_back(row);
        from = at;
    }
    order.insert(order.end(), from, kept.end());

    size_t first = 0;
    while (first < count && order[first] == static_cast<int>(first))
        ++first;
    if (first == count)
        return;
    markRestructure();
    permuteRows(order, first);
}

void FilmGridModel::loseOrder()
{
    orderKept_ = false;
    sortColumn_ = -1;
    misplaced_.assign(visible_.size(), 0);
    misplacedCount_ = 0;
    emit orderLost();
}

QVariant FilmGridModel::cell(int column, int row) const
{
    if (!hasColumn(column) || !hasRow(row))
        return {};
    const Column& each = columns_[static_cast<size_t>(column)];
    if (each.definition.kind != GridColumnKind::Increment)
        return stored(each, static_cast<size_t>(row));
    // A row number is computed, not stored: 0 for a hidden row, otherwise the position among the
    // visible rows, counted from 1. While shown_ is stale the visible flags are counted instead:
    // with flags 1, 0, 1, row 2 gets number 2.
    if (!rowVisible(row))
        return 0;
    if (!structureDirty_)
        return viewRow(row) + 1;
    return static_cast<int>(std::count(visible_.begin(), visible_.begin() + row + 1, quint8(1)));
}

void FilmGridModel::setCell(int column, int row, const QVariant& value)
{
    if (!hasColumn(column) || !hasRow(row))
        return;
    Column& each = columns_[static_cast<size_t>(column)];
    if (each.slot == Slot::None)
        return;
    notePrevious(each, row);
    const bool placing = orderKept_ && column == sortColumn_;
    const QVariant before = placing ? stored(each, static_cast<size_t>(row)) : QVariant();
    store(each, static_cast<size_t>(row), FilmGridValues::normalised(each.definition, value));
    notePlacement(column, row, placing && stored(each, static_cast<size_t>(row)) != before);
    cellStored(column, row);
}

void FilmGridModel::setCell(int column, int row, qint32 value)
{
    if (!hasColumn(column) || !hasRow(row))
        return;
    Column& each = columns_[static_cast<size_t>(column)];
    if (each.slot != Slot::Int) {
        setCell(column, row, QVariant(value));
        return;
    }
    notePrevious(each, row);
    const bool check = each.definition.kind == GridColumnKind::CheckBox;
    const auto at = static_cast<size_t>(row);
    const qint32 before = each.ints[at];
    each.ints.set(at, check ? qint32(value != 0) : value);
    notePlacement(column, row, each.ints[at] != before);
    cellStored(column, row);
}

void FilmGridModel::setCell(int column, int row, double value)
{
    if (!hasColumn(column) || !hasRow(row))
        return;
    Column& each = columns_[static_cast<size_t>(column)];
    if (each.slot != Slot::Real) {
        setCell(column, row, QVariant(value));
        return;
    }
    notePrevious(each, row);
    double& cell = each.reals[static_cast<size_t>(row)];
    const bool changed = cell != value;
    cell = value;
    notePlacement(column, row, changed);
    cellStored(column, row);
}

void FilmGridModel::setCell(int column, int row, const QString& value)
{
    if (!hasColumn(column) || !hasRow(row))
        return;
    Column& each = columns_[static_cast<size_t>(column)];
    if (each.slot != Slot::Text) {
        setCell(column, row, QVariant(value));
        return;
    }
    notePrevious(each, row);
    const bool changed = orderKept_ && column == sortColumn_ && each.texts[static_cast<size_t>(row)] != value;
    storeText(each, static_cast<size_t>(row), value);
    notePlacement(column, row, changed);
    cellStored(column, row);
}

void FilmGridModel::notePrevious(const Column& column, int row)
{
    // previous_ goes with cellChanged, which is not emitted in a batch, so the copy is spared
    // there.
    if (depth_ == 0)
        previous_ = stored(column, static_cast<size_t>(row));
}

void FilmGridModel::cellStored(int column, int row)
{
    if (depth_ > 0) {
        // A row not yet published is drawn whole when it is.
        if (row < rows() - unpublishedAppends_)
            markCellsDirty(column);
        return;
    }
    if (const int shownAt = viewRow(row); shownAt >= 0) {
        const QModelIndex changed = index(shownAt, column);
        emit dataChanged(changed, changed);
    }
    emit cellChanged(column, row);
}

void FilmGridModel::beginUpdate()
{
    ++depth_;
}

void FilmGridModel::endUpdate()
{
    if (depth_ == 0)
        return;
    if (depth_ == 1 && orderKept_ && misplacedCount_ > 0)
        placeMisplaced();
    if (--depth_ > 0)
        return;
    if (!structureDirty_ && unpublishedAppends_ > 0) {
        const int first = rows() - unpublishedAppends_;
        const int at = static_cast<int>(shown_.size());
        unpublishedAppends_ = 0;
        beginInsertRows({}, at, at + (rows() - first) - 1);
        for (int row = first; row < rows(); ++row)
            shown_.push_back(row);
        endInsertRows();
    }
    if (structureDirty_) {
        beginResetModel();
        publishRows();
        structureDirty_ = false;
        cellsDirty_ = false;
        endResetModel();
        emit restructured();
    } else if (cellsDirty_) {
        cellsDirty_ = false;
        if (!shown_.empty() && !columns_.empty())
            emit dataChanged(index(0, dirtyFirstColumn_), index(rowCount() - 1, dirtyLastColumn_));
    }
    dirtyLastColumn_ = -1;
}

void FilmGridModel::markCellsDirty(int column)
{
    if (!cellsDirty_ || dirtyLastColumn_ < 0) {
        dirtyFirstColumn_ = column;
        dirtyLastColumn_ = column;
    } else {
        dirtyFirstColumn_ = std::min(dirtyFirstColumn_, column);
        dirtyLastColumn_ = std::max(dirtyLastColumn_, column);
    }
    cellsDirty_ = true;
}

void FilmGridModel::setRowVisible(int row, bool visible)
{
    if (!hasRow(row) || rowVisible(row) == visible)
        return;
    if (depth_ > 0) {
        markRestructure();
        visible_[static_cast<size_t>(row)] = visible ? 1 : 0;
        return;
    }
    // lower_bound finds the row's place whether it is listed or not: the insertion point when
    // showing, the entry itself when hiding. Showing row 3 with shown_ 0, 2, 5 inserts it at view
    // row 2.
    const auto at = std::lower_bound(shown_.begin(), shown_.end(), row);
    const int shownAt = static_cast<int>(at - shown_.begin());
    if (visible) {
        beginInsertRows({}, shownAt, shownAt);
        visible_[static_cast<size_t>(row)] = 1;
        shown_.insert(at, row);
        endInsertRows();
    } else {
        beginRemoveRows({}, shownAt, shownAt);
        visible_[static_cast<size_t>(row)] = 0;
        shown_.erase(at);
        endRemoveRows();
    }
}

void FilmGridModel::keepFolded(int column)
{
    if (!hasColumn(column))
        return;
    Column& each = columns_[static_cast<size_t>(column)];
    if (each.slot != Slot::Text || each.keepFolded)
        return;
    each.keepFolded = true;
    // The first copy is built by the timer, or by a search that comes sooner.
    markFoldedStale(each);
}

void FilmGridModel::showRowsContaining(int column, const QString& text,
                                       const std::function<bool(int row)>& consider)
{
    const QString needle = foldCase(text);
    // An empty needle shows the considered rows and needs no valid column. Rows that consider
    // turns away keep their present visibility.
    if (!needle.isEmpty() && !hasColumn(column))
        return;
    std::vector<quint8> found;
    if (!needle.isEmpty())
        found = rowsContaining(columns_[static_cast<size_t>(column)], needle);
    beginUpdate();
    for (size_t row = 0; row < visible_.size(); ++row) {
        if (consider && !consider(static_cast<int>(row)))
            continue;
        const bool shown = needle.isEmpty() || found[row];
        if ((visible_[row] != 0) != shown) {
            // Reached only where visibility differs, so a search that changes nothing ends without
            // a reset.
            markRestructure();
            visible_[row] = shown ? 1 : 0;
        }
    }
    endUpdate();
}

std::vector<quint8> FilmGridModel::rowsContaining(int column, const QString& text)
{
    if (!hasColumn(column))
        return std::vector<quint8>(visible_.size(), 0);
    const QString needle = foldCase(text);
    if (needle.isEmpty())
        return std::vector<quint8>(visible_.size(), 1);
    return rowsContaining(columns_[static_cast<size_t>(column)], needle);
}

void FilmGridModel::showRows(const std::vector<quint8>& shown, const std::function<bool(int row)>& consider)
{
    beginUpdate();
    for (size_t row = 0; row < visible_.size() && row < shown.size(); ++row) {
        if (consider && !consider(static_cast<int>(row)))
            continue;
        if ((visible_[row] != 0) != (shown[row] != 0)) {
            markRestructure();
            visible_[row] = shown[row] ? 1 : 0;
        }
    }
    endUpdate();
}

int FilmGridModel::gridRow(int viewRow) const
{
    if (viewRow < 0 || viewRow >= static_cast<int>(shown_.size()))
        return -1;
    const int row = shown_[static_cast<size_t>(viewRow)];
    // In a batch shown_ may still name rows beyond the present count; those give -1.
    return row < rows() ? row : -1;
}

int FilmGridModel::viewRow(int gridRow) const
{
    // The binary search relies on shown_ being ascending; a hidden row is not found and gives -1.
    const auto at = std::lower_bound(shown_.begin(), shown_.end(), gridRow);
    return at != shown_.end() && *at == gridRow ? static_cast<int>(at - shown_.begin()) : -1;
}

void FilmGridModel::markRestructure()
{
    if (structureDirty_)
        return;
    emit aboutToRestructure();
    structureDirty_ = true;
    unpublishedAppends_ = 0; // the reset publishes them
}

void FilmGridModel::publishRows()
{
    // Walking the flags in row order keeps shown_ ascending, as the binary searches need.
    shown_.clear();
    for (size_t row = 0; row < visible_.size(); ++row) {
        if (visible_[row])
            shown_.push_back(static_cast<int>(row));
    }
}
