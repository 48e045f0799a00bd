/*
 * Renders one SVG resource into a square transparent image per listed size and collects them in a
 * QIcon, which stays empty when the SVG cannot be loaded.
 */
#include "ProgramIcon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QList<int> programIconSizes()
{
    return {16, 22, 24, 32, 48, 64, 128, 256};
}

QIcon programIcon()
{
    QSvgRenderer renderer(QStringLiteral(":/reelbook.svg"));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (const int size : programIconSizes()) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, which would show behind the drawing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
