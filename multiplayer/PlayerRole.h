#pragma once

// The side of every player that does not host: asking for the game state
// after joining, following the host's start (acknowledging START, the round
// length and the board), beginning play after the pause (and, with a host of
// this version, once the host has said PLAY, so a start that is called off is
// never played), obeying the host's restart, end and abort, stepping out of a
// start the host left it out of (and dropping the column of another player
// left out), and noticing in every phase that the host has left.

#include "multiplayer/RoundRole.h"

namespace zandle::multiplayer {

class PlayerRole : public RoundRole {
public:
    explicit PlayerRole(RoundContext& round) : RoundRole(round) {}

    void enter() override;
    void endPressed() override;
    void ownRoundOver() override;
    void playerLeft(PlayerId id) override;
    void sessionLost() override;
    void beginPlayDue() override;

    using RoundRole::on;
    void on(PlayerId from, const protocol::StateAnswer& m) override;
    void on(PlayerId from, const protocol::Start& m) override;
    void on(PlayerId from, const protocol::RoundLength& m) override;
    void on(PlayerId from, const protocol::Board& m) override;
    void on(PlayerId from, const protocol::Play& m) override;
    void on(PlayerId from, const protocol::EndGame& m) override;
    void on(PlayerId from, const protocol::Score& m) override;
    void on(PlayerId from, const protocol::Restart& m) override;
    void on(PlayerId from, const protocol::Abort& m) override;
    void on(PlayerId from, const protocol::Rules& m) override;
    void on(PlayerId from, const protocol::LeftOut& m) override;

private:
    void hostHasLeft();
    void sendReady();
    void enterNewRound();

    bool m_awaitingAnswer = false;
    int m_seconds = 0;
    bool m_holdsPlay = false;   // play waits for the host's PLAY
    bool m_playSaid = false;    // the host's PLAY has come
    bool m_pauseOver = false;   // the pause before play is over
    bool m_scoresCalled = false;
};

}  // namespace zandle::multiplayer
