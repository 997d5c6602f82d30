/*
 * Maps each Theme to its menu caption and its settings text, reads a settings text back to a
 * Theme, and picks the Scheme drawn for a choice. For System, the scheme depends on whether the
 * desktop's palette is dark.
 */
#include "look/Theme.h"

#include <QColor>
#include <QPalette>

namespace zandle::look {

QString themeCaption(Theme theme)
{
    switch (theme) {
    case Theme::System: return QStringLiteral("&System");
    case Theme::Light: return QStringLiteral("&Light");
    case Theme::Dark: return QStringLiteral("&Dark");
    case Theme::HighContrast: return QStringLiteral("High &Contrast");
    }
    return {};
}

QString themeSettingText(Theme theme)
{
    switch (theme) {
    case Theme::System: return QStringLiteral("System");
    case Theme::Light: return QStringLiteral("Light");
    case Theme::Dark: return QStringLiteral("Dark");
    case Theme::HighContrast: return QStringLiteral("HighContrast");
    }
    return {};
}

// Compares case-sensitively against each settings text in menu order, so "dark" or an empty text
// falls back to System.
Theme themeFromSettingText(const QString& text)
{
    for (Theme theme : kThemes) {
        if (text == themeSettingText(theme))
            return theme;
    }
    return Theme::System;
}

Scheme schemeFor(Theme theme, bool desktopIsDark)
{
    switch (theme) {
    case Theme::System: return desktopIsDark ? Scheme::Dark : Scheme::Light;
    case Theme::Light: return Scheme::Light;
    case Theme::Dark: return Scheme::Dark;
    case Theme::HighContrast: return Scheme::HighContrast;
    }
    return Scheme::Light;
}

bool isDarkPalette(const QPalette& palette)
{
    // A window exactly as light as its text counts as not dark.
    return palette.color(QPalette::Active, QPalette::Window).lightnessF()
           < palette.color(QPalette::Active, QPalette::WindowText).lightnessF();
}

}  // namespace zandle::look
