#include "app/CubeButton.h"

#include "look/Palette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zandle::app {

namespace {

// What a screen reader sees of a cube: a button that is checked while the
// cube is part of the word, and that a press action picks.
class CubeAccessible : public QAccessibleWidget {
public:
    explicit CubeAccessible(CubeButton* cube) : QAccessibleWidget(cube, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = cube()->picked();
        // The board's cursor moves over every cube, picked ones too: a
        // picked cube is checked, not unavailable.
        s.focusable = true;
        s.focused = cube()->keyboardFocus();
        if (cube()->picked())
            s.disabled = false;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && cube()->isEnabled())
            emit cube()->pressed(cube()->index(), Qt::LeftButton);
    }

private:
    CubeButton* cube() const { return static_cast<CubeButton*>(widget()); }
};

QAccessibleInterface* cubeAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(CubeButton::staticMetaObject.className()) && object && object->isWidgetType())
        return new CubeAccessible(static_cast<CubeButton*>(object));
    return nullptr;
}

}  // namespace

CubeButton::CubeButton(int index, int row, int column, QWidget* parent)
    : QWidget(parent), m_index(index), m_row(row), m_column(column)
{
    static const bool accessibleRegistered = [] {
        QAccessible::installFactory(cubeAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleRegistered);
    setObjectName(QStringLiteral("Cube%1").arg(index));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    describeForScreenReaders();
}

void CubeButton::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    describeForScreenReaders();
    update();
}

void CubeButton::setPathStep(int step)
{
    if (m_pathStep == step)
        return;
    m_pathStep = step;
    update();
}

void CubeButton::setKeyboardFocus(bool focus)
{
    if (m_keyboardFocus == focus)
        return;
    m_keyboardFocus = focus;
    if (focus && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void CubeButton::setPicked(bool picked)
{
    if (m_picked == picked)
        return;
    m_picked = picked;
    describeForScreenReaders();
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void CubeButton::describeForScreenReaders()
{
    // "QU, row 1, column 1"; the description says whether it is in the word.
    setAccessibleName(QStringLiteral("%1, row %2, column %3").arg(m_text).arg(m_row).arg(m_column));
    setAccessibleDescription(m_picked ? QStringLiteral("Picked") : QStringLiteral("Not picked"));
}

QSize CubeButton::sizeHint() const { return {92, 92}; }
QSize CubeButton::minimumSizeHint() const { return {64, 64}; }

void CubeButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit pressed(m_index, event->button());
}

// A quick second press is still a press: without this, double-clicking a cube
// would lose the second press.
void CubeButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void CubeButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void CubeButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

void CubeButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const look::Palette& colours = look::applicationPalette();
    const qreal side = std::min(width(), height()) - 6.0;
    const qreal lift = side * 0.045;
    // A picked cube is pressed into the tray: its shadow gone and its face
    // down by the shadow's depth, with a wide edge, so it differs from the
    // others in shape as well as in colour.
    const qreal sunk = m_picked ? lift : 0.0;
    const QRectF face((width() - side) / 2.0, (height() - side) / 2.0 - 1.0 + sunk, side, side);
    const qreal radius = side * 0.16;

    // Shadow under the die.
    if (!m_picked) {
        QPainterPath shadow;
        shadow.addRoundedRect(face.translated(0, lift), radius, radius);
        p.fillPath(shadow, colours.cubeShadow);
    }

    const look::Ink& paint = m_picked ? colours.cubePicked
                           : m_pathStep > 0 ? colours.cubePath
                           : !isEnabled() ? colours.cubeIdle
                           : m_hover ? colours.cubeHover
                                     : colours.cube;
    const QColor top = paint.fill;
    const QColor bottom = paint.fillEnd;
    const QColor edge = paint.edge;
    const QColor letter = paint.text;
    QLinearGradient gradient(face.topLeft(), face.bottomRight());
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(1.0, bottom);
    QPainterPath body;
    body.addRoundedRect(face, radius, radius);
    p.fillPath(body, gradient);
    p.setPen(QPen(edge, m_picked ? std::max(3.0, side * 0.06) : std::max(1.5, side * 0.025)));
    p.drawPath(body);

    // A soft highlight along the top edge gives the face some depth.
    QPainterPath gloss;
    const QRectF glossRect = face.adjusted(side * 0.08, side * 0.06, -side * 0.08, -side * 0.55);
    gloss.addRoundedRect(glossRect, radius * 0.7, radius * 0.7);
    // (Little of it under a light letter: it would pale the letter's ground.)
    QColor shine = colours.cubeGloss;
    if (letter.lightnessF() > top.lightnessF())
        shine.setAlpha(shine.alpha() / 4);
    p.fillPath(gloss, shine);

    QFont font = this->font();
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setBold(true);
    font.setPixelSize(int(side * (m_text.size() > 1 ? 0.40 : 0.56)));
    p.setFont(font);
    p.setPen(letter);
    p.drawText(face, Qt::AlignCenter, m_text);

    if (m_pathStep > 0) {
        QFont small = font;
        small.setPixelSize(std::max(8, int(side * 0.17)));
        p.setFont(small);
        const QRectF corner = face.adjusted(side * 0.07, side * 0.04, -side * 0.07, -side * 0.04);
        p.drawText(corner, Qt::AlignLeft | Qt::AlignTop, QString::number(m_pathStep));
        p.setFont(font);
    }

    // M and W look alike upside down on a real die; mark the letter's foot.
    if (m_text == QLatin1String("M") || m_text == QLatin1String("W")) {
        const qreal y = face.center().y() + side * 0.27;
        p.setPen(QPen(letter, std::max(1.5, side * 0.03), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(face.center().x() - side * 0.16, y), QPointF(face.center().x() + side * 0.16, y));
    }

    // The keyboard cursor: the focus ring of every theme around the die.
    if (m_keyboardFocus) {
        const qreal ring = std::max(3.0, side * 0.04);
        p.setPen(QPen(colours.focus, ring));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(face.adjusted(-ring / 2 + 1, -ring / 2 + 1, ring / 2 - 1, ring / 2 - 1), radius, radius);
    }
}

}  // namespace zandle::app
