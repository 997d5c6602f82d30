#pragma once

#include "multiplayer/ChatTextBox.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace zandle::multiplayer {

class MessageLayer;

// The private conversation with privatePartnerId: one window for every
// private conversation, at the top left of the screen and above other
// windows. Closing it forgets the partner and discards the window and its
// conversation; the next private line opens a fresh one.
class frmPrivateMessage : public QWidget {
    Q_OBJECT
public:
    explicit frmPrivateMessage(MessageLayer& layer);
    ~frmPrivateMessage() override;

    ChatTextBox* txtPriMsg = nullptr;
    QLineEdit* txtPriSend = nullptr;
    QPushButton* cmdPriSend = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void cmdPriSendClicked();

    MessageLayer& m_layer;
    bool m_placed = false;
};

}  // namespace zandle::multiplayer
