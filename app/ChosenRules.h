#pragma once

// The rules the player chose in the Game menu, as the settings keep them.

#include "round/GameRules.h"
#include "settings/Settings.h"

namespace zandle::app {

// The chosen board, shortest word and mode in a language ("" is English).
inline round::GameRules chosenRules(int side, int minWordLength, round::RoundMode mode, const QString& language)
{
    return round::GameRules::chosen(side, minWordLength, mode, language);
}

// The chosen rules; when this copy cannot deal the chosen board (its cube
// set is missing), the 4×4 board of the same language, or else the standard
// rules.
inline round::GameRules chosenRules(const settings::Settings& settings)
{
    const round::RoundMode mode = settings.mode;
    const round::GameRules rules = chosenRules(settings.boardSide, settings.minWordLength, mode, settings.language);
    if (rules.canDeal())
        return rules;
    const round::GameRules small =
        chosenRules(4, round::GameRules::defaultMinWordLength(4), mode, settings.language);
    return small.canDeal() ? small : round::GameRules::standard();
}

// The rules a session plays: the host's board, shortest word and language,
// always against the clock (every copy ends the round together).
inline round::GameRules sessionRules(round::GameRules rules)
{
    rules.mode = round::RoundMode::Timed;
    return rules;
}

}  // namespace zandle::app
