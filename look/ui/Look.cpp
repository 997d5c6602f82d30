#include "look/ui/Look.h"

#include "look/ui/LookStyle.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace zandle::look {

namespace {

// Marks the application once its style is a LookStyle.
constexpr char kLookStyleMark[] = "zandleLookStyle";

bool isOneOfOurs(const QPalette& palette)
{
    const look::Palette& known = look::paletteOf(palette);
    return palette.color(QPalette::Active, QPalette::Window) == known.window.fill
           && palette.color(QPalette::Active, QPalette::WindowText) == known.window.text;
}

}  // namespace

Look::Look(QObject* parent) : QObject(parent)
{
    readDesktop();
    if (qApp)
        qApp->installEventFilter(this);
}

Look::~Look()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void Look::readDesktop()
{
    // The application's palette is the desktop's until a look is applied; a
    // palette that is one of ours was put there by another copy, and the
    // desktop's is had back by resetting the application's.
    QPalette current = QGuiApplication::palette();
    if (isOneOfOurs(current)) {
        m_applying = true;
        QGuiApplication::setPalette(QPalette());
        current = QGuiApplication::palette();
        m_applying = false;
    }
    m_desktop = current;
}

bool Look::desktopIsDark() const { return look::isDarkPalette(m_desktop); }

void Look::setTheme(look::Theme theme)
{
    m_theme = theme;
    apply();
}

void Look::apply()
{
    const look::Scheme scheme = look::schemeFor(m_theme, desktopIsDark());
    const look::Palette& palette = look::paletteFor(scheme);
    m_scheme = scheme;
    m_applying = true;
    // The desktop's style, with the parts it would draw invisibly in a dark
    // theme drawn from the palette; put on the application once.
    if (qApp && !qApp->property(kLookStyleMark).toBool()) {
        QApplication::setStyle(new LookStyle);
        qApp->setProperty(kLookStyleMark, true);
    }
    QGuiApplication::setPalette(look::toolkitPalette(palette));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(look::applicationStyleSheet(palette));
    m_applying = false;
    emit changed();
}

bool Look::eventFilter(QObject* watched, QEvent* event)
{
    // The desktop changed its scheme (a theme change reaches every window), or
    // something else (a platform theme) put its own palette on the
    // application: read the desktop again and put ours back, once, after the
    // change has been handed out.
    const bool themeChange = event->type() == QEvent::ThemeChange;
    const bool paletteTaken = event->type() == QEvent::ApplicationPaletteChange && watched == qApp && !m_applying
                              && !isOneOfOurs(QGuiApplication::palette());
    if ((themeChange || paletteTaken) && !m_applying && !m_recheckPending) {
        m_recheckPending = true;
        QTimer::singleShot(0, this, [this] {
            m_recheckPending = false;
            readDesktop();
            apply();
        });
    }
    return QObject::eventFilter(watched, event);
}

void setLook(QWidget* widget, look::Role role, const char* state)
{
    widget->setProperty(look::kRoleProperty, QByteArray(look::roleName(role)));
    setLookState(widget, state);
}

void setLookState(QWidget* widget, const char* state)
{
    widget->setProperty(look::kStateProperty, QByteArray(state));
    // Property selectors are matched when a widget is polished.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace zandle::look
