#pragma once

#include <QString>

#include <array>

class QPalette;

namespace zandle::look {

// The player's choice in Game > Theme. System follows the desktop's light or
// dark colour scheme; the others are the game's own, whatever the desktop does.
enum class Theme { System, Light, Dark, HighContrast };

// The choices in menu order.
inline constexpr std::array<Theme, 4> kThemes = {Theme::System, Theme::Light, Theme::Dark, Theme::HighContrast};

// The menu caption: "&System", "&Light", "&Dark", "High &Contrast".
QString themeCaption(Theme theme);
// How the choice is kept in the settings: "System", "Light", "Dark", "HighContrast".
QString themeSettingText(Theme theme);
// The choice a settings text names; anything else is System.
Theme themeFromSettingText(const QString& text);

// The palettes the game draws with: one per theme of its own.
enum class Scheme { Light, Dark, HighContrast };

// The palette for a choice; System takes Dark when the desktop is dark.
Scheme schemeFor(Theme theme, bool desktopIsDark);

// Whether a palette is a dark one: its window darker than its window text.
bool isDarkPalette(const QPalette& palette);

}  // namespace zandle::look
