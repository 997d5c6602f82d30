#pragma once

#include <QLabel>

namespace zandle::platform {

// A label that reports a click (press and release over it with the left
// button). With the link look it is drawn underlined in the link colour and
// shows the pointing-hand pointer.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setLinkLook(bool on);
    bool hasLinkLook() const { return m_linkLook; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
    bool m_linkLook = false;
};

}  // namespace zandle::platform
