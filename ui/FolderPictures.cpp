/*
 * Paints the folder tree's small pictures with vector shapes and keeps them as pixmaps. Each
 * painter function draws one motif, draw gives it a canvas, and the two make functions collect the
 * results in a fixed order, since callers pick pictures by position. Both lists are built at the
 * first request and shared from then on.
 */
#include "FolderPictures.h"

#include "PictureCanvas.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <utility>

namespace {

using namespace PictureCanvas;

QPixmap draw(const std::function<void(QPainter&)>& paint)
{
    return PictureCanvas::draw(16, 16, paint);
}

void folder(QPainter& p)
{
    // Corners lie on half units: a pen of width 1 centred on 1.5 covers 1 to 2, exactly one pixel
    // column.
    QPainterPath back;
    back.moveTo(1.5, 2.5);
    back.lineTo(6.5, 2.5);
    back.lineTo(8, 4.5);
    back.lineTo(14.5, 4.5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.setPen(QPen(kGoldEdge, 1));
    p.setBrush(kGold.lighter(125));
    p.drawPath(back);
    // The front starts at 6.5 and covers the lower back, leaving a lighter strip and the tab
    // visible above it.
    p.setBrush(kGold);
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
}

void box(QPainter& p, QColor colour)
{
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    p.drawRect(QRectF(2.5, 6.5, 11, 8));
    // The lid ends at 6.5, where the body begins, and stands out one unit on both sides.
    p.setBrush(colour.lighter(135));
    p.drawRect(QRectF(1.5, 3.5, 13, 3));
    // The label.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 8.5, 4, 2.5));
}

void sheets(QPainter& p)
{
    const struct {
        QPointF corner;
        QColor colour;
    } stack[] = {{{1.5, 1.5}, kRed}, {{3.5, 2.5}, kGreen}, {{5.5, 3.5}, kBlue}};
    // Painted from back to front, each sheet 2 to the right and 1 below the last. The text lines
    // that follow fall on the blue one, which spans 5.5 to 14.5.
    for (const auto& sheet : stack) {
        p.setPen(QPen(sheet.colour.darker(140), 1));
        p.setBrush(sheet.colour.lighter(150));
        p.drawRect(QRectF(sheet.corner, QSizeF(9, 11)));
    }
    p.setPen(QPen(kBlue, 1));
    for (qreal y : {6.5, 8.5, 10.5})
        p.drawLine(QPointF(7.5, y), QPointF(12.5, y));
}

void disc(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0xc8, 0xd8, 0xf0));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(Qt::NoBrush);
    // Angles count in sixteenths of a degree, counter-clockwise from three o'clock: this gleam
    // runs from 100 to 170 degrees, at the upper left.
    p.drawArc(QRectF(4, 4, 8, 8), 100 * 16, 70 * 16);
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6, 6, 4, 4));
}

void people(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue.lighter(130));
    p.drawEllipse(QRectF(8.5, 2, 5, 5));
    // Half a pie gives the shoulders: of the height 10 just the upper 5 are painted, from 8 to 13.
    p.drawPie(QRectF(7, 8, 8, 10), 0, 180 * 16);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(2.5, 3, 5, 5));
    p.drawPie(QRectF(1, 9, 8, 10), 0, 180 * 16);
}

void computer(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 10), 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue.lighter(150));
    p.drawRect(QRectF(3, 3, 10, 7));
    p.setBrush(kInk);
    p.drawRect(QRectF(7, 11.5, 2, 2.5));
    p.setPen(QPen(kInk, 1));
    p.drawLine(QPointF(4.5, 14.5), QPointF(11.5, 14.5));
}

// A sign in the lower right corner over a folder, with a white edge to part it from the folder.
void sign(QPainter& p, QColor colour, const QList<QLineF>& strokes)
{
    // All white strokes come before the coloured ones, or the second stroke's edge would cut the
    // first where they cross. The edge is (4.2 - 2.2) / 2 = 1 wide.
    for (const auto& [pen, width] : {std::pair{QColor(Qt::white), 4.2}, std::pair{colour, 2.2}}) {
        p.setPen(QPen(pen, width, Qt::SolidLine, Qt::RoundCap));
        for (const QLineF& line : strokes)
            p.drawLine(line);
    }
}

QList<QPixmap> makeFolders()
{
    // The position is the picture number that FolderTree reads with a folder and passes on when
    // adding one, so reordering would give existing folders other pictures.
    QList<QPixmap> list;
    list << draw(folder);
    list << draw([](QPainter& p) { box(p, kBlue); });
    list << draw([](QPainter& p) { box(p, kGreen); });
    list << draw(sheets);
    list << draw(disc);
    list << draw([](QPainter& p) {
        p.setPen(QPen(kGoldEdge, 0.8));
        p.setBrush(kGold);
        p.drawPath(star(QPointF(8, 8.6), 7.2, 3.0));
    });
    list << draw(people);
    list << draw(computer);
    return list;
}

QList<QPixmap> makeToolbar()
{
    QList<QPixmap> list;
    list << draw([](QPainter& p) {
        folder(p);
        sign(p, kGreen, {QLineF(11.5, 8.5, 11.5, 13.5), QLineF(9, 11, 14, 11)});
    });
    list << draw([](QPainter& p) {
        folder(p);
        p.setPen(QPen(kGoldEdge, 0.8));
        p.setBrush(Qt::white);
        p.drawPath(star(QPointF(11.5, 11.2), 4.3, 1.9));
    });
    list << draw([](QPainter& p) {
        folder(p);
        sign(p, kRed, {QLineF(9.5, 9, 13.5, 13), QLineF(13.5, 9, 9.5, 13)});
    });
    return list;
}

} // namespace

namespace FolderPictures {

const QList<QPixmap>& folders()
{
    // Built inside the function and not at program start, because a QPixmap needs the GUI
    // application to exist.
    static const QList<QPixmap> list = makeFolders();
    return list;
}

const QList<QPixmap>& toolbar()
{
    static const QList<QPixmap> list = makeToolbar();
    return list;
}

} // namespace FolderPictures
