#pragma once

#include <QWidget>

namespace zandle::app {

// One letter cube of the board, drawn as a die. It acts on the press itself
// (any mouse button), not on the release. A disabled cube ignores presses, so
// they reach the board surface behind it.
class CubeButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    // Cell `index` of the board, at `row` and `column` (1-based) as the
    // board's geometry places it.
    CubeButton(int index, int row, int column, QWidget* parent = nullptr);

    int index() const { return m_index; }
    int row() const { return m_row; }
    int column() const { return m_column; }
    QString text() const { return m_text; }
    void setText(const QString& text);

    // Part of the word being built: drawn lit, so the path is easy to follow.
    bool picked() const { return m_picked; }
    void setPicked(bool picked);

    // Step of a highlighted path this cube stands on (1 = first), drawn as a
    // coloured face with the step number in its corner; 0 = not on the path.
    int pathStep() const { return m_pathStep; }
    void setPathStep(int step);

    // The cube the board's keyboard cursor is on (while the board has the
    // keyboard focus): drawn with the focus ring, and the focused object a
    // screen reader is told about.
    bool keyboardFocus() const { return m_keyboardFocus; }
    void setKeyboardFocus(bool focus);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }

signals:
    void pressed(int index, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void describeForScreenReaders();

    int m_index;
    int m_row = 1;
    int m_column = 1;
    QString m_text;
    bool m_picked = false;
    int m_pathStep = 0;
    bool m_hover = false;
    bool m_keyboardFocus = false;
};

}  // namespace zandle::app
