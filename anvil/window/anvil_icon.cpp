/*
 * Draws the window icon in code instead of loading an image. DrawIcon paints a rounded square, an
 * anvil outline with a highlight line, and a four-pointed spark on a 64-unit grid scaled to the
 * requested pixel size; AnvilIcon gathers several such renderings into one QIcon.
 */
#include "window/anvil_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace anvil {

namespace {

// The shapes of anvil.svg on its 64 by 64 grid.
QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    // A new QPixmap's pixels are uninitialised, so it is cleared first to keep the corners outside
    // the rounded square see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 64-unit grid onto the pixmap, pen widths included: for size 16 the factor is 0.25,
    // so the 60-unit square spans 15 pixels.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(QPen(QColor(0x9c, 0x5f, 0x12), 2));
    p.setBrush(QColor(0xe8, 0xa3, 0x3c));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);

    QPainterPath body;
    body.moveTo(10, 22);
    body.lineTo(46, 22);
    body.quadTo(54, 22, 58, 18);
    body.quadTo(56, 30, 44, 32);
    body.lineTo(40, 34);
    body.lineTo(40, 40);
    body.lineTo(44, 40);
    body.lineTo(48, 48);
    body.lineTo(16, 48);
    body.lineTo(20, 40);
    body.lineTo(24, 40);
    body.lineTo(24, 34);
    body.quadTo(14, 32, 10, 28);
    body.closeSubpath();
    p.setPen(QPen(QColor(0x11, 0x13, 0x17), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0x2d, 0x31, 0x38));
    p.drawPath(body);
    p.setPen(QPen(QColor(0x6b, 0x73, 0x80), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 24), QPointF(44, 24));

    QPainterPath spark;
    const QPointF points[] = {{50, 6}, {52, 12}, {58, 13}, {52, 15}, {50, 21}, {48, 15}, {42, 13}, {48, 12}};
    spark.moveTo(points[0]);
    for (const QPointF& pt : points) spark.lineTo(pt);
    spark.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xf6, 0xc8));
    p.drawPath(spark);
    return pixmap;
}

}  // namespace

QIcon AnvilIcon() {
    QIcon icon;
    // Each size is drawn separately, so QIcon can choose a rendering made for the size it needs.
    for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(DrawIcon(size));
    return icon;
}

}  // namespace anvil
