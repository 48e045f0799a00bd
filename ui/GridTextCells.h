#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <memory>
#include <vector>

// A grid column's text cells, the texts one after the other in blocks of memory and each cell
// where its text lies in them. A text written over another is put at the end; the blocks are
// made again without the texts no cell holds once those are as long as the texts held. While
// every cell is empty only their count is kept: a column few rows fill costs nothing until then.
class GridTextCells {
public:
    // Valid until the next change.
    QStringView operator[](size_t row) const
    {
        if (cells_.empty())
            return {};
        const Cell& cell = cells_[row];
        if (cell.length == 0)
            return {};
        return QStringView(blocks_[cell.start / kBlockUnits].get() + cell.start % kBlockUnits,
                           static_cast<qsizetype>(cell.length));
    }
    QString text(size_t row) const { return (*this)[row].toString(); }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // True while no cell holds any text.
    bool allEmpty() const { return held_ == 0; }

    void set(size_t row, QStringView text);
    void push_back(QStringView text)
    {
        if (text.isEmpty() && cells_.empty()) {
            ++count_;
            return;
        }
        materialise();
        cells_.push_back(place(text));
        ++count_;
    }
    void assign(size_t count, QStringView text);
    void erase(size_t row);
    void clear();
    // Runs `change` on the cells, a std::vector, for changes that move cells between rows.
    template <typename Change> void rearrange(const Change& change)
    {
        if (cells_.empty()) {
            // Empty cells moved are empty cells: only their count can change.
            std::vector<Cell> cells(count_);
            change(cells);
            count_ = cells.size();
            return;
        }
        change(cells_);
        count_ = cells_.size();
        held_ = 0;
        for (const Cell& cell : cells_)
            held_ += cell.length;
    }

private:
    struct Cell {
        quint32 start = 0;
        quint32 length = 0;
    };
    // A text longer than a block gets a block of its own length, and the numbers of the blocks
    // it would fill stay unused.
    static constexpr size_t kBlockUnits = size_t(1) << 20;

    Cell place(QStringView text);
    void compact();
    // Makes the cells of the empty rows counted so far.
    void materialise()
    {
        if (cells_.empty() && count_ > 0)
            cells_.assign(count_, Cell{});
    }

    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    size_t end_ = 0;          // where the next text goes, as a cell's start counts
    size_t placed_ = 0;       // the units of all the texts placed
    std::vector<Cell> cells_; // none while every cell is empty
    size_t count_ = 0;
    size_t held_ = 0; // the units the cells hold, a text held by several counted for each
};
