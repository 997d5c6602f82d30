#pragma once

// The host's side of a round: the start in three acknowledged steps (START
// with the round's players, TIME=, DICE=) under one time-out, then PLAY when
// every player has the board; a restart of a running round; ending it for
// everybody (calling it off when play has not begun); counting the players'
// ends with a limit, then SCORE; and the state answer to every player who
// joins. A player who does not answer a step of the start in time, or whose
// connection is lost meanwhile, is left out of that round (it is told why and
// plays the next one); the others start without it. Only when every other
// player is left out is the start called off: ABORT goes out before anybody
// plays, and the host plays no round alone.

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
    void removing(PlayerId id) override;
    void beginPlayDue() override;
    void stop() override;

    using RoundRole::on;
    void on(PlayerId from, const protocol::StateRequest& m) override;
    void on(PlayerId from, const protocol::Ready& m) override;
    void on(PlayerId from, const protocol::Done& m) override;
    void on(PlayerId from, const protocol::Languages& m) override;
    void on(PlayerId from, const protocol::Features& m) override;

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
    // the rules), named in no START; the host reads why in the round's log.
    void refuse(PlayerId id, bool olderCopy);
    // The copy `id` said FEATURES= naming `feature`.
    bool reads(PlayerId id, QStringView feature) const;
    // Start/ Restart with no round under way: a start with every player.
    void beginStart();
    void startRound();
    // A player of the round being started is left out of it: its column goes
    // on every copy that reads LEFTOUT=, it is told why, the host's log says so.
    // False when nobody but the host is left of a round that had others (the
    // start has been called off).
    bool leaveOut(PlayerId id, LeftOutReason reason);
    // After START, the players of the session it does not name because they
    // were away, or did not answer the restart before it, are told why.
    void tellLeftOutOfStart(const QList<PlayerId>& named);
    // `id` answered a step of a start: its run of unanswered starts is over.
    void answered(PlayerId id);
    // The current step's answer limit starts again.
    void startStepClock();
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
    QHash<PlayerId, QStringList> m_features;   // copies that said FEATURES, with the names they gave
    // The start under way: who is left out of it and why (those left out of
    // a restart are named in no START that follows it), and whether it began
    // with other players than the host.
    QHash<PlayerId, LeftOutReason> m_leftOut;
    bool m_startHadOthers = false;
    // Starts each copy has not answered in a row, and the copies marked for it.
    QHash<PlayerId, int> m_unanswered;
    QSet<PlayerId> m_marked;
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
