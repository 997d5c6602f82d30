#pragma once

#include "lobby/Connection.h"
#include "multiplayer/ChatTextBox.h"
#include "multiplayer/MultiPlayerState.h"
#include "round/RoundState.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zandle::platform {
class SoundBoard;
}

namespace zandle::multiplayer {

class MessageLayer;

// The chat window: the shared conversation, the line to type, the players of
// the session and seven ready-made phrases.
class Chat : public QWidget {
    Q_OBJECT
public:
    // An own line empties the conversation first once it holds more than this.
    static constexpr qsizetype kConversationLimit = 1000000;
    static constexpr int kPhraseCount = 7;

    Chat(lobby::ConnectionState& directPlay, round::SessionFlags& flags, MultiPlayerState& state,
         platform::SoundBoard& sound, QWidget* parent = nullptr);
    ~Chat() override;

    // A session has been hosted or joined: the router's status line follows it.
    void sessionEntered();

    // Writes an own line into the conversation (emptying it first when it has
    // grown past kConversationLimit) and sends the text to everybody.
    void sendChatLine(const QString& text);

    // The phrase button `index` (0..6) sends this text; 0 and 3 differ on the host.
    static QString phraseText(int index, bool host);

    // Adds a line someone else wrote to the conversation.
    void appendLine(const QString& line);
    // The conversation as written (see ChatTextBox::text).
    const QString& conversationText() const;
    // The players of the session; the roster fills it.
    QListWidget& playerList() { return *m_playerList; }
    const QListWidget& playerList() const { return *m_playerList; }

    // Set by the message layer that works through this window.
    void attachMessageLayer(MessageLayer* layer) { m_layer = layer; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sendTypedLine();
    void phraseClicked(int index);
    void playerDoubleClicked(int row);
    // Shows the status of the session's router ports, following its changes.
    void followRouterStatus();

    // Controls; tests reach them by their object names.
    ChatTextBox* m_conversationBox = nullptr;
    QLineEdit* m_lineEdit = nullptr;
    QPushButton* m_sendButton = nullptr;
    QListWidget* m_playerList = nullptr;
    std::array<QPushButton*, kPhraseCount> m_phraseButtons{};
    // One line at the bottom: the router's port forwarding for a game hosted
    // over the Internet; hidden otherwise.
    QLabel* m_routerStatusLabel = nullptr;
    // Beside it when the ports have to be forwarded by hand: opens the manual there.
    QLabel* m_routerHelpLabel = nullptr;

    lobby::ConnectionState& m_directPlay;
    round::SessionFlags& m_flags;
    MultiPlayerState& m_state;
    platform::SoundBoard& m_sound;
    MessageLayer* m_layer = nullptr;
    bool m_placed = false;
    QPointer<lobby::RouterPorts> m_router;
};

}  // namespace zandle::multiplayer
