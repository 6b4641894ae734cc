/*
 * Paints the program icons. Each one stands on the same rounded badge: Badge fills the whole
 * canvas and returns an inner square, and each emblem is laid out on a 20-unit grid of that square
 * (u = width / 20). For a 32-pixel icon the badge radius is about 7 px, the inset about 6 px, the
 * emblem square about 18.8 px wide and u about 0.94 px. Pen, brush and clip changes sit between
 * save and restore, so the caller's painter comes back unchanged.
 */
#include "tools/skins/icons.h"

#include "tools/skins/skin_style.h"

#include <QPainterPath>
#include <QPolygonF>

namespace zelvora::skins {

namespace {

// The badge every icon stands on; returns the square the emblem is drawn in.
QRectF Badge(QPainter& p, QSize size)
{
    // Inset by half a pixel on every side; together with the rounded corners this keeps pixel
    // (0,0) clear, which InspectIcon requires.
    const QRectF all(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    // Radius and inset scale with the width only, so a non-square size would still follow the
    // width.
    const double radius = size.width() * 0.22;
    QLinearGradient fill(all.topLeft(), all.bottomRight());
    // Diagonal gradient between lightened versions of the two body colours.
    fill.setColorAt(0, Shade(palette::kBodyTop, 0.12));
    fill.setColorAt(1, Shade(palette::kBodyBottom, 0.08));
    p.fillPath(RoundedRect(all, radius), fill);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.0));
    // The outline runs half a pixel inside the fill, so the one-pixel line stays within the badge.
    p.drawPath(RoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
    p.restore();
    const double inset = size.width() * 0.19;
    return all.adjusted(inset, inset, -inset, -inset);
}

} // namespace

void PaintPictureIcon(QPainter& p, QSize size)
{
    const QRectF e = Badge(p, size);
    const double u = e.width() / 20;
    // A white frame with a light sheet, a gold sun and teal hills.
    const QRectF frame = e.adjusted(0, u * 2, 0, -u * 2);
    p.fillPath(RoundedRect(frame, u * 1.5), Qt::white);
    const QRectF sheet = frame.adjusted(u * 2, u * 2, -u * 2, -u * 2);
    p.fillRect(sheet, QColor(0xD9, 0xEE, 0xF5));
    p.save();
    // The hills start u left of the sheet and end u right of it; the clip trims them and the sun
    // to the sheet.
    p.setClipRect(sheet);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kGold);
    p.drawEllipse(QPointF(sheet.left() + u * 4, sheet.top() + u * 3.2), u * 2, u * 2);
    p.setBrush(QColor(0x12, 0x7C, 0x8A));
    p.drawPolygon(QPolygonF({ QPointF(sheet.left() - u, sheet.bottom()), QPointF(sheet.left() + u * 6, sheet.top() + u * 5),
        QPointF(sheet.left() + u * 10, sheet.bottom()) }));
    p.setBrush(QColor(0x3C, 0xC3, 0xD2));
    p.drawPolygon(QPolygonF({ QPointF(sheet.left() + u * 5, sheet.bottom()), QPointF(sheet.left() + u * 11, sheet.top() + u * 3),
        QPointF(sheet.right() + u, sheet.bottom()) }));
    p.restore();
}

void PaintPhoneIcon(QPainter& p, QSize size)
{
    const QRectF e = Badge(p, size);
    const double u = e.width() / 20;
    // The phone stands on the right; an orange arrow points into its screen from the left.
    const QRectF body(e.left() + u * 8, e.top(), u * 11, e.height());
    p.fillPath(RoundedRect(body, u * 2.2), Qt::white);
    const QRectF screen(body.left() + u * 1.6, body.top() + u * 3, body.width() - u * 3.2, body.height() - u * 7);
    p.fillRect(screen, palette::kScreen);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kScreen);
    p.drawEllipse(QPointF(body.center().x(), body.bottom() - u * 2), u * 1.1, u * 1.1);
    const double y = e.center().y();
    p.setBrush(palette::kAccent);
    // A seven-point arrow: the shaft runs from u left of the square to 6u, and the head reaches
    // its tip at 12u. It is drawn after the body, so the tip lies over the phone's left edge and
    // its screen, which starts at 9.6u.
    p.drawPolygon(QPolygonF({ QPointF(e.left() - u, y - u * 1.6), QPointF(e.left() + u * 6, y - u * 1.6),
        QPointF(e.left() + u * 6, y - u * 4.5), QPointF(e.left() + u * 12, y), QPointF(e.left() + u * 6, y + u * 4.5),
        QPointF(e.left() + u * 6, y + u * 1.6), QPointF(e.left() - u, y + u * 1.6) }));
    p.restore();
}

