/*
 * Converts between kept rounds, board keys and challenge codes. challengeOf copies a record's
 * rules and board; challengeOfBoardKey rebuilds the rules from the key's rule-set part and the
 * board from its letters. Both results feed groupedCode, which encodes a challenge and groups the
 * code for reading.
 */
#include "scores/RoundChallenge.h"

namespace zandle::scores {

round::Challenge challengeOf(const RoundRecord& record)
{
    round::Challenge challenge;
    challenge.rules = record.rules;
    // Untimed rules carry 0 seconds, as ruleSetKey writes them.
    challenge.seconds = record.rules.isTimed() ? record.lengthSeconds : 0;
    challenge.board = record.board;
    return challenge;
}

std::optional<round::Challenge> challengeOfBoardKey(const QString& boardKey)
{
    // Letters follow the last ';'; everything before it is a rule-set key.
    const qsizetype split = boardKey.lastIndexOf(QLatin1Char(';'));
    if (split < 0)
        return std::nullopt;
    const std::optional<RuleSet> set = parseRuleSetKey(boardKey.left(split));
    if (!set)
        return std::nullopt;
    const std::optional<round::Letters> board = boardFromText(set->geometry, set->language, boardKey.mid(split + 1));
    if (!board)
        return std::nullopt;
    round::Challenge challenge;
    // Rules start from the defaults for the board's width and take geometry, standard cubes,
    // minimum length, mode and language from the key; every other rule stays at its default.
    challenge.rules = round::GameRules::forBoard(set->geometry.width());
    challenge.rules.geometry = set->geometry;
    challenge.rules.cubes = round::standardCubeSet(set->geometry);
    challenge.rules.minWordLength = set->minWordLength;
    challenge.rules.mode = set->mode;
    challenge.rules.language = set->language;
    // Only modes whose clock runs keep the key's seconds.
    challenge.seconds = round::modeRow(set->mode).clockRuns ? set->lengthSeconds : 0;
    challenge.board = *board;
    return challenge;
}

namespace {

QString groupedCode(const round::Challenge& challenge)
{
    const round::ChallengeEncoded encoded = round::encodeChallenge(challenge);
    // A failed encoding gives an empty string, never a partial code.
    return encoded.ok() ? round::groupChallengeCode(encoded.code) : QString();
}

}  // namespace

QString challengeCodeOf(const RoundRecord& record)
{
    return groupedCode(challengeOf(record));
}

QString challengeCodeOfBoardKey(const QString& boardKey)
{
    const std::optional<round::Challenge> challenge = challengeOfBoardKey(boardKey);
    return challenge ? groupedCode(*challenge) : QString();
}

QString boardKeyOf(const round::Challenge& challenge)
{
    return boardKey(challenge.rules, challenge.seconds, challenge.board);
}

}  // namespace zandle::scores
