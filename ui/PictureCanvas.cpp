/*
 * Prepares a transparent, scaled pixmap for a caller's painting function and builds a star outline
 * for such functions to draw.
 */
#include "PictureCanvas.h"

#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace PictureCanvas {

QPixmap draw(int width, int height, const std::function<void(QPainter&)>& paint)
{
    // Rounded up and at least 1: a ratio of 1.25 gives 2, so a 16-pixel picture gets 32 device
    // pixels while paint still works in 16.
    const qreal ratio = std::max<qreal>(1.0, std::ceil(qGuiApp ? qGuiApp->devicePixelRatio() : 1.0));
    QPixmap pixmap(QSize(width, height) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return pixmap;
}

QPainterPath star(QPointF centre, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outer : inner;
        // The first point is straight up, as y grows downwards; 36 degrees on, i = 1 is an inner
        // corner.
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

} // namespace PictureCanvas
