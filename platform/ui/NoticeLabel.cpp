#include "platform/ui/NoticeLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace zandle::platform {

namespace {

// A notification named by its text: what the accessibility bus reports as
// an alert when it appears.
class NoticeAccessible : public QAccessibleWidget {
public:
    explicit NoticeAccessible(NoticeLabel* label) : QAccessibleWidget(label, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const NoticeLabel*>(widget())->spokenText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* noticeAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(NoticeLabel::staticMetaObject.className()) && object && object->isWidgetType())
        return new NoticeAccessible(static_cast<NoticeLabel*>(object));
    return nullptr;
}

}  // namespace

NoticeLabel::NoticeLabel(QWidget* parent) : QLabel(parent)
{
    static const bool accessibleRegistered = [] {
        QAccessible::installFactory(noticeAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleRegistered);
    setTextFormat(Qt::PlainText);
}

void NoticeLabel::announce(const QString& text, const QString& spoken)
{
    m_spoken = spoken;
    setText(text);
    // Appearing is what the bus reports; a notice already up appears again.
    if (isVisibleTo(parentWidget()))
        hide();
    show();
    raise();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    emit announced(spokenText());
}

}  // namespace zandle::platform
