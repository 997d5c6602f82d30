/*
 * Builds GameRules values and names them: forBoard() fills cubes from the compiled-in tables,
 * chosen() adds the menu's word length and mode on top, and key() names the result so fromKey()
 * can find it again by rebuilding every menu combination and comparing keys. canDeal() checks the
 * cubes against the language table.
 */
#include "round/GameRules.h"

#include "round/CubeSets.h"  // generated from data/cubes/
#include "round/Language.h"

#include <algorithm>

namespace zandle::round {

QString BoardGeometry::name() const
{
    // Uses the multiplication sign, "5×5"; key() writes a plain x instead.
    return QStringLiteral("%1\u00d7%2").arg(m_width).arg(m_height);
}

GameRules GameRules::standard()
{
    GameRules rules;
    for (const char* cube : kStandardCubes)
        rules.cubes.append(QString::fromLatin1(cube));
    return rules;
}

GameRules GameRules::forBoard(int side, QStringView language)
{
    // English 4×4 returns standard() itself, so isStandard() holds for it.
    if (side == 4 && language.isEmpty())
        return standard();
    GameRules rules;
    rules.geometry = BoardGeometry::square(side);
    // For sides 4 to 6 this matches defaultMinWordLength().
    rules.minWordLength = side == 4 ? 3 : 4;
    rules.language = language.toString();
    // The first shipped set matching both side and language is taken; with none, cubes stay empty
    // and canDeal() is false.
    for (const ShippedCubeSet& set : kShippedCubeSets) {
        if (set.side != side || QLatin1String(set.language.data(), qsizetype(set.language.size())) != language)
            continue;
        for (const char* cube : set.cubes)
            rules.cubes.append(QString::fromUtf8(cube));
        break;
    }
    return rules;
}

GameRules GameRules::chosen(int side, int minWordLength, RoundMode mode, QStringView language)
{
    GameRules rules = forBoard(side, language);
    // Out-of-range lengths are clamped, so 7 becomes 5.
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
                      .arg(QLatin1String(modeRow(mode).key));
    if (!language.isEmpty())
        key += u'-' + language;
    return key;
}

std::optional<GameRules> GameRules::fromKey(QStringView key)
{
    // Builds the rules of every language, choosable side, length and mode, and returns the first
    // whose key equals the given one.
    for (const Language& language : languages())
        for (int side : kChoosableSides)
            for (int letters = kMinChoosableWordLength; letters <= kMaxChoosableWordLength; ++letters)
                for (const RoundModeRow& mode : kRoundModes) {
                    const GameRules rules = chosen(side, letters, mode.mode, language.code);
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
                       .arg(QLatin1String(modeRow(mode).name));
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
    // A value outside the three choices gets Normal's length.
    return roundLengths[1];
}

bool GameRules::isRoundLength(int seconds) const
{
    return std::find(roundLengths.begin(), roundLengths.end(), seconds) != roundLengths.end();
}

bool GameRules::canDeal() const
{
    const Language* const lang = languageByCode(language);
    // An unknown language, or a cube count other than cellCount() (16 on 4×4), fails before any
    // face is looked at.
    if (!lang || cubes.size() != geometry.cellCount())
        return false;
    // Each cube needs exactly kCubeFaces faces, each a letter or two-letter face of the language.
    return std::all_of(cubes.begin(), cubes.end(), [lang](const QString& cube) {
        return cube.size() == kCubeFaces
               && std::all_of(cube.begin(), cube.end(), [lang](QChar c) { return lang->isFace(c); });
    });
}

}  // namespace zandle::round
