/*
 * Gives Announcer a Qt accessibility interface with the Notification role, whose name is the last
 * announced text. Each announce() makes the widget appear again and then posts NameChanged and
 * Alert, so a screen reader speaks the text. The factory is installed once, when the first
 * Announcer is constructed.
 */
#include "platform/ui/Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace zandle::platform {

namespace {

class AnnouncerAccessible : public QAccessibleWidget {
public:
    explicit AnnouncerAccessible(Announcer* announcer) : QAccessibleWidget(announcer, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const Announcer*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* announcerAccessibleFactory(const QString& className, QObject* object)
{
    // Qt offers the factory other class names too; answering null for them leaves those objects to
    // Qt's own interfaces.
    if (className == QLatin1String(Announcer::staticMetaObject.className()) && object && object->isWidgetType())
        return new AnnouncerAccessible(static_cast<Announcer*>(object));
    return nullptr;
}

}  // namespace

Announcer::Announcer(QWidget* parent) : QWidget(parent)
{
    // A function-local static runs the lambda only once, so the factory is installed at the first
    // construction, not once per instance.
    static const bool accessibleRegistered = [] {
        QAccessible::installFactory(announcerAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleRegistered);
    setObjectName(QStringLiteral("announcer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(1, 1);
    move(0, 0);
    hide();
}

void Announcer::announce(const QString& text)
{
    m_text = text;
    // Appearing is what the accessibility bus reports, so each announcement
    // appears anew, also the same words twice in a row.
    if (isVisibleTo(parentWidget()))
        hide();
    show();
    // NameChanged comes first, so the interface already reports the new text when the Alert that
    // follows is handled.
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    emit announced(text);
}

}  // namespace zandle::platform
