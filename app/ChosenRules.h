#pragma once

// The rules the player chose in the Game menu, as the settings keep them.

#include "round/GameRules.h"
#include "settings/Settings.h"

namespace zandle::app {

// The chosen rules; the standard ones when this copy cannot deal the chosen
// board (its cube set is missing).
inline round::GameRules chosenRules(const settings::Settings& settings)
{
    const round::GameRules rules = round::GameRules::chosen(
        settings.boardSide, settings.minWordLength,
        settings.findThemAll ? round::RoundMode::FindThemAll : round::RoundMode::Timed);
    return rules.canDeal() ? rules : round::GameRules::standard();
}

// The rules a session plays: the host's board and shortest word, always
// against the clock (every copy ends the round together).
inline round::GameRules sessionRules(round::GameRules rules)
{
    rules.mode = round::RoundMode::Timed;
    return rules;
}

}  // namespace zandle::app
