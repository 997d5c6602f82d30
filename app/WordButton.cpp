/*
 * Gives WordButton its own accessibility interface. A factory, installed once, answers for
 * WordButton objects with an interface whose name reads the current caption and whose only action
 * presses the button.
 */
#include "app/WordButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace zandle::app {

namespace {

class WordButtonAccessible : public QAccessibleWidget {
public:
    explicit WordButtonAccessible(QPushButton* button) : QAccessibleWidget(button, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const QString word = static_cast<QPushButton*>(widget())->text();
        return QStringLiteral("Word being built: ") + (word.isEmpty() ? QStringLiteral("none") : word);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // A disabled button ignores the press action.
    void doAction(const QString& name) override
    {
        if (name == pressAction() && widget()->isEnabled())
            static_cast<QPushButton*>(widget())->click();
    }
};

QAccessibleInterface* wordButtonAccessibleFactory(const QString& className, QObject* object)
{
    // Any other class gets nullptr, which leaves it to Qt's other factories and built-in
    // interfaces.
    if (className == QLatin1String(WordButton::staticMetaObject.className()) && object && object->isWidgetType())
        return new WordButtonAccessible(static_cast<QPushButton*>(object));
    return nullptr;
}

}  // namespace

WordButton::WordButton(QWidget* parent) : QPushButton(parent)
{
    // A function-local static runs its initialiser only once, so the first WordButton built
    // installs the factory and later ones never do.
    static const bool accessibleRegistered = [] {
        QAccessible::installFactory(wordButtonAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleRegistered);
}

}  // namespace zandle::app
