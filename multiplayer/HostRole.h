#pragma once

// The host's side of a round: the start in three acknowledged steps (START
// with the round's players, TIME=, DICE=) under one time-out, then PLAY when
// every player has the board; a restart of a running round; ending it for
// everybody (calling it off when play has not begun); counting the players'
// ends with a limit, then SCORE; and the state answer to every player who
// joins. A start that times out is called off on every copy: ABORT goes out
// before anybody plays, and the host plays no round alone.

#include "multiplayer/RoundRole.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimer>

namespace zandle::multiplayer {

class HostRole : public RoundRole {
public:
    explicit HostRole(RoundContext& round);

    void enter() override;
    void startPressed() override;
    void endPressed() override;
    void ownRoundOver() override;
    void playerLeft(PlayerId id) override;
    void playerAway(PlayerId id) override;
    void playerBack(PlayerId id) override;
    void spectatorLeft(PlayerId id) override;
    void beginPlayDue() override;
    void stop() override;

    using RoundRole::on;
    void on(PlayerId from, const protocol::StateRequest& m) override;
    void on(PlayerId from, const protocol::Ready& m) override;
    void on(PlayerId from, const protocol::Done& m) override;
    void on(PlayerId from, const protocol::Languages& m) override;

private:
    // The round in play as a spectator sees it, to `to` or to every spectator.
    void sendView(PlayerId to);
    void sendViews();
    // The players of the next round: everybody in the session, but when the
    // rules are not the standard ones, only the copies that said they play them.
    QList<RoundPlayer> roundPlayers() const;
    // Whether the copy `id` can play the session's rules: the standard ones
    // every copy can; others only a copy that said RULES, and a language
    // other than English only a copy that named it in LANGUAGES.
    bool canPlayRules(PlayerId id) const;
    // The rules go to every copy that plays them, before every START.
    void announceRules();
    // A copy that cannot play the session's rules, and why: told once (by a
    // private line when it is of an older version that cannot read why in
    // the rules), named in no START; the host sees a box.
    void refuse(PlayerId id, bool olderCopy);
    void startRound();
    void restartRound();
    // The current step is acknowledged by every player of the round: the next one.
    void stepIfAcknowledged();
    void timedOut();
    void callOff(AbortReason reason);
    void scoreIfAllDone();
    void callScores();

    // The round's timers (tests find them by name).
    QTimer* m_timeOut;
    QTimer* m_scoreLimit;
    QTimer* m_settle;
    round::Letters m_letters;
    int m_seconds = 0;
    bool m_scoring = false;
    QSet<PlayerId> m_speaksRules;  // copies whose state request said RULES
    QHash<PlayerId, QStringList> m_languages;  // copies that said LANGUAGES, with the codes they named
    QSet<PlayerId> m_refused;      // copies told they cannot play these rules
    // Players whose seats are kept while they come back.
    QSet<PlayerId> m_away;
    // The score limit has passed while a player of the round was away: SCORE
    // waits until it is back and done, or its seat is released.
    bool m_scoreDue = false;
    // Spectators that asked for the state: each gets the view of every round
    // once play begins.
    QSet<PlayerId> m_watchers;
};

}  // namespace zandle::multiplayer
