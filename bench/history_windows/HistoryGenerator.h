#pragma once

// A made-up history for the benchmark and the screenshots: rounds dealt as
// in play, their words from the solver, a player who finds a share of them
// at seconds spread over the round, some rounds multi-player with words that
// two players found cancelled. The same rounds on every run.

#include "words/Dictionary.h"
#include "round/Board.h"
#include "round/BoardSolver.h"
#include "scores/RoundRecord.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <random>

namespace zandle::bench {

class HistoryGenerator {
public:
    explicit HistoryGenerator(const words::Dictionary& dictionary, std::uint64_t seed = 22)
        : m_random(seed),
          m_board([tick = seed]() mutable { return tick += 7919; }),
          m_solver(dictionary, round::GameRules::standard())
    {
    }

    // Round `n` of a history of `total`, started before `now` (newest last).
    scores::RoundRecord round(int n, int total, const QDateTime& now)
    {
        scores::RoundRecord r;
        r.rules = round::GameRules::standard();
        // Now and then a board played before comes again (a code, Play This Board Again).
        if (m_recent.size() > 10 && pick(0, 24) == 0) {
            r.board = m_recent[pick(0, int(m_recent.size()) - 1)];
        } else {
            r.board = round::dealBoard(r.rules, m_board);
            round::widenFaces(r.board);
            m_recent.append(r.board);
            if (m_recent.size() > 200)
                m_recent.removeFirst();
        }
        // About twenty rounds a day, further back the lower n is.
        r.started = now.addSecs(-qint64(total - n) * 72 * 60 - qint64(pick(0, 1800)));
        const int lengths[] = {90, 180, 180, 180, 300};
        r.lengthSeconds = lengths[pick(0, 4)];
        r.playedSeconds = pick(0, 9) == 0 ? pick(20, r.lengthSeconds) : r.lengthSeconds;
        const round::BoardWords words = m_solver.solve(r.board);
        for (const round::BoardWord& w : words.words())
            r.possibleWords << w.word();
        r.possiblePoints = words.totalPoints();
        r.multiPlayer = pick(0, 5) == 0;
        const QStringList others = {QStringLiteral("Bob"), QStringLiteral("Chidi"), QStringLiteral("Dana")};
        const int players = r.multiPlayer ? pick(2, 4) : 1;
        const int self = pick(0, players - 1);
        // The player improves a little over the history.
        const double skill = 0.12 + 0.18 * double(n) / std::max(1, total);
        QList<QStringList> found;
        for (int p = 0; p < players; ++p) {
            QStringList mine;
            for (const QString& w : r.possibleWords)
                if (chance(skill * (w.size() <= 4 ? 1.4 : 0.7)))
                    mine << w;
            std::shuffle(mine.begin(), mine.end(), m_random);
            found << mine;
        }
        for (int p = 0; p < players; ++p) {
            scores::RecordedPlayer player;
            player.name = p == self ? QStringLiteral("Ann") : others[p < self ? p : p - 1];
            player.self = p == self;
            QList<int> seconds;
            for (int i = 0; i < found[p].size(); ++i)
                seconds << pick(1, std::max(1, r.playedSeconds - 1));
            std::sort(seconds.begin(), seconds.end());
            for (int i = 0; i < found[p].size(); ++i) {
                const QString& w = found[p][i];
                bool cancelled = false;
                for (int q = 0; q < players; ++q)
                    cancelled = cancelled || (q != p && found[q].contains(w));
                const int points = cancelled ? 0 : round::GameRules::points(w);
                player.words.append({w, seconds[i], points, cancelled});
                player.score += points;
            }
            r.players << player;
        }
        return r;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_random) < p; }

    std::mt19937_64 m_random;
    round::BoardRandom m_board;
    round::BoardSolver m_solver;
    QList<round::Letters> m_recent;
};

}  // namespace zandle::bench
