/*
 * Turns a QLabel into a clickable text. A left press arms m_pressed, and a left release inside the
 * label emits clicked(). setLinkLook() switches the underline, the theme's link role and the hand
 * pointer on or off together.
 */
#include "platform/web/LinkLabel.h"

#include "look/ui/Look.h"

#include <QMouseEvent>

namespace zandle::platform {

LinkLabel::LinkLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    // Plain text means any markup in the label's text is shown as written.
    setTextFormat(Qt::PlainText);
}

void LinkLabel::setLinkLook(bool on)
{
    m_linkLook = on;
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
    // The theme gives the link its colour, also when the theme changes.
    if (on) {
        look::setLook(this, look::Role::Link);
        setCursor(Qt::PointingHandCursor);
    } else {
        // Clearing the role and the state lets the theme draw the label as an ordinary label
        // again.
        setProperty(look::kRoleProperty, QVariant());
        look::setLookState(this, "");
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
    // The press flag is cleared on every left release. A release outside the label ends the press
    // without a click.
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
