#pragma once

#include <QStyledItemDelegate>

class CoverWall;

// Paints a tile of the cover wall: the thumbnail, or a placeholder, centred in its square,
// and under it the title and the year, elided to the tile's width.
class CoverTileDelegate : public QStyledItemDelegate {
public:
    explicit CoverTileDelegate(CoverWall& wall);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CoverWall& m_wall;
};
