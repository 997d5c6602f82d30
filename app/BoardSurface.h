#pragma once

#include <QWidget>

namespace zandle::app {

// The surface behind every control of the main window. It receives the
// presses that no enabled control takes, including presses on picked
// (disabled) cubes, in its own coordinates.
class BoardSurface : public QWidget {
    Q_OBJECT
public:
    explicit BoardSurface(QWidget* parent = nullptr);

    // The area the cube tray is drawn around, in this widget's coordinates.
    void setTrayRect(const QRect& rect);

signals:
    void pressed(QPoint position, Qt::MouseButton button);
    void doubleClicked(QPoint position, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QRect m_tray;
};

}  // namespace zandle::app
