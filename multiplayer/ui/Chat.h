#pragma once

#include "lobby/Connection.h"
#include "multiplayer/Conversation.h"
#include "multiplayer/Roster.h"
#include "multiplayer/ui/ChatTextBox.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QListWidget;
class QPushButton;

namespace zandle::platform {
class SoundBoard;
}

namespace zandle::multiplayer {

// The chat window: the shared conversation, the line to type, the players of
// the session and seven ready-made phrases. It shows the session's
// conversation and roster as they change, and turns what is typed and
// clicked into their operations.
class Chat : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPhraseCount = 7;

    // `host`: the phrases the host sends differ from the players'.
    Chat(Conversation& conversation, const Roster& roster, bool host, lobby::ConnectionState& lobbyConnection,
         platform::SoundBoard& sound, QWidget* parent = nullptr);
    ~Chat() override;

    // A session has been hosted or joined: the router's status line follows it.
    void sessionEntered();
    // A spectator reads the conversation and says nothing: no line, phrase
    // or private message goes out from its window.
    void setWatching(bool watching);

    // The phrase button `index` (0..6) sends this text; 0 and 3 differ on the host.
    static QString phraseText(int index, bool host);

    // The conversation as written (see ConversationLog::text).
    const QString& conversationText() const;
    // The players of the session, as the list shows them.
    const QListWidget& playerList() const { return *m_playerList; }

    // Host: the player list's menu (right click, the menu key, or Delete on
    // a row): "Remove <name> from the Session" for the player of the current
    // row, never the host's own. Choosing it is the confirmation.
    QAction* removeAction() const { return m_removeAction; }
    // Opens that menu for the current row (as Delete does); null when there
    // is nothing to remove there.
    QMenu* openPlayerMenu();

signals:
    // Host: remove this player from the session.
    void removePlayerRequested(zandle::platform::session::PlayerId player);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sendTypedLine();
    void phraseClicked(int index);
    void playerDoubleClicked(int row);
    void showRoster();
    // The remove action names the current row's player, or is disabled.
    void followCurrentRow();
    // The host's menu over the list at `at` (viewport coordinates).
    QMenu* showPlayerMenu(const QPoint& at);
    // Shows the status of the session's router ports, following its changes.
    void followRouterStatus();

    // Controls; tests reach them by their object names.
    ChatTextBox* m_conversationBox = nullptr;
    QLineEdit* m_lineEdit = nullptr;
    QPushButton* m_sendButton = nullptr;
    QListWidget* m_playerList = nullptr;
    QAction* m_removeAction = nullptr;      // the host's only
    platform::session::PlayerId m_removeTarget = 0;
    QPointer<QMenu> m_playerMenu;
    std::array<QPushButton*, kPhraseCount> m_phraseButtons{};
    // One line at the bottom: the router's port forwarding for a game hosted
    // over the Internet; hidden otherwise.
    QLabel* m_routerStatusLabel = nullptr;
    // Beside it when the ports have to be forwarded by hand: opens the manual there.
    QLabel* m_routerHelpLabel = nullptr;

    Conversation& m_conversation;
    const Roster& m_roster;
    bool m_host = false;
    lobby::ConnectionState& m_lobbyConnection;
    platform::SoundBoard& m_sound;
    bool m_placed = false;
    bool m_watching = false;
    QPointer<lobby::RouterPorts> m_router;
};

}  // namespace zandle::multiplayer
