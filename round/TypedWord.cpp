/*
 * Turns one typed key into the path of cubes that spells the word. foldKey gives the key's letters
 * in the round's language, falling back to English. Each letter then goes to typeLetter, which
 * does one of three things. It absorbs the pending second letter of a two-letter cube just picked,
 * or extends the path through findWordPath while preferring the current path, or picks a
 * two-letter cube the letter begins. m_pending carries that second letter between calls, so it
 * must be cleared through forgetFace when the word is taken back, entered or dropped.
 */
#include "round/TypedWord.h"

#include "round/Language.h"

namespace zandle::round {

QString spell(const Letters& board, const CubePath& path)
{
    QString word;
    // Path cells are 1-based, so each is shifted down to index the board.
    for (int i = 0; i < path.length; ++i)
        word += cellLetters(board[std::size_t(path[i] - 1)]);
    return word;
}

TypedWord::Step TypedWord::type(const GameRules& rules, const Letters& board, const CubePath& current, QChar key)
{
    const Language* language = languageByCode(rules.language);
    if (!language)
        language = &english();
    const QString letters = language->foldKey(key);
    // A key that folds to no letter leaves the path as it was.
    if (letters.isEmpty())
        return {Outcome::Ignored, current};
    // A key of several letters (ß) is typed letter by letter, all or nothing.
    Step step{Outcome::Absorbed, current};
    for (QChar letter : letters) {
        const Step next = typeLetter(*language, rules.geometry, board, step.path, letter);
        // All or nothing: if any letter fails, the letters before it are discarded too and current
        // comes back unchanged.
        if (next.outcome == Outcome::NotConnected) {
            m_pending.clear();
            return {Outcome::NotConnected, current};
        }
        // An absorbed letter leaves step as it was, so a key made only of absorbed letters returns
        // Absorbed.
        if (next.outcome == Outcome::Extended)
            step = next;
    }
    return step;
}

TypedWord::Step TypedWord::typeLetter(const Language& language, const BoardGeometry& geometry,
                                      const Letters& board, const CubePath& current, QChar letter)
{
    // Example: after Q picked the QU cube, m_pending is "U". Typing U while the last cube still
    // ends in "U" drops that letter and changes nothing.
    if (!m_pending.isEmpty() && m_pending.front() == letter && current.length > 0
        && cellLetters(board[std::size_t(current[current.length - 1] - 1)]).endsWith(m_pending)) {
        m_pending.remove(0, 1);
        return {Outcome::Absorbed, current};
    }
    // Any other letter ends the face, and the whole word so far plus the letter is searched again.
    m_pending.clear();
    const QString word = spell(board, current);
    if (const std::optional<CubePath> found = findWordPath(geometry, board, word + letter, current))
        return {Outcome::Extended, *found};
    // The two-letter cube the letter begins.
    for (const TwoLetterFace& face : language.twoLetterFaces) {
        const QString& faceLetters = face.letters;
        if (faceLetters.size() != 2 || faceLetters.front() != letter)
            continue;
        if (const std::optional<CubePath> found = findWordPath(geometry, board, word + faceLetters, current)) {
            // Keep the face's second letter so that typing it next is absorbed.
            m_pending = faceLetters.mid(1);
            return {Outcome::Extended, *found};
        }
    }
    return {Outcome::NotConnected, current};
}

}  // namespace zandle::round
