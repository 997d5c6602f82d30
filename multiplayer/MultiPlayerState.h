#pragma once

#include "multiplayer/RoundLedger.h"

#include <QString>
#include <QtGlobal>

namespace zandle::multiplayer {

// The multi-player bookkeeping of one running copy: who this player is in the
// session, who hosts it, whom private lines go to, and the counters and flags
// of the round handshake. A plain struct owned by the copy (several copies may
// live in one process); the message layer, the roster and the round control
// all work on the same instance.
struct MultiPlayerState {
    // This player takes part in rounds. False for a player that joined while a
    // game was running, until that game ends or a new one starts; true on the
    // host from the moment it creates the session.
    bool inGame = false;
    // This copy's player name (the same text as playerName).
    QString localPlayerName;
    // The host's player name: our own name on the host, taken from the host's
    // state answer on everybody else. The roster looks for it to notice that
    // the host has gone.
    QString hostName;
    // The host's player id: ours on the host, the session's first player on
    // everybody else. Host-only texts count only from this player, and the
    // host has left when it is missing from the roster. 0 = not known yet.
    int hostId = 0;
    // The host's departure has already been handled.
    bool hostLeft = false;
    // Player: the state request has gone out and its answer has not come yet;
    // an answer nobody asked for is ignored.
    bool awaitingStateAnswer = false;
    // The player that private (kind 68) messages go to; 0 = nobody.
    int privatePartnerId = 0;

    // Players in the current round, the host included (the roster's row count
    // when the round started).
    int playerCount = 0;
    // Round length in seconds: from the Timer menu on the host, from TIME= on
    // the others (0 while unknown).
    int announcedLength = 0;
    // Host: READY acknowledgements counted since the current handshake step began.
    int readyCount = 0;
    // Host: DONE notices counted since the round started.
    int doneCount = 0;
    // Player: SCORE has arrived, the score card may be built.
    bool scoresReady = false;
    // Host: its own round has ended.
    bool hostRoundOver = false;
    // Player: this round's START, TIME= and DICE= have been handled.
    bool startReceived = false;
    bool timeReceived = false;
    bool diceReceived = false;
    // Host: the handshake time-out expired during the current handshake.
    bool startTimedOut = false;

    // The players of the current round (the score card's columns), who has
    // acknowledged and finished, and the words filed for each.
    RoundLedger ledger;
};

}  // namespace zandle::multiplayer
