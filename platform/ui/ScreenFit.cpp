#include "platform/ui/ScreenFit.h"

#include "platform/core/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace zandle::platform {

namespace {

// The decorations of a shown window; a window not shown yet has none, so
// the frame of the window it is opened from stands in for its own.
QMargins frameOf(const QWidget* window, const QWidget* near)
{
    for (const QWidget* w : {window, near}) {
        if (w && w->isVisible()) {
            const QWidget* top = w->window();
            const QMargins m = marginsBetween(top->frameGeometry(), top->geometry());
            if (!m.isNull())
                return m;
        }
    }
    return {};
}

}  // namespace

void fitOnScreen(QWidget* window, QSize wanted, const QWidget* near)
{
    const QScreen* screen = near ? near->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    const QRect area = screen->availableGeometry();
    const QMargins margins = frameOf(window, near);
    const QSize room = area.size().shrunkBy(margins);
    const QSize size = wanted.boundedTo(room).expandedTo(window->minimumSize());
    window->resize(size);
    QRect frame(QPoint(), withFrame(size, margins));
    if (near)
        frame.moveCenter(near->window()->frameGeometry().center());
    else
        frame.moveTopLeft(window->frameGeometry().topLeft());
    window->move(keptWithin(frame, area).topLeft());
}

}  // namespace zandle::platform
