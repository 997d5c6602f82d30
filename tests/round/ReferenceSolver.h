#pragma once

// The slow, plainly correct way to find every word on a board: try each word
// of the list with findWordPath(). Used to check the fast solver (tests and
// its benchmark).

#include "round/BoardSolver.h"
#include "round/WordPath.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace zandle::testing {

struct ReferenceWord {
    QString word;
    round::CubePath path;
};

class ReferenceSolver {
public:
    explicit ReferenceSolver(const std::vector<std::string>& words)
    {
        for (const std::string& w : words)
            m_words.push_back({QString::fromStdString(w), lettersIn(QString::fromStdString(w))});
    }

    // Words at least the rules' minimum long that the board spells, in list
    // order (alphabetical for a dictionary's words()).
    std::vector<ReferenceWord> solve(const round::GameRules& rules, const round::Letters& board) const
    {
        // Only a shortcut: a word using a letter the board lacks is never spelled.
        std::uint32_t onBoard = 0;
        for (const QString& cell : board)
            onBoard |= lettersIn(cell == QLatin1String("Q") ? QStringLiteral("QU") : cell);
        std::vector<ReferenceWord> found;
        for (const Candidate& c : m_words) {
            if (!rules.longEnough(c.word) || (c.letters & ~onBoard) != 0)
                continue;
            if (const auto path = round::findWordPath(rules.geometry, board, c.word))
                found.push_back({c.word, *path});
        }
        return found;
    }

private:
    struct Candidate {
        QString word;
        std::uint32_t letters;
    };

    static std::uint32_t lettersIn(const QString& text)
    {
        std::uint32_t mask = 0;
        for (const QChar c : text)
            mask |= (c >= u'A' && c <= u'Z') ? 1u << (c.unicode() - u'A') : 1u << 31;
        return mask;
    }

    std::vector<Candidate> m_words;
};

}  // namespace zandle::testing
