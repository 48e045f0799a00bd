#include "CoverTileDelegate.h"

#include "CoverWall.h"

#include <QApplication>
#include <QPainter>

CoverTileDelegate::CoverTileDelegate(CoverWall& wall)
    : QStyledItemDelegate(&wall)
    , m_wall(wall)
{
}

QSize CoverTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return m_wall.tileSize();
}

void CoverTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const CoverWall::Tile tile = m_wall.tileAt(index);
    const QRect area = option.rect;
    const QPalette& palette = option.palette;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    if (selected)
        painter->fillRect(area, palette.brush(QPalette::Highlight));

    const int side = CoverWall::kThumbnailSide;
    const QRect square(area.left() + (area.width() - side) / 2, area.top() + 4, side, side);
    if (!tile.thumbnail.isNull()) {
        const QSize size = tile.thumbnail.size().scaled(square.size(), Qt::KeepAspectRatio);
        const QRect place(square.left() + (side - size.width()) / 2,
                          square.top() + (side - size.height()) / 2, size.width(), size.height());
        painter->drawPixmap(place, tile.thumbnail);
    } else {
        // No cover: a frame the size of one, a little narrower than high.
        const QRect frame = square.adjusted(side / 6, 0, -side / 6, -1);
        painter->fillRect(frame, palette.brush(QPalette::Midlight));
        painter->setPen(palette.color(QPalette::Mid));
        painter->drawRect(frame);
    }

    const QFontMetrics metrics(option.font);
    const int width = area.width() - 4;
    painter->setFont(option.font);
    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect titleLine(area.left() + 2, square.bottom() + 4, width, metrics.height());
    painter->drawText(titleLine, Qt::AlignHCenter | Qt::AlignTop,
                      metrics.elidedText(tile.title, Qt::ElideRight, width));
    if (tile.year != 0) {
        const QRect yearLine = titleLine.translated(0, metrics.height());
        painter->drawText(yearLine, Qt::AlignHCenter | Qt::AlignTop, QString::number(tile.year));
    }
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(palette.color(QPalette::Highlight), 1, Qt::DotLine));
        painter->drawRect(area.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}
