#pragma once

// The slow, plainly correct way to find every word on a board: try each word
// of the list with findWordPath(). Used to check the fast solver (tests and
// its benchmark).

#include "round/BoardSolver.h"
#include "round/Language.h"
#include "round/WordPath.h"

#include <QString>
#include <QStringList>

#include <bitset>
#include <string>
#include <vector>

namespace zandle::testing {

struct ReferenceWord {
    QString word;
    round::CubePath path;
};

class ReferenceSolver {
public:
    // Words as a dictionary gives them: Latin-1 bytes ("M\xC4DCHEN").
    explicit ReferenceSolver(const std::vector<std::string>& words)
    {
        for (const std::string& w : words) {
            const QString word = QString::fromLatin1(w.data(), qsizetype(w.size()));
            m_words.push_back({word, lettersIn(word)});
        }
    }

    // Words at least the rules' minimum long that the board spells, in list
    // order (alphabetical for a dictionary's words()).
    std::vector<ReferenceWord> solve(const round::GameRules& rules, const round::Letters& board) const
    {
        // Only a shortcut: a word using a letter the board lacks is never spelled.
        Letters onBoard;
        for (const QString& cell : board)
            onBoard |= lettersIn(round::cellLetters(cell));
        std::vector<ReferenceWord> found;
        for (const Candidate& c : m_words) {
            if (!rules.longEnough(c.word) || (c.letters & ~onBoard).any())
                continue;
            if (const auto path = round::findWordPath(rules.geometry, board, c.word))
                found.push_back({c.word, *path});
        }
        return found;
    }

private:
    // One bit a Latin-1 character, and one for anything else.
    using Letters = std::bitset<257>;
    struct Candidate {
        QString word;
        Letters letters;
    };

    static Letters lettersIn(const QString& text)
    {
        Letters mask;
        for (const QChar c : text)
            mask.set(c.unicode() < 256 ? c.unicode() : 256);
        return mask;
    }

    std::vector<Candidate> m_words;
};

}  // namespace zandle::testing
