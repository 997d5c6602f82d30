#include "round/GameRules.h"

#include "round/Language.h"
#include "round/LargerCubes.h"  // generated from data/cubes/
#include "round/Language.h"

#include <algorithm>

namespace zandle::round {

QString BoardGeometry::name() const
{
    return QStringLiteral("%1\u00d7%2").arg(m_width).arg(m_height);
}

GameRules GameRules::standard()
{
    GameRules rules;
    for (const char* cube : kStandardCubes)
        rules.cubes.append(QString::fromLatin1(cube));
    return rules;
}

GameRules GameRules::forBoard(int side)
{
    if (side == 4)
        return standard();
    GameRules rules;
    rules.geometry = BoardGeometry::square(side);
    rules.minWordLength = 4;
    if (side == 5) {
        for (const char* cube : kCubes5x5)
            rules.cubes.append(QString::fromLatin1(cube));
    } else if (side == 6) {
        for (const char* cube : kCubes6x6)
            rules.cubes.append(QString::fromLatin1(cube));
    }
    return rules;
}

GameRules GameRules::chosen(int side, int minWordLength, RoundMode mode)
{
    GameRules rules = forBoard(side);
    rules.minWordLength = std::clamp(minWordLength, kMinChoosableWordLength, kMaxChoosableWordLength);
    rules.mode = mode;
    return rules;
}

QString GameRules::key() const
{
    // English keys are what they always were (the tables on disk are named
    // by them); another language adds its code: "4x4-3-timed-de".
    QString key = QStringLiteral("%1x%2-%3-%4")
                      .arg(geometry.width())
                      .arg(geometry.height())
                      .arg(minWordLength)
                      .arg(mode == RoundMode::Timed ? QStringLiteral("timed") : QStringLiteral("all"));
    if (!language.isEmpty())
        key += u'-' + language;
    return key;
}

std::optional<GameRules> GameRules::fromKey(QStringView key)
{
    for (const Language& language : languages())
        for (int side : kChoosableSides)
            for (int letters = kMinChoosableWordLength; letters <= kMaxChoosableWordLength; ++letters)
                for (RoundMode mode : {RoundMode::Timed, RoundMode::FindThemAll}) {
                    GameRules rules = chosen(side, letters, mode);
                    rules.language = language.code;
                    if (rules.key() == key)
                        return rules;
                }
    return std::nullopt;
}

QString GameRules::description() const
{
    QString text = QStringLiteral("%1, %2 letters, %3")
                       .arg(geometry.name())
                       .arg(minWordLength)
                       .arg(mode == RoundMode::Timed ? QStringLiteral("Timed") : QStringLiteral("Find Them All"));
    if (!language.isEmpty()) {
        const Language* named = languageByCode(language);
        text += QStringLiteral(", ") + (named ? named->nativeName : language);
    }
    return text;
}

int GameRules::seconds(GameLengthChoice choice) const
{
    switch (choice) {
    case GameLengthChoice::Quickie: return roundLengths[0];
    case GameLengthChoice::Normal: return roundLengths[1];
    case GameLengthChoice::Extended: return roundLengths[2];
    }
    return roundLengths[1];
}

bool GameRules::isRoundLength(int seconds) const
{
    return std::find(roundLengths.begin(), roundLengths.end(), seconds) != roundLengths.end();
}

bool GameRules::canDeal() const
{
    const Language* const lang = languageByCode(language);
    if (!lang || cubes.size() != geometry.cellCount())
        return false;
    return std::all_of(cubes.begin(), cubes.end(), [lang](const QString& cube) {
        return cube.size() == kCubeFaces
               && std::all_of(cube.begin(), cube.end(), [lang](QChar c) { return lang->isFace(c); });
    });
}

}  // namespace zandle::round
