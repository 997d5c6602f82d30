/*
 * Repaints only the check box and option button indicators, taking their edge, fill and mark from
 * the option's palette. Every other primitive is handed unchanged to the wrapped style.
 */
#include "look/ui/LookStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace zandle::look {

namespace {

// The edge of a control: the palette's Mid, which the theme sets to the
// window's edge colour.
QColor edgeOf(const QStyleOption& option)
{
    return option.palette.color(QPalette::Active, QPalette::Mid);
}

}  // namespace

void LookStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    switch (element) {
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton: {
        const bool enabled = option->state & State_Enabled;
        // A disabled control takes its fill and mark from the Disabled group, so both dim along
        // with the palette.
        const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
        // Insets the box by one pixel on each side so the antialiased 1.5- or 2-pixel edge stays
        // inside the indicator's rectangle.
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A focused control is edged in the palette's Highlight at 2 pixels; otherwise the Mid
        // edge colour is used at 1.5.
        QPen edge(option->state & State_HasFocus ? option->palette.color(QPalette::Highlight) : edgeOf(*option),
                  option->state & State_HasFocus ? 2.0 : 1.5);
        painter->setPen(edge);
        painter->setBrush(option->palette.color(group, QPalette::Base));
        if (element == PE_IndicatorRadioButton)
            painter->drawEllipse(box);
        else
            painter->drawRoundedRect(box, 2, 2);
        const QColor mark = option->palette.color(group, QPalette::Text);
        if (element == PE_IndicatorRadioButton && (option->state & State_On)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark);
            // Insets 28% on each side, so the dot spans the middle 44% of the box.
            painter->drawEllipse(box.adjusted(box.width() * 0.28, box.height() * 0.28, -box.width() * 0.28,
                                              -box.height() * 0.28));
        } else if (element == PE_IndicatorCheckBox && (option->state & State_On)) {
            QPainterPath tick;
            // The tick's three points are fractions of the box: from the left at mid-height, down
            // to near the bottom just left of centre, then up to the upper right.
            tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
            tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.28);
            // The stroke grows with the box but never drops under 1.8; a 14-pixel box gives 2.24.
            painter->setPen(QPen(mark, std::max(1.8, box.width() * 0.16), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(tick);
        } else if (element == PE_IndicatorCheckBox && (option->state & State_NoChange)) {
            // A partly checked box is reached only when it is not on, and shows a dash across the
            // middle half of its width.
            painter->setPen(QPen(mark, std::max(1.8, box.width() * 0.16), Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                              QPointF(box.right() - box.width() * 0.25, box.center().y()));
        }
        painter->restore();
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
}

}  // namespace zandle::look
