#include "round/SinglePlayerController.h"

#include "round/RoundClock.h"
#include "round/RoundEnd.h"
#include "round/RoundModel.h"

namespace zandle::round {

SinglePlayerController::SinglePlayerController(RoundModel& round, RoundClock& clock, RoundEnd& end,
                                               const SessionFlags& session, QObject* parent)
    : QObject(parent), m_round(round), m_clock(clock), m_end(end), m_session(session)
{
    m_round.setGameLength(lengthSeconds());
    // The rules and the length can be chosen again once play has stopped,
    // before the end's result (a session's round says so itself).
    connect(&m_end, &RoundEnd::playStopped, this, &SinglePlayerController::playStopped);
}

SinglePlayerController::~SinglePlayerController() = default;

// ---- The round's length ---------------------------------------------------------

void SinglePlayerController::chooseLength(GameLengthChoice choice)
{
    m_length = choice;
    emit lengthChosen(choice);
}

int SinglePlayerController::lengthSeconds() const { return m_round.rules().seconds(m_length); }

// ---- The rules ------------------------------------------------------------------------

GameRules SinglePlayerController::ownRules() const
{
    if (m_rulesBeforeBoard && m_round.rules() == m_rulesOfBoard)
        return *m_rulesBeforeBoard;
    return m_round.rules();
}

bool SinglePlayerController::canChooseRules() const
{
    return isAlone() && !m_halted && !m_round.isUnderWay() && m_round.phase() != Phase::Ending;
}

bool SinglePlayerController::chooseRules(const GameRules& rules)
{
    if (!canChooseRules() || !rules.canDeal())
        return false;
    // A choice replaces whatever a played board brought, even when it
    // chooses that board's own rules.
    m_rulesBeforeBoard.reset();
    m_round.setRules(rules);
    emit ownRulesChanged();
    return true;
}

void SinglePlayerController::sessionEntered()
{
    // A session's rules are the host's; a board played before it is over.
    m_rulesBeforeBoard.reset();
    setGivenBoard(false);
    emit ownRulesChanged();
}

void SinglePlayerController::sessionLeft()
{
    m_rulesBeforeBoard.reset();
    // A round in play goes on alone: its rules stay until it is over.
    setChoiceOpen(!m_clock.isRunning());
    emit ownRulesChanged();
}

void SinglePlayerController::setGivenBoard(bool given)
{
    if (m_givenBoard == given)
        return;
    m_givenBoard = given;
    emit givenBoardChanged(given);
}

void SinglePlayerController::setChoiceOpen(bool open)
{
    m_choiceOpen = open;
    emit choiceOpenChanged(open);
}

// ---- Rounds ---------------------------------------------------------------------------

bool SinglePlayerController::canStart() const
{
    // A round whose end is under way finishes first.
    return isAlone() && !m_halted && m_round.phase() != Phase::Ending;
}

bool SinglePlayerController::start()
{
    if (!canStart())
        return false;
    emit roundStarting();
    // Unless the player chose other rules since, the rules of before a
    // played board come back.
    const GameRules own = ownRules();
    m_rulesBeforeBoard.reset();
    setGivenBoard(false);
    m_round.setRules(own);
    m_round.clearRound();
    const GameRules& rules = m_round.rules();
    Letters dealt = deal(rules);
    QStringList toFind;
    if (!rules.isTimed() && m_wordsOnBoard) {
        // Find Them All needs something to find: a board without a word is dealt again.
        toFind = m_wordsOnBoard(rules, dealt);
        for (int again = 0; toFind.isEmpty() && again < kRedealsForWords; ++again) {
            dealt = deal(rules);
            toFind = m_wordsOnBoard(rules, dealt);
        }
    }
    begin(dealt, lengthSeconds(), toFind);
    return true;
}

bool SinglePlayerController::canPlayBoard(const GameRules& rules) const
{
    // The cubes are laid out again for the board's shape; a session plays
    // its host's rules, and a round under way is not thrown away.
    return rules.canDeal() && isAlone() && !m_halted && !m_round.isUnderWay()
           && m_round.phase() != Phase::Ending;
}

bool SinglePlayerController::playBoard(const GameRules& rules, int seconds, const Letters& board)
{
    if (!canPlayBoard(rules))
        return false;
    emit roundStarting();
    if (!m_rulesBeforeBoard)
        m_rulesBeforeBoard = m_round.rules();
    m_rulesOfBoard = rules;
    m_round.setRules(rules);
    m_round.clearRound();
    setGivenBoard(true);
    const QStringList toFind = !rules.isTimed() && m_wordsOnBoard ? m_wordsOnBoard(rules, board) : QStringList();
    // Find Them All has no length of its own: the chosen one.
    begin(board, rules.isTimed() ? seconds : lengthSeconds(), toFind);
    emit ownRulesChanged();
    return true;
}

void SinglePlayerController::begin(const Letters& board, int seconds, const QStringList& toFind)
{
    Letters letters = board;
    widenFaces(letters);
    m_round.setBoard(letters);
    m_round.setGameLength(seconds);
    if (!m_round.rules().isTimed())
        m_round.setWordsToFind(toFind);
    m_round.start();
    setChoiceOpen(false);
    m_clock.start();
    emit roundStarted();
}

Letters SinglePlayerController::deal(const GameRules& rules)
{
    if (m_deal)
        return m_deal(rules);
    return dealBoard(rules, m_random);
}

bool SinglePlayerController::pause()
{
    if (!isAlone() || m_halted)
        return false;
    return m_clock.pause();
}

bool SinglePlayerController::resume()
{
    // The program may have been told to end while the round was paused.
    if (!isAlone() || m_halted)
        return false;
    return m_clock.resume();
}

bool SinglePlayerController::canEnd() const
{
    // Pressed while the round's end already runs (the clock just reached
    // 0:00): that end is the one end of this round.
    return isAlone() && !m_halted && m_round.isUnderWay();
}

bool SinglePlayerController::end()
{
    if (!canEnd())
        return false;
    return m_end.endByPlayer();
}

void SinglePlayerController::playStopped()
{
    if (isAlone())
        setChoiceOpen(true);
}

void SinglePlayerController::halt()
{
    m_halted = true;
    m_clock.stop();
    m_end.halt();
}

}  // namespace zandle::round
