/*
 * Paints the felt behind the main window's controls and, once a tray area is set, a rounded tray
 * around the cubes; presses and double-clicks that reach it go out as signals in its own
 * coordinates. The tray is drawn 14 pixels beyond the given area, with an inner well 5 pixels
 * beyond it.
 */
#include "app/BoardSurface.h"

#include "look/Palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zandle::app {

BoardSurface::BoardSurface(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture1"));
    setAutoFillBackground(false);
}

void BoardSurface::setTrayRect(const QRect& rect)
{
    m_tray = rect;
    // Repaints so the drawn tray follows the cubes each time their area changes.
    update();
}

void BoardSurface::mousePressEvent(QMouseEvent* event)
{
    // Accepted here, so the press does not travel on to the parent.
    event->accept();
    emit pressed(event->position().toPoint(), event->button());
}

// The second press of a double-click still counts as a press, then as the double-click.
void BoardSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint at = event->position().toPoint();
    emit pressed(at, event->button());
    emit doubleClicked(at, event->button());
}

void BoardSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const look::Palette& colours = look::applicationPalette();
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0.0, colours.feltTop);
    background.setColorAt(1.0, colours.feltBottom);
    p.fillRect(rect(), background);

    // A default QRect is invalid, so only felt shows until a valid tray area is set.
    if (m_tray.isValid()) {
        const QRectF tray = QRectF(m_tray).adjusted(-14, -14, 14, 14);
        QPainterPath path;
        path.addRoundedRect(tray, 18, 18);
        QLinearGradient wood(tray.topLeft(), tray.bottomRight());
        wood.setColorAt(0.0, colours.trayTop);
        wood.setColorAt(1.0, colours.trayBottom);
        p.fillPath(path, wood);
        p.setPen(QPen(colours.trayEdge, 2));
        p.drawPath(path);
        QPainterPath well;
        // Filled over the wood's inner part, leaving a band of wood 9 pixels wide (14 minus 5) as
        // the tray's rim.
        well.addRoundedRect(QRectF(m_tray).adjusted(-5, -5, 5, 5), 12, 12);
        p.fillPath(well, colours.trayWell);
    }
}

}  // namespace zandle::app
