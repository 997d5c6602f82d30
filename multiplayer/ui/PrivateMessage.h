#pragma once

#include "multiplayer/Conversation.h"
#include "multiplayer/ui/ChatTextBox.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace zandle::platform {
class SoundBoard;
}

namespace zandle::multiplayer {

// The private conversation with the conversation's partner: one window for
// every private conversation, at the top left of the screen and above other
// windows. Closing it forgets the partner and discards the window and its
// conversation; the next private line opens a fresh one.
class PrivateMessageWindow : public QWidget {
    Q_OBJECT
public:
    PrivateMessageWindow(Conversation& conversation, platform::SoundBoard& sound);
    ~PrivateMessageWindow() override;

    // The conversation as written (see ConversationLog::text).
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

    Conversation& m_conversation;
    platform::SoundBoard& m_sound;
    bool m_placed = false;
};

}  // namespace zandle::multiplayer
