#pragma once

#include <QtGlobal>

#include <cstddef>
#include <limits>
#include <vector>

// A grid column's whole-number cells: 16 bits each while every value written fits, 32 bits
// from the first one that does not on. Codes, counts and marks stay small.
class GridIntCells {
public:
    qint32 operator[](size_t row) const { return wide_ ? wideValues_[row] : narrowValues_[row]; }
    size_t size() const { return wide_ ? wideValues_.size() : narrowValues_.size(); }
    bool empty() const { return size() == 0; }

    void set(size_t row, qint32 value)
    {
        if (!wide_ && !fits(value))
            widen();
        if (wide_)
            wideValues_[row] = value;
        else
            narrowValues_[row] = static_cast<qint16>(value);
    }
    void push_back(qint32 value)
    {
        if (!wide_ && !fits(value))
            widen();
        if (wide_)
            wideValues_.push_back(value);
        else
            narrowValues_.push_back(static_cast<qint16>(value));
    }
    void assign(size_t count, qint32 value)
    {
        clear();
        if (!fits(value))
            widen();
        if (wide_)
            wideValues_.assign(count, value);
        else
            narrowValues_.assign(count, static_cast<qint16>(value));
    }
    void erase(size_t row)
    {
        if (wide_)
            wideValues_.erase(wideValues_.begin() + static_cast<std::ptrdiff_t>(row));
        else
            narrowValues_.erase(narrowValues_.begin() + static_cast<std::ptrdiff_t>(row));
    }
    void clear()
    {
        narrowValues_ = {};
        wideValues_ = {};
        wide_ = false;
    }
    // Runs `change` on the storage in use, a std::vector of 16- or 32-bit values, for changes
    // that move values between rows.
    template <typename Change> void rearrange(const Change& change)
    {
        if (wide_)
            change(wideValues_);
        else
            change(narrowValues_);
    }

private:
    static bool fits(qint32 value)
    {
        return value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max();
    }
    void widen()
    {
        wideValues_.reserve(narrowValues_.capacity());
        wideValues_.assign(narrowValues_.begin(), narrowValues_.end());
        narrowValues_ = {};
        wide_ = true;
    }

    std::vector<qint16> narrowValues_;
    std::vector<qint32> wideValues_;
    bool wide_ = false;
};
