/*
 * Builds the window icon by painting one picture, laid out on a 64 by 64 grid, into pixmaps of
 * five sizes and gathering them in one QIcon. Draw does the painting, and ChiselIcon calls it once
 * per size so Qt can pick the nearest pixmap.
 */
#include "window/chisel_icon.h"

#include <QPainter>
#include <QPixmap>

namespace chisel::window {

namespace {

// Draws the picture on a 64 by 64 grid, scaled to `size` pixels.
QPixmap Draw(int size) {
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined, so this keeps the corners outside the rounded square
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps grid units to pixels: at size 16 the factor is 0.25, so the 60-unit square becomes 15
    // pixels wide.
    p.scale(size / 64.0, size / 64.0);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    p.setBrush(QColor(0xc9, 0xd3, 0xdc));
    for (int x : {14, 22, 30, 38}) {
        p.drawRect(QRectF(x, 10, 4, 6));
        p.drawRect(QRectF(x, 48, 4, 6));
    }
    p.setPen(QPen(QColor(0xc9, 0xd3, 0xdc), 1.5));
    p.setBrush(QColor(0x2b, 0x2b, 0x2b));
    p.drawRoundedRect(QRectF(10, 15, 36, 34), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x7f, 0xd4, 0xff));
    const QRectF lines[] = {{15, 21, 14, 3}, {31, 21, 9, 3}, {15, 28, 10, 3}, {27, 28, 13, 3},
                            {15, 35, 14, 3}, {31, 35, 6, 3}, {15, 42, 8, 3}};
    for (const QRectF& r : lines) p.drawRect(r);

    // These three calls turn everything drawn after them by 45 degrees about the grid point (44,
    // 40), just above the tip at (44, 41), and they must stay in this order.
    p.translate(44, 40);
    p.rotate(-45);
    p.translate(-44, -40);
    p.setPen(QPen(QColor(0x5a, 0x66, 0x70), 1));
    p.setBrush(QColor(0xd7, 0xdd, 0xe3));
    p.drawRect(QRectF(41, 14, 6, 20));
    p.setBrush(QColor(0xee, 0xf2, 0xf5));
    const QPointF edge[] = {{41, 34}, {47, 34}, {44, 41}};
    p.drawPolygon(edge, 3);
    p.setPen(QPen(QColor(0x6b, 0x3a, 0x10), 1));
    p.setBrush(QColor(0xb5, 0x65, 0x1d));
    p.drawRoundedRect(QRectF(40, 2, 8, 13), 2, 2);
    return pixmap;
}

}  // namespace

QIcon ChiselIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 256}) icon.addPixmap(Draw(size));
    return icon;
}

}  // namespace chisel::window
