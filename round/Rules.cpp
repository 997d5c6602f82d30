/*
 * Turns a Timer menu choice into its seconds, clock text and stored name, and formats seconds left
 * and scores for display. clockTextFor goes through secondsFor and clockText, so a choice's clock
 * text always matches its seconds.
 */
#include "round/Rules.h"

namespace zandle::round {

int secondsFor(GameLengthChoice choice)
{
    switch (choice) {
    case GameLengthChoice::Quickie: return kQuickieSeconds;
    case GameLengthChoice::Normal: return kNormalSeconds;
    case GameLengthChoice::Extended: return kExtendedSeconds;
    }
    // Reached only by a value outside the three enumerators, which counts as Normal.
    return kNormalSeconds;
}

QString clockTextFor(GameLengthChoice choice)
{
    return clockText(secondsFor(choice));
}

QString gameLengthName(GameLengthChoice choice)
{
    switch (choice) {
    case GameLengthChoice::Quickie: return QStringLiteral("Quickie");
    case GameLengthChoice::Normal: return QStringLiteral("Normal");
    case GameLengthChoice::Extended: return QStringLiteral("Extended");
    }
    return QStringLiteral("Normal");
}

int clockSecondsPart(int secondsLeft)
{
    if (secondsLeft <= 0)
        return 0;
    return secondsLeft % 60;
}

QString clockText(int secondsLeft)
{
    if (secondsLeft <= 0)
        return QStringLiteral("0:00");
    // Minutes are unpadded and seconds are padded to two digits: 125 gives "2:05" and 60 gives
    // "1:00".
    return QStringLiteral("%1:%2").arg(secondsLeft / 60).arg(secondsLeft % 60, 2, 10, QLatin1Char('0'));
}

QString scoreLabel(int score)
{
    // Only a score above 1 takes the plural, so 0 reads "0 Pt".
    return QString::number(score) + (score > 1 ? QStringLiteral(" Pts") : QStringLiteral(" Pt"));
}

}  // namespace zandle::round
