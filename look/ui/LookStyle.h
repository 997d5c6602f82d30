#pragma once

#include <QProxyStyle>

namespace zandle::look {

// The desktop's widget style, with the few parts it draws from a colour of
// its own making (the window's colour darkened) drawn from the theme's
// palette instead: check boxes and option buttons. In a dark or
// high-contrast theme they would otherwise vanish into the window.
class LookStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace zandle::look
