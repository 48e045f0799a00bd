/*
 * Draws the film grids' pictures in code, so that no image files are needed. Each make function
 * paints one list through draw(), and the GridPictures function of the matching kind keeps that
 * list in a static and returns a reference to it. The position in a list carries its meaning:
 * combo columns receive the lists alongside their code tables, and a rating strip's position is
 * its number of lit stars. Reordering or inserting a picture therefore changes what existing
 * values show.
 */
#include "GridPictures.h"

#include "PictureCanvas.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace {

using namespace PictureCanvas;

// The label gets what is left of the 27 pixel wide picture to the right of the disc. For a box
// from 0.5 to 11.5 the text area starts at 12 and is 15 wide. An empty label leaves the disc
// alone.
void disc(QPainter& p, QRectF box, QColor face, const QString& label)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(face);
    p.drawEllipse(box);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(box.center() - QPointF(1.5, 1.5), QSizeF(3, 3)));
    if (!label.isEmpty()) {
        QFont font = p.font();
        font.setPixelSize(6);
        font.setBold(true);
        p.setFont(font);
        p.setPen(kInk);
        p.drawText(QRectF(box.right() + 0.5, 0, 27 - box.right() - 0.5, 16), Qt::AlignCenter, label);
    }
}

// Pictures are 27 wide instead of 16 to leave room for a label beside the symbol. The order is
// DVD, CD, file sheet, cassette, and FriendsTab sets it on the column together with the film type
// table.
QList<QPixmap> makeFilmTypes()
{
    QList<QPixmap> list;
    list << draw(27, 16,
                 [](QPainter& p) { disc(p, QRectF(0.5, 2.5, 11, 11), QColor(0xc8, 0xd8, 0xf0), u"DVD"_qs); });
    list << draw(27, 16,
                 [](QPainter& p) { disc(p, QRectF(0.5, 2.5, 11, 11), QColor(0xe8, 0xe8, 0xec), u"CD"_qs); });
    list << draw(27, 16, [](QPainter& p) {
        // A sheet with a folded corner.
        QPainterPath sheet;
        sheet.moveTo(2.5, 1.5);
        sheet.lineTo(9.5, 1.5);
        sheet.lineTo(12.5, 4.5);
        sheet.lineTo(12.5, 14.5);
        sheet.lineTo(2.5, 14.5);
        sheet.closeSubpath();
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawPath(sheet);
        p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
        p.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
        p.setPen(QPen(kBlue, 1));
        for (qreal y : {7.5, 9.5, 11.5})
            p.drawLine(QPointF(4.5, y), QPointF(10.5, y));
        QFont font = p.font();
        font.setPixelSize(7);
        font.setBold(true);
        p.setFont(font);
        p.setPen(kInk);
        p.drawText(QRectF(13, 0, 14, 16), Qt::AlignCenter, u"F"_qs);
    });
    list << draw(27, 16, [](QPainter& p) {
        // A cassette with its two reels.
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(0x3a, 0x3f, 0x46));
        p.drawRoundedRect(QRectF(0.5, 3.5, 25, 10), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(5, 6, 5, 5));
        p.drawEllipse(QRectF(16, 6, 5, 5));
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(QPointF(10, 8.5), QPointF(16, 8.5));
    });
    return list;
}

QList<QPixmap> makeQualities()
{
    // Signal bars: the better the copy, the more bars; the last two are film shot off a screen.
    QList<QPixmap> list;
    // Counts down, so position 0 is the best copy with four bars and position 4 has none lit.
    for (int bars : {4, 3, 2, 1, 0}) {
        list << draw(16, 16, [bars](QPainter& p) {
            for (int i = 0; i < 4; ++i) {
                // Heights are 3, 6, 9 and 12 and each bar stands on y 15, so their tops climb from
                // 12 to 3. Unlit bars are still drawn, in the plain colour, which keeps the scale
                // visible.
                const qreal height = 3 + 3 * i;
                p.setPen(Qt::NoPen);
                p.setBrush(i < bars ? kGreen : kPlain);
                p.drawRect(QRectF(1 + 3.75 * i, 15 - height, 2.75, height));
            }
            if (bars == 0) {
                // A hand-held camera.
                p.setPen(QPen(kInk, 1));
                p.setBrush(kRed);
                p.drawRoundedRect(QRectF(1.5, 5.5, 9, 7), 1, 1);
                QPolygonF lens;
                lens << QPointF(10.5, 9) << QPointF(14.5, 6.5) << QPointF(14.5, 11.5);
                p.drawPolygon(lens);
            }
        });
    }
    return list;
}

QList<QPixmap> makeAccessRights()
{
    QList<QPixmap> list;
    list << draw(16, 16, [](QPainter& p) {
        // Everyone: a globe.
        p.setPen(QPen(kGreen, 1.2));
        p.setBrush(QColor(0xd8, 0xf0, 0xdf));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    });
    list << draw(16, 16, [](QPainter& p) {
        // Friends: two people.
        p.setPen(Qt::NoPen);
        // The paler figure is painted first so that the front one overlaps it.
        p.setBrush(kBlue.lighter(130));
        p.drawEllipse(QRectF(8.5, 2, 5, 5));
        // Qt counts angles in sixteenths of a degree, so 180 * 16 is a half turn and paints the
        // upper half of the ellipse as shoulders. The box reaches y 18, below the picture, but the
        // visible half ends at 13.
        p.drawPie(QRectF(7, 8, 8, 10), 0, 180 * 16);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(2.5, 3, 5, 5));
        p.drawPie(QRectF(1, 9, 8, 10), 0, 180 * 16);
    });
    list << draw(16, 16, [](QPainter& p) {
        // Hidden: a padlock.
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::NoBrush);
        // The half arc ends at y 6, the middle of its box, where the two straight sides take over.
        // They run to 8, and the body, painted last from 7.5, covers their ends.
        p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
        p.drawLine(QPointF(4.5, 6), QPointF(4.5, 8));
        p.drawLine(QPointF(11.5, 6), QPointF(11.5, 8));
        p.setPen(QPen(kInk, 1));
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7), 1.5, 1.5);
    });
    return list;
}

