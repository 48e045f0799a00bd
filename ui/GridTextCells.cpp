#include "GridTextCells.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// Below this many units the blocks are not made again however much of them is unused.
constexpr size_t kCompactFloor = size_t(1) << 20;

} // namespace

GridTextCells::Cell GridTextCells::place(QStringView text)
{
    const auto length = static_cast<size_t>(text.size());
    if (length == 0)
        return {};
    if (placed_ > kCompactFloor && placed_ > 2 * held_)
        compact();
    size_t offset = end_ % kBlockUnits;
    if (end_ == blocks_.size() * kBlockUnits || offset + length > kBlockUnits) {
        // A new block: the rest of the last one stays unused.
        if (offset != 0 || end_ != blocks_.size() * kBlockUnits)
            end_ = blocks_.size() * kBlockUnits;
        const size_t size = std::max(length, kBlockUnits);
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
        for (size_t extra = size / kBlockUnits; extra > 1; --extra)
            blocks_.emplace_back();
        offset = 0;
    }
    if (end_ + length > std::numeric_limits<quint32>::max())
        throw std::length_error("the texts of a grid column are too long");
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), length,
                blocks_[end_ / kBlockUnits].get() + offset);
    const Cell cell{static_cast<quint32>(end_), static_cast<quint32>(length)};
    end_ += length;
    if (length >= kBlockUnits)
        end_ = blocks_.size() * kBlockUnits;
    placed_ += length;
    held_ += length;
    return cell;
}

void GridTextCells::set(size_t row, QStringView text)
{
    if ((*this)[row] == text)
        return;
    materialise();
    held_ -= cells_[row].length;
    cells_[row] = {};
    cells_[row] = place(text);
}

void GridTextCells::assign(size_t count, QStringView text)
{
    clear();
    count_ = count;
    if (text.isEmpty())
        return;
    // Every cell shares the one copy.
    const Cell cell = place(text);
    cells_.assign(count, cell);
    held_ = count * cell.length;
}

void GridTextCells::erase(size_t row)
{
    --count_;
    if (cells_.empty())
        return;
    held_ -= cells_[row].length;
    cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(row));
}

void GridTextCells::clear()
{
    blocks_.clear();
    blocks_.shrink_to_fit();
    cells_ = {};
    count_ = 0;
    end_ = 0;
    placed_ = 0;
    held_ = 0;
}

void GridTextCells::compact()
{
    GridTextCells kept;
    for (Cell& cell : cells_) {
        if (cell.length == 0)
            continue;
        const Cell moved = kept.place((*this)[static_cast<size_t>(&cell - cells_.data())]);
        cell = moved;
    }
    blocks_ = std::move(kept.blocks_);
    end_ = kept.end_;
    placed_ = kept.placed_;
    held_ = kept.held_;
}
