/*
 * Keeps a band of fixed height free along the bottom of a table header and lays a widget over it,
 * placing that widget again when the band or the header's size changes.
 */
#include "FilmGridHeader.h"

FilmGridHeader::FilmGridHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

void FilmGridHeader::setStrip(QWidget* strip, int height)
{
    strip_ = strip;
    stripHeight_ = height;
    placeStrip();
    updateGeometry();
}

void FilmGridHeader::setStripShown(bool shown)
{
    stripShown_ = shown;
    placeStrip();
    updateGeometry();
    viewport()->update();
}

QSize FilmGridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.rheight() += stripSpace();
    return size;
}

void FilmGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Sections are drawn above the band only; with the strip hidden, stripSpace() is 0 and they
    // fill the height.
    QHeaderView::paintSection(painter, rect.adjusted(0, 0, 0, -stripSpace()), logicalIndex);
}

void FilmGridHeader::resizeEvent(QResizeEvent* event)
{
    QHeaderView::resizeEvent(event);
    placeStrip();
}

void FilmGridHeader::placeStrip()
{
    if (!strip_)
        return;
    strip_->setVisible(stripShown_);
    strip_->setGeometry(0, height() - stripHeight_, width(), stripHeight_);
    strip_->raise();
}
