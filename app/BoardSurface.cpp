#include "app/BoardSurface.h"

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
    update();
}

void BoardSurface::mousePressEvent(QMouseEvent* event)
{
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
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0.0, QColor(0x1E, 0x4D, 0x5C));
    background.setColorAt(1.0, QColor(0x12, 0x33, 0x40));
    p.fillRect(rect(), background);

    if (m_tray.isValid()) {
        const QRectF tray = QRectF(m_tray).adjusted(-14, -14, 14, 14);
        QPainterPath path;
        path.addRoundedRect(tray, 18, 18);
        QLinearGradient wood(tray.topLeft(), tray.bottomRight());
        wood.setColorAt(0.0, QColor(0x7A, 0x4B, 0x2A));
        wood.setColorAt(1.0, QColor(0x55, 0x30, 0x17));
        p.fillPath(path, wood);
        p.setPen(QPen(QColor(0x3A, 0x1E, 0x0C), 2));
        p.drawPath(path);
        QPainterPath well;
        well.addRoundedRect(QRectF(m_tray).adjusted(-5, -5, 5, 5), 12, 12);
        p.fillPath(well, QColor(0x2B, 0x17, 0x09, 150));
    }
}

}  // namespace zandle::app
