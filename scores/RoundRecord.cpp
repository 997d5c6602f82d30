/*
 * Builds the text keys under which the history groups rounds, and reads them back. ruleSetKey
 * writes size, minimum word length, mode letter, clock seconds and language as ';'-separated
 * fields, and boardKey appends the board's letters. parseRuleSetKey and boardFromText undo those
 * two parts. roundIdentity adds the start time and the players to tell rounds apart, and
 * RuleSet::description puts a rule set into words.
 */
#include "scores/RoundRecord.h"

#include "round/Language.h"

namespace zandle::scores {

namespace {

// A language tag goes into a key as letters, digits and '-' only, so it can
// never break the key's fields apart.
QString keyLanguage(const QString& language)
{
    // Kept characters stay in order and every other one is dropped: "en;x" becomes "enx".
    QString out;
    for (QChar c : language)
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            out.append(c);
    return out;
}

QString cellText(const QString& cell)
{
    // A two-letter face is one cell; it goes into the text as its one
    // character ("Q" for QU, "Ĳ" for IJ).
    return round::cellFace(cell.toUpper());
}

QString lettersText(const round::BoardGeometry& geometry, const round::Letters& board)
{
    QString text;
    text.reserve(geometry.cellCount());
    // Cells are counted from 1 here, while the board is indexed from 0.
    for (int cell = 1; cell <= geometry.cellCount(); ++cell) {
        const QString c = cellText(board[std::size_t(cell - 1)]);
        // An empty face becomes '?', so the cell still takes a place in the text.
        text.append(c.isEmpty() ? QStringLiteral("?") : c);
    }
    return text;
}

QString clockText(int seconds)
{
    // Example: 185 seconds gives "3:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

const RecordedPlayer* RoundRecord::self() const
{
    // The first player marked self; nullptr when no player is.
    for (const RecordedPlayer& p : players)
        if (p.self)
            return &p;
    return nullptr;
}

QString RoundRecord::boardText() const { return lettersText(rules.geometry, board); }

QString ruleSetKey(const round::GameRules& rules, int lengthSeconds)
{
    // Untimed rules write 0 seconds, so untimed rounds of any length share a key, e.g.
    // "4x4;3;T;0;en".
    const int seconds = rules.isTimed() ? lengthSeconds : 0;
    return QStringLiteral("%1x%2;%3;%4;%5;%6")
        .arg(rules.geometry.width())
        .arg(rules.geometry.height())
        .arg(rules.minWordLength)
        .arg(QLatin1String(round::modeRow(rules.mode).historyLetter))
        .arg(seconds)
        .arg(keyLanguage(rules.language));
}

QString boardKey(const round::GameRules& rules, int lengthSeconds, const round::Letters& board)
{
    return ruleSetKey(rules, lengthSeconds) + QLatin1Char(';') + lettersText(rules.geometry, board);
}

QString boardKey(const RoundRecord& record) { return boardKey(record.rules, record.lengthSeconds, record.board); }

QString ruleSetKey(const RoundRecord& record) { return ruleSetKey(record.rules, record.lengthSeconds); }

QString RuleSet::description() const
{
    QString text = geometry.name() + QStringLiteral(", %1 letters").arg(minWordLength);
    const round::RoundModeRow& row = round::modeRow(mode);
    text += QStringLiteral(", ") + (row.clockRuns ? clockText(lengthSeconds) : QLatin1String(row.name));
    // A language by its own name, as the Language menu shows it; a code this
    // copy does not know (from an imported history) as it was written.
    if (!language.isEmpty()) {
        const round::Language* named = round::languageByCode(language);
        text += QStringLiteral(", ") + (named ? named->nativeName : language);
    }
    return text;
}

std::optional<RuleSet> parseRuleSetKey(const QString& key)
{
    const QStringList fields = key.split(QLatin1Char(';'));
    // split keeps empty parts, so a key with no language, such as "4x4;3;T;180;", still has five
    // fields.
    if (fields.size() != 5)
        return std::nullopt;
    const QStringList size = fields[0].split(QLatin1Char('x'));
    if (size.size() != 2)
        return std::nullopt;
    bool okW = false, okH = false, okMin = false, okSeconds = false;
    const int width = size[0].toInt(&okW);
    const int height = size[1].toInt(&okH);
    const int minLength = fields[1].toInt(&okMin);
    const int seconds = fields[3].toInt(&okSeconds);
    // A field that is not a number fails toInt. Sides must be 2 to kMaxBoardSide, the minimum
    // length 1 to twice kMaxCells, and the seconds 0 to one day.
    if (!okW || !okH || !okMin || !okSeconds || width < 2 || height < 2 || width > round::kMaxBoardSide
        || height > round::kMaxBoardSide || minLength < 1 || minLength > round::kMaxCells * 2 || seconds < 0
        || seconds > 24 * 3600)
        return std::nullopt;
    RuleSet set;
    set.geometry = round::BoardGeometry(width, height);
    set.minWordLength = minLength;
    // The mode is looked up by its history letter; an unknown letter refuses the key.
    const std::optional<round::RoundMode> mode = round::modeNamed(&round::RoundModeRow::historyLetter, fields[2]);
    if (!mode)
        return std::nullopt;
    set.mode = *mode;
    set.lengthSeconds = seconds;
    set.language = fields[4];
    // A language holding characters that keyLanguage would drop is refused, so only a key
    // ruleSetKey could have written gets through.
    if (keyLanguage(set.language) != set.language)
        return std::nullopt;
    return set;
}

std::optional<round::Letters> boardFromText(const round::BoardGeometry& geometry, const QString& language,
                                            const QString& text)
{
    const round::Language* const lang = round::languageByCode(language);
    // An unknown language, or text whose length is not the cell count, gives nothing.
    if (!lang || text.size() != geometry.cellCount())
        return std::nullopt;
    round::Letters board;
    for (int i = 0; i < text.size(); ++i) {
        // Each character maps back to its face's letters in that language; a character with no
        // face refuses the whole board.
        const QString letters = lang->faceLetters(text[i]);
        if (letters.isEmpty())
            return std::nullopt;
        board[std::size_t(i)] = letters;
    }
    return board;
}

QString roundIdentity(const RoundRecord& record)
{
    // The start time in milliseconds since the epoch, then the board key, then each player in list
    // order, with '*' marking the self player.
    QString identity = QString::number(record.started.toMSecsSinceEpoch()) + QLatin1Char(';') + boardKey(record);
    for (const RecordedPlayer& p : record.players) {
        identity += QLatin1Char(';');
        if (p.self)
            identity += QLatin1Char('*');
        // Names may hold ';': the name's length goes first, so no two lists of
        // names give the same text.
        identity += QString::number(p.name.size()) + QLatin1Char(':') + p.name;
    }
    return identity;
}

}  // namespace zandle::scores
