#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

class QPainter;

// What the program's drawn pictures share: the palette, a transparent canvas at the screen's
// pixel ratio, and the star.
namespace PictureCanvas {
inline const QColor kInk(0x44, 0x4c, 0x56);
inline const QColor kGold(0xf2, 0xb0, 0x1e);
inline const QColor kGoldEdge(0xb5, 0x7a, 0x00);
inline const QColor kPlain(0xd9, 0xdc, 0xe0);
inline const QColor kPlainEdge(0xa8, 0xad, 0xb4);
inline const QColor kBlue(0x2f, 0x6f, 0xd0);
inline const QColor kGreen(0x2e, 0x9e, 0x4f);
inline const QColor kRed(0xd0, 0x3b, 0x33);
inline const QColor kGrey(0x9a, 0xa0, 0xa8);

// A width by height picture, antialiased, painted by `paint` in logical pixels.
QPixmap draw(int width, int height, const std::function<void(QPainter&)>& paint);
// A five-pointed star around `centre`.
QPainterPath star(QPointF centre, qreal outer, qreal inner);
} // namespace PictureCanvas
