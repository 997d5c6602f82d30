/*
 * Keeps one round's state and applies each rule as an operation that answers an outcome and emits
 * only what really changed. Picks grow m_path and m_word together. enterWord judges them against
 * the minimum length, the word check and earlier finds, then empties the selection. The phase only
 * moves through setPhase: start gives Running, pause and resume swap Running and Paused, beginEnd
 * then finishEnd lead to Ended, and clearRound returns to Idle.
 */
#include "round/RoundModel.h"

#include "round/Rules.h"

namespace zandle::round {

RoundModel::RoundModel(QObject* parent) : QObject(parent) {}

void RoundModel::setRules(const GameRules& rules)
{
    if (rules == m_rules)
        return;
    // Only a change of geometry empties the board and the selection; a change of any other rule
    // keeps both.
    const bool reshaped = rules.geometry != m_rules.geometry;
    m_rules = rules;
    if (reshaped) {
        clearSelection();
        clearBoard();
    }
    emit rulesChanged();
}

void RoundModel::setWordsToFind(const QStringList& words)
{
    m_toFind = QSet<QString>(words.begin(), words.end());
    int left = int(m_toFind.size());
    // Words found before the set arrives count as found already: with 10 words to find and 2 of
    // them in m_words, 8 are left.
    for (const FoundWord& found : m_words)
        left -= m_toFind.contains(found.word) ? 1 : 0;
    if (left != m_wordsLeft) {
        m_wordsLeft = left;
        emit wordsLeftChanged(m_wordsLeft);
    }
}

QString RoundModel::letter(int cell) const
{
    if (!geometry().contains(cell))
        return {};
    // contains has ruled out bad cells, so cell 1 reads index 0; a cell outside the board answers
    // an empty string.
    return m_board[std::size_t(cell - 1)];
}

void RoundModel::setBoard(const Letters& letters)
{
    m_board = letters;
    emit boardChanged();
}

void RoundModel::clearBoard()
{
    for (QString& cell : m_board)
        cell.clear();
    emit boardChanged();
}

CubePath RoundModel::path() const
{
    CubePath path;
    // Copies the cells in picking order, with length counting them up from zero.
    for (int cell : m_path)
        path.cells[std::size_t(path.length++)] = qint8(cell);
    return path;
}

bool RoundModel::touchesLast(int cell) const
{
    if (m_path.isEmpty())
        return true;
    return geometry().touches(m_path.back(), cell);
}

PickOutcome RoundModel::pick(int cell)
{
    if (m_phase != Phase::Running || !geometry().contains(cell))
        return PickOutcome::NotPlaying;
    if (isPicked(cell))
        return PickOutcome::AlreadyPicked;
    if (!touchesLast(cell))
        return PickOutcome::NotConnected;
    m_word += letter(cell);
    m_path.append(cell);
    emit selectionChanged();
    return PickOutcome::Picked;
}

bool RoundModel::pickPath(const CubePath& path)
{
    if (m_phase != Phase::Running)
        return false;
    QList<int> cells;
    QString word;
    for (int i = 0; i < path.length; ++i) {
        const int cell = path[i];
        // The whole path is checked before anything changes: an unknown cell, a repeat or a step
        // to a cell that does not touch the last one rejects it, and the old selection stays.
        if (!geometry().contains(cell) || cells.contains(cell) || (i > 0 && !geometry().touches(cells.back(), cell)))
            return false;
        cells.append(cell);
        word += letter(cell);
    }
    m_path = cells;
    m_word = word;
    emit selectionChanged();
    return true;
}

int RoundModel::takeBack()
{
    if (m_path.isEmpty())
        return 0;
    const int removed = m_path.takeLast();
    // A "QU" cube gave two letters; the word never holds fewer than its cubes gave.
    m_word.chop(std::min(m_word.size(), letter(removed).size()));
    // Once no cube is picked, any letters left over go too, so no word outlives its cubes.
    if (m_path.isEmpty())
        m_word.clear();
    emit selectionChanged();
    return removed;
}

bool RoundModel::cancelWord()
{
    if (m_path.isEmpty() && m_word.isEmpty())
        return false;
    clearSelection();
    return true;
}

WordEntry RoundModel::enterWord()
{
    WordEntry entry;
    entry.word = m_word;
    entry.path = path();
    if (m_phase != Phase::Running) {
        entry.outcome = WordOutcome::NotPlaying;
        return entry;
    }
    if (!m_rules.longEnough(m_word)) {
        entry.outcome = WordOutcome::TooShort;
        return entry;
    }
    // Without a word check every word is NotAWord. Because TooShort and NotPlaying returned above,
    // only those outcomes keep the selection.
    if (!m_wordCheck || !m_wordCheck(m_word)) {
        entry.outcome = WordOutcome::NotAWord;
    } else if (const int earlier = indexOf(m_word); earlier >= 0) {
        entry.outcome = WordOutcome::Repeated;
        entry.index = earlier;
    } else {
        entry.outcome = WordOutcome::Accepted;
        entry.points = GameRules::points(m_word);
        entry.index = int(m_words.size());
        m_words.append(FoundWord{m_word, entry.path, entry.points});
        m_score += entry.points;
    }
    clearSelection();
    // The signals follow clearSelection, so listeners already see the emptied selection along with
    // the new word.
    if (entry.outcome == WordOutcome::Accepted) {
        emit wordAdded(m_words.back(), entry.index);
        emit scoreChanged(m_score);
        emit wordCountChanged(wordCount());
        // The m_wordsLeft > 0 guard keeps the count from going below zero. allWordsFound fires
        // once, on the step to 0, and only when the mode's row has findsEveryWord.
        if (m_toFind.contains(entry.word) && m_wordsLeft > 0) {
            emit wordsLeftChanged(--m_wordsLeft);
            if (m_wordsLeft == 0 && modeRow(m_rules.mode).findsEveryWord)
                emit allWordsFound();
        }
    }
    return entry;
}

int RoundModel::indexOf(const QString& word) const
{
    for (int i = 0; i < m_words.size(); ++i) {
        if (m_words[i].word == word)
            return i;
    }
    return -1;
}

void RoundModel::setSecondsLeft(int seconds)
{
    if (seconds == m_secondsLeft)
        return;
    m_secondsLeft = seconds;
    emit secondsLeftChanged(m_secondsLeft);
}

void RoundModel::clearRound()
{
    clearSelection();
    // Taken before clearing, so wordsCleared, scoreChanged and wordCountChanged go out only when
    // something was really there.
    const bool hadWords = !m_words.isEmpty();
    const bool hadScore = m_score != 0;
    m_words.clear();
    m_score = 0;
    m_toFind.clear();
    if (m_wordsLeft != 0) {
        m_wordsLeft = 0;
        emit wordsLeftChanged(0);
    }
    if (hadWords)
        emit wordsCleared();
    if (hadScore)
        emit scoreChanged(0);
    if (hadWords)
        emit wordCountChanged(0);
    setPhase(Phase::Idle);
}

void RoundModel::start()
{
    clearSelection();
    // The seconds are reset before the phase, so a listener to phaseChanged already reads the full
    // length.
    setSecondsLeft(m_gameLength);
    setPhase(Phase::Running);
}

int RoundModel::countDown()
{
    // Stops at zero and does nothing unless the round runs.
    if (m_phase == Phase::Running && m_secondsLeft > 0)
        setSecondsLeft(m_secondsLeft - 1);
    return m_secondsLeft;
}

bool RoundModel::pause()
{
    if (m_phase != Phase::Running)
        return false;
    setPhase(Phase::Paused);
    return true;
}

bool RoundModel::resume()
{
    if (m_phase != Phase::Paused)
        return false;
    setPhase(Phase::Running);
    return true;
}

bool RoundModel::beginEnd(bool evenBeforePlay)
{
    // Only Running or Paused may begin an end, or Idle when evenBeforePlay is set. Ending and
    // Ended answer false, so a second caller cannot start another end.
    if (!isUnderWay() && !(evenBeforePlay && m_phase == Phase::Idle))
        return false;
    clearSelection();
    setPhase(Phase::Ending);
    return true;
}

void RoundModel::finishEnd()
{
    // Nothing happens unless an end is under way, so a stray call cannot turn Idle or Running into
    // Ended.
    if (m_phase == Phase::Ending)
        setPhase(Phase::Ended);
}

void RoundModel::abandon()
{
    clearSelection();
    // An Idle round stays Idle, since no round is there to abandon.
    if (m_phase != Phase::Idle)
        setPhase(Phase::Ended);
}

void RoundModel::setPhase(Phase phase)
{
    // An unchanged phase emits nothing, so listeners see each change once.
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged(m_phase);
}

void RoundModel::clearSelection()
{
    if (m_path.isEmpty() && m_word.isEmpty())
        return;
    m_path.clear();
    m_word.clear();
    emit selectionChanged();
}

}  // namespace zandle::round
