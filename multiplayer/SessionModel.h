#pragma once

// Everything of one session that is not a window: the link that carries the
// round protocol, the roster, the conversations and the round controller,
// wired together. Made when a session has been hosted or joined, dropped
// when it is left; the session's windows render it.

#include "multiplayer/Conversation.h"
#include "multiplayer/Roster.h"
#include "multiplayer/RoundController.h"
#include "multiplayer/SessionLink.h"

#include <QObject>
#include <QSet>

namespace zandle::multiplayer {

class SessionModel : public QObject {
    Q_OBJECT
public:
    // `service` holds the open session with this copy's player `self`, named
    // `name` there; `host` when this copy hosts it. A copy that joined to
    // watch (the service says so) is a spectator.
    SessionModel(platform::session::SessionService& service, PlayerId self, const QString& name, bool host,
                 RoundModels models, QObject* parent = nullptr);
    ~SessionModel() override;

    SessionLink& link() { return m_link; }
    Roster& roster() { return m_roster; }
    Conversation& conversation() { return m_conversation; }
    RoundController& round() { return m_round; }
    const RoundController& round() const { return m_round; }
    QString localName() const { return m_round.localName(); }

    // The session is entered: the roster filled, the round told.
    void enter();
    // The copy leaves the session: nothing more is heard or sent; the caller
    // closes the session.
    void leave();

    // Host: removes player `id` (never the host's own) from the session: the
    // copies that read it are told first, the removed one too ("The host
    // removed you from the session"); it may not take its seat back. Its
    // words of a running round stay on the card. False when there is no
    // such player or this copy does not host.
    bool removePlayer(PlayerId id);

    // Acts on one message of the protocol from `from`, by its type.
    void dispatch(PlayerId from, const protocol::Message& message);

signals:
    // A message could not be read (it was counted and logged).
    void malformedReceived(zandle::multiplayer::PlayerId from, const zandle::multiplayer::protocol::Malformed& what);

private:
    void refreshRoster();
    // The host says it removes player `id` (this copy's own, or another).
    void removedByHost(PlayerId from, PlayerId id);
    // The session is lost: one line says why, none for each player it took.
    void lost();

    SessionLink m_link;
    Roster m_roster;
    Conversation m_conversation;
    RoundController m_round;
    // This copy is cut off from the host itself: who else is away now is
    // not news (it cannot tell whose link it was), nor their coming back.
    bool m_cutOff = false;
    QSet<PlayerId> m_quietAway;
    // Players the host said it removed (their leave says so).
    QSet<PlayerId> m_removed;
};

}  // namespace zandle::multiplayer
