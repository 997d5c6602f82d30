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
class PrivateMessageWindow : public QWidget {
    Q_OBJECT
public:
    explicit PrivateMessageWindow(MessageLayer& layer);
    ~PrivateMessageWindow() override;

    // Adds a line the partner wrote.
    void appendLine(const QString& line);
    // The conversation as written (see ChatTextBox::text).
    const QString& conversationText() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void sendTypedLine();

    // Controls; tests reach them by their object names.
    ChatTextBox* m_conversationBox = nullptr;
    QLineEdit* m_lineEdit = nullptr;
    QPushButton* m_sendButton = nullptr;

    MessageLayer& m_layer;
    bool m_placed = false;
};

}  // namespace zandle::multiplayer
