#pragma once

// The side of a copy that watches: it asks the host for the game state, and
// the host sends it a view of each round once play begins (or at once when
// it comes in mid-round): the board, the length and the time the host has
// left, the players and the words filed so far. From then on it files every
// player's words as the host relays them, by the same rules as the players,
// and follows the host's end, scores, restart and abort, so it ends with the
// card the players have. It acknowledges nothing, sends no word and takes
// no part in any count the host waits for.

#include "multiplayer/RoundRole.h"

#include <QList>

namespace zandle::multiplayer {

class SpectatorRole : public RoundRole {
public:
    explicit SpectatorRole(RoundContext& round) : RoundRole(round) {}

    void enter() override;
    void ownRoundOver() override;
    void playerLeft(PlayerId id) override;
    void sessionLost() override;

    using RoundRole::on;
    void on(PlayerId from, const protocol::StateAnswer& m) override;
    void on(PlayerId from, const protocol::Start& m) override;
    void on(PlayerId from, const protocol::EndGame& m) override;
    void on(PlayerId from, const protocol::Score& m) override;
    void on(PlayerId from, const protocol::Restart& m) override;
    void on(PlayerId from, const protocol::Abort& m) override;
    void on(PlayerId from, const protocol::Rules& m) override;
    void on(PlayerId from, const protocol::Watch& m) override;
    using RoundRole::keepForView;
    bool keepForView(PlayerId from, const protocol::Word& m) override;
    bool keepForView(PlayerId from, const protocol::Done& m) override;

private:
    // No view of a round yet: what comes is kept for it.
    bool awaitingView() const;
    void waitForNextRound();
    void hostHasLeft();

    bool m_scoresCalled = false;
    // Words and ends relayed before the view came (the view may hold them too:
    // a player's word is filed once).
    QList<protocol::FiledWord> m_earlyWords;
    QList<PlayerId> m_earlyDone;
};

}  // namespace zandle::multiplayer
