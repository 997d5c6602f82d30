#pragma once

#include "platform/ui/Look.h"

#include <QGroupBox>

namespace zandle::app {

// A titled panel of the main window, drawn in the theme's panel colours.
inline QGroupBox* panel(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QStringLiteral("panel"));
    platform::setLook(box, platform::look::Role::Panel);
    return box;
}

}  // namespace zandle::app
