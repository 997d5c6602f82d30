#include "platform/web/LinkLabel.h"

#include <QMouseEvent>

namespace zandle::platform {

LinkLabel::LinkLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

void LinkLabel::setLinkLook(bool on)
{
    m_linkLook = on;
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
    if (on) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Link));
        setPalette(p);
        setCursor(Qt::PointingHandCursor);
    } else {
        setPalette(QPalette());
        unsetCursor();
    }
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        event->accept();
        if (rect().contains(event->position().toPoint()))
            emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

}  // namespace zandle::platform
