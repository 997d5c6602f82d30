/*
 * Keeps, for one round, the players' columns, the words each has filed and the sets of who has
 * acknowledged, ended or left, and decides by itself whether a received word counts. begin()
 * resets all of it for a new list of players but keeps the rules, and it empties the board.
 * beginStep(), countReady() and countDone() follow the host's handshake and the players' ends, and
 * allReady() and allDone() tell when nobody is awaited. Each column keeps its words twice, as a
 * set for repeats and a list for filing order, and one list holds every filing. leaveOut() and
 * keepFirst() change all three together.
 */
#include "multiplayer/RoundLedger.h"

#include "multiplayer/Scoring.h"
#include "round/WordPath.h"

namespace zandle::multiplayer {

void RoundLedger::begin(QList<RoundPlayer> players)
{
    // Players beyond kScoreColumns are dropped from the end: with twelve players and ten columns,
    // the last two get no column and their words come back NotInRound.
    if (players.size() > kScoreColumns)
        players.resize(kScoreColumns);
    m_players = std::move(players);
    // One empty set and one empty list per column, so m_words, m_order and m_players share the
    // same indices.
    m_words = QList<QSet<QString>>(m_players.size());
    m_order = QList<QStringList>(m_players.size());
    m_filed.clear();
    m_board = {};
    m_ready.clear();
    m_done.clear();
    m_left.clear();
    m_closed = false;
}

QStringList RoundLedger::names() const
{
    QStringList list;
    for (const RoundPlayer& p : m_players)
        list << p.name;
    return list;
}

int RoundLedger::columnOf(PlayerId id) const
{
    for (qsizetype i = 0; i < m_players.size(); ++i)
        if (m_players[i].id == id)
            return int(i);
    return -1;
}

int RoundLedger::beginStep()
{
    // Players who left count as having acknowledged every new step: with two of five gone, the
    // step starts with 2 ready.
    m_ready = m_left;
    return int(m_ready.size());
}

void RoundLedger::playerLeft(PlayerId id)
{
    if (!inRound(id))
        return;
    // Added to m_left so every later beginStep() counts it ready too; its column and words stay.
    m_left.insert(id);
    m_ready.insert(id);
    m_done.insert(id);
}

void RoundLedger::leaveOut(PlayerId id)
{
    const int column = columnOf(id);
    if (column < 0)
        return;
    // The columns after the removed one move up by one in all three lists at once.
    m_players.removeAt(column);
    m_words.removeAt(column);
    m_order.removeAt(column);
    m_filed.removeIf([id](const protocol::FiledWord& f) { return f.player == id; });
    m_ready.remove(id);
    m_done.remove(id);
    m_left.remove(id);
}

bool RoundLedger::countReady(PlayerId id)
{
    // A repeat, or a sender with no column, returns false, so each player is counted once per
    // step.
    if (!inRound(id) || m_ready.contains(id))
        return false;
    m_ready.insert(id);
    return true;
}

bool RoundLedger::countDone(PlayerId id)
{
    if (!inRound(id) || m_done.contains(id))
        return false;
    m_done.insert(id);
    return true;
}

WordVerdict RoundLedger::fileWord(PlayerId id, const QString& word, const WordCheck& isWord)
{
    const int column = columnOf(id);
    if (column < 0)
        return WordVerdict::NotInRound;
    if (m_done.contains(id))
        return WordVerdict::AfterDone;
    if (m_closed)
        return WordVerdict::AfterScore;
    if (!m_rules.longEnough(word))
        return WordVerdict::TooShort;
    // Without a check, every word is NotAWord.
    if (!isWord || !isWord(word))
        return WordVerdict::NotAWord;
    if (!round::findWordPath(m_rules.geometry, m_board, word))
        return WordVerdict::NotOnBoard;
    if (m_words[column].contains(word))
        return WordVerdict::Repeated;
    m_words[column].insert(word);
    m_order[column] << word;
    m_filed.append({id, word});
    return WordVerdict::Filed;
}

QStringList RoundLedger::words(int column) const
{
    if (column < 0 || column >= m_order.size())
        return {};
    return m_order[column];
}

QStringList RoundLedger::keepFirst(PlayerId id, int count)
{
    const int column = columnOf(id);
    // Five words filed and count 3: the last two are returned and removed from the set and from
    // m_filed. A count of 5 or more drops nothing.
    if (column < 0 || count < 0 || count >= m_order[column].size())
        return {};
    const QStringList dropped = m_order[column].mid(count);
    m_order[column].resize(count);
    for (const QString& word : dropped) {
        m_words[column].remove(word);
        m_filed.removeIf([&](const protocol::FiledWord& f) { return f.player == id && f.word == word; });
    }
    return dropped;
}

QList<protocol::WordCount> RoundLedger::wordCounts() const
{
    QList<protocol::WordCount> counts;
    for (qsizetype i = 0; i < m_players.size(); ++i)
        counts.append({m_players[i].id, int(m_order[i].size())});
    return counts;
}

bool RoundLedger::allReady(PlayerId except) const
{
    // The players who left pass this check through m_ready or m_done, and a round with no players
    // gives true.
    for (const RoundPlayer& p : m_players)
        if (p.id != except && !m_ready.contains(p.id))
            return false;
    return true;
}

bool RoundLedger::allDone(PlayerId except) const
{
    for (const RoundPlayer& p : m_players)
        if (p.id != except && !m_done.contains(p.id))
            return false;
    return true;
}

}  // namespace zandle::multiplayer
