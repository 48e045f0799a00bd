/*
 * Paints the five 16 by 16 pictures of the friends list and hands out one shared list of them. The
 * list is built on the first call to images(), by when the application must exist for a QPixmap to
 * be made. Its order has to match the enum in the header, which callers use as the index.
 */
#include "FriendPictures.h"

#include "PictureCanvas.h"

#include <QPainter>

namespace {

using namespace PictureCanvas;

// The point `at` is the middle of the shoulders: for (8, 8) the head fills y 2 to 7 and the body y
// 8 to 14.
void person(QPainter& p, QPointF at, QColor colour)
{
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(at.x() - 2.5, at.y() - 6, 5, 5));
    p.drawRoundedRect(QRectF(at.x() - 4, at.y(), 8, 6), 2.5, 2.5);
}

QPixmap personWith(QColor colour)
{
    return draw(16, 16, [colour](QPainter& p) { person(p, QPointF(8, 8), colour); });
}

} // namespace

const QList<QPixmap>& FriendPictures::images()
{
    static const QList<QPixmap> pictures{
        draw(16, 16,
             [](QPainter& p) {
                 person(p, QPointF(6, 8), kBlue);
                 p.setPen(QPen(kGreen, 2));
                 p.drawLine(QPointF(12, 3), QPointF(12, 9));
                 p.drawLine(QPointF(9, 6), QPointF(15, 6));
             }),
        draw(16, 16,
             [](QPainter& p) {
                 person(p, QPointF(6, 8), kBlue);
                 p.setPen(QPen(kRed, 2));
                 p.drawLine(QPointF(9, 3), QPointF(15, 9));
                 p.drawLine(QPointF(15, 3), QPointF(9, 9));
             }),
        personWith(kGrey),
        draw(16, 16,
             [](QPainter& p) {
                 person(p, QPointF(5, 8), kGold);
                 person(p, QPointF(11, 8), kGold);
             }),
        personWith(kGreen),
    };
    return pictures;
}
