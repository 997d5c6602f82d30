#pragma once

#include "look/Palette.h"
#include "look/StyleSheet.h"
#include "look/Theme.h"

#include <QObject>
#include <QPalette>

class QWidget;

namespace zandle::look {

// The look of the program: the theme chosen in Game > Theme, put on the whole
// application as its toolkit palette and style sheet, so that every window
// takes its colours from one palette. With the System theme it follows the
// desktop's light or dark colour scheme, also when the desktop changes it
// while the game runs. One per running copy; the copy that chose last sets
// the application's look.
class Look : public QObject {
    Q_OBJECT
public:
    explicit Look(QObject* parent = nullptr);
    ~Look() override;

    void setTheme(look::Theme theme);
    look::Theme theme() const { return m_theme; }
    look::Scheme scheme() const { return m_scheme; }
    const look::Palette& palette() const { return look::paletteFor(m_scheme); }
    // Whether the desktop's own scheme is dark (what System follows).
    bool desktopIsDark() const;

signals:
    // The application's look has changed (a new theme, or the desktop's scheme under System).
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void readDesktop();

    look::Theme m_theme = look::Theme::System;
    look::Scheme m_scheme = look::Scheme::Light;
    QPalette m_desktop;         // the desktop's own palette, before ours
    bool m_applying = false;
    bool m_recheckPending = false;
};

// Gives `widget` its role for the application's style sheet, and optionally a
// state within it; a widget already shown is drawn again in its new look.
void setLook(QWidget* widget, look::Role role, const char* state = "");
void setLookState(QWidget* widget, const char* state);

}  // namespace zandle::look