// A faint dotted ring takes position 0, ahead of the lost and for-sale markers.
QList<QPixmap> makeMarkers()
{
    QList<QPixmap> list;
    list << draw(16, 16, [](QPainter& p) {
        p.setPen(QPen(kGrey, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    });
    list << draw(16, 16, [](QPainter& p) {
        // Lost: a question mark in a red circle.
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont font = p.font();
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, u"?"_qs);
    });
    list << draw(16, 16, [](QPainter& p) {
        // For sale: a price tag.
        QPainterPath tag;
        tag.moveTo(1.5, 8);
        tag.lineTo(6.5, 2.5);
        tag.lineTo(14.5, 2.5);
        tag.lineTo(14.5, 13.5);
        tag.lineTo(6.5, 13.5);
        tag.closeSubpath();
        p.setPen(QPen(kGreen.darker(130), 1));
        p.setBrush(kGreen);
        p.drawPath(tag);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(5, 6.5, 3, 3));
    });
    return list;
}

QList<QPixmap> makeSeenFlags()
{
    QList<QPixmap> list;
    // The seen eye comes first, so position 0 means seen and 1 means not seen, the reverse of a
    // bool's own values.
    for (bool seen : {true, false}) {
        list << draw(16, 16, [seen](QPainter& p) {
            // An eye, open when seen, struck through when not.
            QPainterPath eye;
            eye.moveTo(1, 8);
            // A quadratic curve goes only halfway to its control point: with control points at y 1
            // and 15 the lids reach 4.5 and 11.5, which leaves room for the pupil from 5.5 to
            // 10.5.
            eye.quadTo(8, 1, 15, 8);
            eye.quadTo(8, 15, 1, 8);
            p.setPen(QPen(seen ? kBlue : kGrey, 1.2));
            p.setBrush(Qt::white);
            p.drawPath(eye);
            p.setPen(Qt::NoPen);
            p.setBrush(seen ? kBlue : kGrey);
            p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
            if (!seen) {
                p.setPen(QPen(kRed, 1.6));
                p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
            }
        });
    }
    return list;
}

// The friends' grid gives this list to its description column with a default of 0, so the note has
// to stay first.
QList<QPixmap> makeButtons()
{
    QList<QPixmap> list;
    list << draw(16, 16, [](QPainter& p) {
        // Description: a note.
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(0xff, 0xf4, 0xc2));
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        for (qreal y : {4.5, 7.5, 10.5})
            p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
    });
    list << draw(16, 16, [](QPainter& p) {
        // Delete: a red cross.
        p.setPen(QPen(kRed, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
    list << draw(16, 16, [](QPainter& p) {
        // Edit: a pencil.
        p.setPen(QPen(kInk, 1));
        p.setBrush(kGold);
        QPolygonF pencil;
        pencil << QPointF(3, 13) << QPointF(4, 10) << QPointF(11.5, 2.5) << QPointF(13.5, 4.5)
               << QPointF(6, 12);
        p.drawPolygon(pencil);
    });
    return list;
}

// Makes eleven strips, one for each rating from 0 to 10, so a rating can serve directly as the
// index. For k = 7 the stars 0 to 6 are gold and the last three plain; k = 0 has none lit.
QList<QPixmap> makeRatingStrips()
{
    QList<QPixmap> list;
    for (int k = 0; k <= 10; ++k) {
        list << draw(160, 16, [k](QPainter& p) {
            for (int i = 0; i < 10; ++i) {
                const bool lit = i < k;
                p.setPen(QPen(lit ? kGoldEdge : kPlainEdge, 0.8));
                p.setBrush(lit ? kGold : kPlain);
                // Each star has a 16 pixel cell of its own: the centres run 8, 24, 40 and so on to
                // 152, which fills the width of 160.
                p.drawPath(star(QPointF(16 * i + 8, 8.6), 7.2, 3.0));
            }
        });
    }
    return list;
}

} // namespace

namespace GridPictures {

// The static inside the function puts off the drawing until the first call, because a QPixmap
// can't be made before the application object exists. Later calls return the same list, so the
// reference stays valid while the program runs. The functions below work the same way.
const QList<QPixmap>& ratingStrips()
{
    static const QList<QPixmap> list = makeRatingStrips();
    return list;
}

const QList<QPixmap>& filmTypes()
{
    static const QList<QPixmap> list = makeFilmTypes();
    return list;
}

const QList<QPixmap>& qualities()
{
    static const QList<QPixmap> list = makeQualities();
    return list;
}

const QList<QPixmap>& accessRights()
{
    static const QList<QPixmap> list = makeAccessRights();
    return list;
}

const QList<QPixmap>& markers()
{
    static const QList<QPixmap> list = makeMarkers();
    return list;
}

const QList<QPixmap>& seenFlags()
{
    static const QList<QPixmap> list = makeSeenFlags();
    return list;
}

const QList<QPixmap>& buttons()
{
    static const QList<QPixmap> list = makeButtons();
    return list;
}

// A single picture instead of a list, because it heads the row number column, which shows its
// header as an image only.
const QPixmap& rowNumberHeader()
{
    static const QPixmap pixmap = draw(16, 16, [](QPainter& p) {
        QFont font = p.font();
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(kInk);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, u"#"_qs);
    });
    return pixmap;
}

} // namespace GridPictures