void PaintNoteIcon(QPainter& p, QSize size)
{
    const QRectF e = Badge(p, size);
    const double u = e.width() / 20;
    // Two beamed notes: white heads and stems, an orange beam.
    p.save();
    p.setPen(Qt::NoPen);
    // The right head sits 2u higher than the left, so the beam rises towards the right.
    const QPointF heads[] = { QPointF(e.left() + u * 5, e.bottom() - u * 3.5), QPointF(e.left() + u * 15, e.bottom() - u * 5.5) };
    for (const QPointF& head : heads) {
        p.save();
        p.translate(head);
        // Each head is tilted by -20 degrees about its own centre; save and restore undo the
        // transform before the stem is drawn.
        p.rotate(-20);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(0, 0), u * 3.4, u * 2.5);
        p.restore();
        // The stem is 1.6u wide and sits 1.7u right of the head's centre. It runs from 2u below
        // the top down to the head's centre.
        p.fillRect(QRectF(head.x() + u * 1.7, e.top() + u * 2, u * 1.6, head.y() - e.top() - u * 2), Qt::white);
    }
    p.setBrush(palette::kAccent);
    // The beam's quad spans from the left edge of the first stem to the right edge of the second
    // (1.7u + 1.6u = 3.3u). It is 4u thick and rises by 3u from left to right.
    p.drawPolygon(QPolygonF({ QPointF(heads[0].x() + u * 1.7, e.top() + u * 3), QPointF(heads[1].x() + u * 3.3, e.top()),
        QPointF(heads[1].x() + u * 3.3, e.top() + u * 4), QPointF(heads[0].x() + u * 1.7, e.top() + u * 7) }));
    p.restore();
}

void PaintDownloadIcon(QPainter& p, QSize size)
{
    const QRectF e = Badge(p, size);
    const double u = e.width() / 20;
    p.save();
    p.setPen(Qt::NoPen);
    // The tray, white, open at the top.
    QPainterPath tray;
    // One closed outline forms a U: walls 2.5u thick whose tops are at 12u, open between them.
    tray.moveTo(e.left(), e.top() + u * 12);
    tray.lineTo(e.left() + u * 2.5, e.top() + u * 12);
    tray.lineTo(e.left() + u * 2.5, e.bottom() - u * 2.5);
    tray.lineTo(e.right() - u * 2.5, e.bottom() - u * 2.5);
    tray.lineTo(e.right() - u * 2.5, e.top() + u * 12);
    tray.lineTo(e.right(), e.top() + u * 12);
    tray.lineTo(e.right(), e.bottom());
    tray.lineTo(e.left(), e.bottom());
    tray.closeSubpath();
    p.fillPath(tray, Qt::white);
    // The orange arrow pointing down into it.
    const double x = e.center().x();
    p.setBrush(palette::kAccent);
    // The shaft is 4u wide down to 7u; the head is 12u wide and its tip at 14u dips 2u below the
    // tray's wall tops.
    p.drawPolygon(QPolygonF({ QPointF(x - u * 2, e.top()), QPointF(x + u * 2, e.top()), QPointF(x + u * 2, e.top() + u * 7),
        QPointF(x + u * 6, e.top() + u * 7), QPointF(x, e.top() + u * 14), QPointF(x - u * 6, e.top() + u * 7),
        QPointF(x - u * 2, e.top() + u * 7) }));
    p.restore();
}

} // namespace zelvora::skins
