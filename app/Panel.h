#pragma once

#include "look/ui/Look.h"

#include <QGroupBox>

namespace zandle::app {

// A titled panel of the main window, drawn in the theme's panel colours.
inline QGroupBox* panel(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QStringLiteral("panel"));
    look::setLook(box, look::Role::Panel);
    return box;
}

}  // namespace zandle::app
