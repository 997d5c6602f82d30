/*
 * Runs one multiplayer round on this copy by pairing a role object (host, player or spectator)
 * with shared steps it reaches through the RoundContext interface. Operator actions and session
 * events arrive here and are forwarded to the role. The role then calls back into the board steps,
 * begin-play, abort, scoring and word filing. Phase changes go through setPhase, which signals
 * only real changes. A single-shot timer carries the Countdown pause from prepareBoard to
 * beginPlay. The end model's playStopped moves the phase to Ending, and its finished hands the end
 * to the role. Words are filed in a ledger and mirrored on a card that has one column per player.
 */
#include "multiplayer/RoundController.h"

#include "round/Language.h"

#include "multiplayer/HostRole.h"
#include "multiplayer/PlayerRole.h"
#include "multiplayer/SpectatorRole.h"
#include "multiplayer/Roster.h"
#include "multiplayer/SessionLink.h"
#include "round/RoundClock.h"
#include "round/RoundEnd.h"
#include "round/RoundModel.h"
#include "round/RoundState.h"

namespace zandle::multiplayer {

RoundController::RoundController(Role role, SessionLink& link, const Roster& roster, RoundModels models,
                                 QObject* parent)
    : QObject(parent), m_role(role), m_link(link), m_roster(roster), m_models(models)
{
    // The role reaches the round through its context alone.
    RoundContext& context = *this;
    // Any role other than Host or Spectator gets the PlayerRole.
    if (role == Role::Host)
        m_roleImpl = std::make_unique<HostRole>(context);
    else if (role == Role::Spectator)
        m_roleImpl = std::make_unique<SpectatorRole>(context);
    else
        m_roleImpl = std::make_unique<PlayerRole>(context);
    // The host plays in every round it starts; a player only once the host
    // has said so.
    m_inGame = role == Role::Host;
    // The generator lives behind a shared_ptr so the lambda stays copyable for std::function. It
    // is reseeded on every deal, and the rules are read at deal time, so the rules accepted last
    // shape each board.
    m_deal = [this, random = std::make_shared<round::BoardRandom>()] {
        random->seedFromClock();
        return round::dealBoard(m_models.round.rules(), *random);
    };

    // One timeout per countdown; prepareBoard restarts it for the next round.
    m_beginPlay.setSingleShot(true);
    // Every copy waits the same pause: a coarse timer may end it up to 5% early.
    m_beginPlay.setTimerType(Qt::PreciseTimer);
    connect(&m_beginPlay, &QTimer::timeout, this, &RoundController::onBeginPlayDue);

    connect(&models.end, &round::RoundEnd::playStopped, this, &RoundController::onPlayStopped);
    connect(&models.end, &round::RoundEnd::finished, this, &RoundController::onEndFinished);
    // Words the local round model accepts go through ownWordAccepted; leave cuts this link.
    connect(&models.round, &round::RoundModel::wordAdded, this,
            [this](const round::FoundWord& found) { ownWordAccepted(found.word); });
}

RoundController::~RoundController()
{
    // The role is stopped before the controller it works through is destroyed.
    m_roleImpl->stop();
}

void RoundController::setLocalName(const QString& name)
{
    m_localName = name;
    // On the host its own name is the host's name, the one tellHostLeft reports.
    if (isHost())
        m_hostName = name;
    emit statusChanged();
}

void RoundController::setTimings(const RoundTimings& timings)
{
    m_timings = timings;
}

PlayerId RoundController::self() const { return m_link.self(); }

bool RoundController::roundUnderWay() const
{
    // Restarting counts as under way, yet handle(Word) refuses words in it separately.
    switch (m_phase) {
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Restarting:
    case RoundPhase::Countdown:
    case RoundPhase::Playing:
    case RoundPhase::Ending:
    case RoundPhase::AwaitingScores:
        return true;
    case RoundPhase::NoRound:
    case RoundPhase::AskingState:
    case RoundPhase::Spectating:
    case RoundPhase::Scored:
    case RoundPhase::Aborted:
        return false;
    }
    return false;
}

round::Letters RoundController::cardBoard() const { return m_cardBoard; }

int RoundController::roundSeconds() const { return m_models.round.gameLength(); }

// Id 0 never counts as the host, even while no host id is set.
bool RoundController::fromHost(PlayerId id) const { return id != 0 && id == m_roster.hostId(); }

QString RoundController::nameOf(PlayerId id) const { return m_link.nameOf(id); }

bool RoundController::isSpectator(PlayerId id) const { return m_link.isSpectator(id); }

bool RoundController::markHostGone()
{
    // True only on the first call, so the caller acts on the host's loss once.
    if (m_hostGone)
        return false;
    m_hostGone = true;
    return true;
}

void RoundController::tellHostLeft()
{
    emit statusChanged();
    emit hostLeft(m_hostName);
}

QTimer* RoundController::makeTimer(const QString& name)
{
    // Parented to this controller, so it is deleted with it; the caller connects its timeout.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setObjectName(name);
    return timer;
}

void RoundController::setPhase(RoundPhase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged(phase);
}

void RoundController::send(const protocol::Message& message) { m_link.broadcast(message); }

void RoundController::sendTo(PlayerId to, const protocol::Message& message) { m_link.send(to, message); }

void RoundController::whenDelivered(std::function<void()> then) { m_link.whenDelivered(this, std::move(then)); }

// Only the waiting state is set; being left out of the previous round does not carry into the
// next.
void RoundController::setBetweenRounds(BetweenRounds between)
{
    m_between = between;
    // Left out of the round that was; the next one it plays.
    m_leftOut = LeftOutReason::None;
}

void RoundController::setLeftOut(LeftOutReason reason)
{
    if (reason == m_leftOut)
        return;
    m_leftOut = reason;
    emit statusChanged();
}

void RoundController::note(const QString& text)
{
    m_note = text;
    // An empty text clears the note without a noted signal; status is refreshed either way.
    if (!text.isEmpty())
        emit noted(text);
    emit statusChanged();
}

void RoundController::leaveOut(PlayerId id)
{
    // A player the ledger does not hold in the round is ignored.
    if (!m_ledger.inRound(id))
        return;
    m_ledger.leaveOut(id);
    // The card was set out with the board: it loses the column.
    if (m_phase == RoundPhase::Countdown) {
        m_card.reset(m_ledger.names());
        emit cardReset();
    }
}

void RoundController::clearStartLog()
{
    m_startLog.clear();
    emit startLogChanged();
}

void RoundController::addStartLog(const QString& line)
{
    m_startLog << line;
    emit startLogChanged();
}

// ---- Operations ------------------------------------------------------------------

void RoundController::enter() { m_roleImpl->enter(); }
void RoundController::startPressed() { m_roleImpl->startPressed(); }
void RoundController::endPressed() { m_roleImpl->endPressed(); }
void RoundController::removing(PlayerId id) { m_roleImpl->removing(id); }

void RoundController::playerLeft(PlayerId id)
{
    // The host's player leaves only with the session: why, the session says.
    if (id != 0 && id == m_roster.hostId())
        m_hostLoss = m_removedByHost ? platform::session::SessionService::LostReason::Removed : m_link.lostReason();
    m_roleImpl->playerLeft(id);
}
void RoundController::sessionLost(platform::session::SessionService::LostReason why)
{
    m_hostLoss = m_removedByHost ? platform::session::SessionService::LostReason::Removed : why;
    // A lost session ends any reconnecting shown in the status.
    m_reconnecting = false;
    m_roleImpl->sessionLost();
}

void RoundController::playerAway(PlayerId id) { m_roleImpl->playerAway(id); }
void RoundController::playerBack(PlayerId id) { m_roleImpl->playerBack(id); }

void RoundController::setReconnecting(bool reconnecting)
{
    if (reconnecting == m_reconnecting)
        return;
    m_reconnecting = reconnecting;
    emit statusChanged();
}

void RoundController::cardClosed()
{
    // Only a non-host copy whose host is still present, looking at a scored card, goes back to
    // NoRound to await the host's next game.
    if (isHost() || m_hostGone || m_phase != RoundPhase::Scored)
        return;
    m_between = BetweenRounds::WaitingForNext;
    setPhase(RoundPhase::NoRound);
    emit noticePosted(QStringLiteral("WAITING FOR NEW GAME"));
}

void RoundController::leave()
{
    // A round in play goes on alone: its words are this copy's own now.
    disconnect(&m_models.round, &round::RoundModel::wordAdded, this, nullptr);
    m_roleImpl->stop();
    m_beginPlay.stop();
    m_link.stopListening();
}

void RoundController::ownWordAccepted(const QString& word)
{
    if (m_phase != RoundPhase::Playing || isSpectator())
        return;
    // The round model judged the word with the dictionary every copy uses;
    // the rest of the round's rules (in the round, not done, not repeated,
    // on the board) are the ledger's, so it is filed here exactly when the
    // others file it.
    if (!fileWord(self(), word, [](const QString&) { return true; }))
        return;
    send(protocol::Word{word});
}

bool RoundController::fileWord(PlayerId from, const QString& word) { return fileWord(from, word, m_isWord); }

bool RoundController::fileWord(PlayerId from, const QString& word, const RoundLedger::WordCheck& isWord)
{
    // Any verdict other than Filed leaves the card untouched.
    if (m_ledger.fileWord(from, word, isWord) != WordVerdict::Filed)
        return false;
    const int column = m_ledger.columnOf(from);
    m_card.addWord(column, word);
    emit cardChanged(column);
    emit wordFiled(from, m_ledger.players().at(column).name, word);
    return true;
}

// ---- The round's shared steps -------------------------------------------------------

round::Letters RoundController::deal() { return m_deal ? m_deal() : round::Letters{}; }

// Without a length source every round uses the normal length.
int RoundController::nextRoundSeconds() { return m_lengthSource ? m_lengthSource() : round::kNormalSeconds; }

void RoundController::freshRound()
{
    // A pending begin-play from an earlier round must not fire into this one; the abort, host-end
    // and left-out state are reset for the new round.
    m_beginPlay.stop();
    m_abortReason = AbortReason::None;
    m_endedByHost = false;
    m_leftOut = LeftOutReason::None;
}

void RoundController::takeBoard(const round::Letters& letters, int seconds)
{
    // The ledger takes the rules in force now, and the card is reset to the ledger's names, so
    // every column starts empty for the new board.
    m_ledger.setRules(m_models.round.rules());
    m_cardBoard = letters;
    round::widenFaces(m_cardBoard);
    m_models.round.setGameLength(seconds);
    m_card.reset(m_ledger.names());
    emit cardReset();
}

void RoundController::showBoard(const round::Letters& letters, int seconds)
{
    takeBoard(letters, seconds);
    // Unlike prepareBoard, the board goes on the model at once, with no countdown.
    m_models.round.setBoard(m_cardBoard);
}

void RoundController::prepareBoard(const round::Letters& letters, int seconds)
{
    // The board goes on this copy's own when play begins: every copy shows
    // it as its clock starts, none during the pause before.
    takeBoard(letters, seconds);
    setPhase(RoundPhase::Countdown);
    // The pause length comes from the timings set by setTimings; beginPlay puts the board on the
    // model once it ends.
    m_beginPlay.start(m_timings.beginPlayDelayMs);
}

void RoundController::onBeginPlayDue()
{
    // Only a copy still counting down passes the timeout to its role; an ended or aborted round
    // ignores it.
    if (m_phase == RoundPhase::Countdown)
        m_roleImpl->beginPlayDue();
}

void RoundController::beginPlay()
{
    // Guarded because the role decides when to call it, and play can start only once, from
    // Countdown.
    if (m_phase != RoundPhase::Countdown)
        return;
    m_models.round.setBoard(m_cardBoard);
    m_models.round.start();
    m_models.clock.start();
    setPhase(RoundPhase::Playing);
}

void RoundController::endByHost()
{
    // Set before ending, so the end that follows knows the host caused it.
    m_endedByHost = true;
    // The round stops at once (Ending), its end follows after a pause.
    m_models.end.endForSession();
    emit noticePosted(QStringLiteral("GAME ENDED BY HOST!"));
}

void RoundController::abortRound(AbortReason reason)
{
    // The countdown timer, clock and model are stopped before the phase becomes Aborted, so
    // nothing from the dropped round begins or runs on.
    m_beginPlay.stop();
    m_models.clock.stop();
    m_models.round.abandon();
    m_abortReason = reason;
    setPhase(RoundPhase::Aborted);
    emit noticePosted(QStringLiteral("GAME ABORTED!"));
}

void RoundController::applyScoreCounts(const protocol::Score& score)
{
    // For each counted player, the words keepFirst returns are taken off that player's column,
    // each with its own cardChanged. Words are closed even when the score carries no counts.
    if (score.counts) {
        for (const protocol::WordCount& count : *score.counts) {
            const int column = m_ledger.columnOf(count.player);
            for (const QString& word : m_ledger.keepFirst(count.player, count.words)) {
                m_card.removeWord(column, word);
                emit cardChanged(column);
            }
        }
    }
    m_ledger.closeWords();
}

void RoundController::buildCard()
{
    // Words are closed before the card is built, so nothing is filed into a scored card.
    m_ledger.closeWords();
    m_card.build();
    setPhase(RoundPhase::Scored);
    emit cardScored();
}

void RoundController::onPlayStopped()
{
    // The round's end, by the clock or by End This Round; on a player also
    // the host's ENDGAME, even before play began.
    switch (m_phase) {
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Countdown:
    case RoundPhase::Playing:
        m_beginPlay.stop();
        setPhase(RoundPhase::Ending);
        break;
    default:
        break;
    }
}

void RoundController::onEndFinished()
{
    // Only an end reached through Ending goes to the role; an aborted round's end does not.
    if (m_phase == RoundPhase::Ending)
        m_roleImpl->ownRoundOver();
}

// ---- Messages ----------------------------------------------------------------

round::GameRules RoundController::rulesOf(const protocol::Rules& m)
{
    // A square board takes the defaults for its size and language, any other takes the standard
    // rules; the geometry, minimum length, mode and language are then overwritten from the
    // message. A 5×5 message uses forBoard(5, language); a 4×5 one starts from standard and
    // becomes 4×5.
    round::GameRules rules =
        m.width == m.height ? round::GameRules::forBoard(m.width, m.language) : round::GameRules::standard();
    rules.geometry = round::BoardGeometry(m.width, m.height);
    rules.minWordLength = m.minWordLength;
    rules.mode = round::RoundMode::Timed;
    rules.language = m.language;
    return rules;
}

protocol::Rules RoundController::messageOf(const round::GameRules& rules)
{
    return protocol::Rules{rules.geometry.width(), rules.geometry.height(), rules.minWordLength, rules.language};
}

bool RoundController::olderCopiesCanPlay(const round::GameRules& rules)
{
    // Only the standard geometry and minimum word length with an empty language code pass.
    const round::GameRules standard = round::GameRules::standard();
    return rules.geometry == standard.geometry && rules.minWordLength == standard.minWordLength
           && rules.language.isEmpty();
}

bool RoundController::boardOfLanguage(const round::Letters& letters, QStringView code)
{
    // An unknown language code rejects the board.
    const round::Language* language = round::languageByCode(code);
    if (!language)
        return false;
    for (const QString& cell : letters) {
        // The first empty cell ends the check; cells after it are not looked at.
        if (cell.isEmpty())
            break;
        // Each cell must be exactly one character that the language accepts as a face; a
        // two-character cell fails.
        if (cell.size() != 1 || !language->isFace(cell.front()))
            return false;
    }
    return true;
}

void RoundController::rejectMessage(PlayerId from, const protocol::Malformed& what)
{
    m_link.reportMalformed(from, what);
}

bool RoundController::acceptRules(const protocol::Rules& m)
{
    if (canPlayLanguage(m.language)) {
        // Clearing the remembered refusal lets a later refusal of the same language be reported
        // again.
        m_refusedLanguage.clear();
        m_models.round.setRules(rulesOf(m));
        return true;
    }
    // Said once: the host sends the rules again before every start.
    if (m_refusedLanguage != m.language) {
        m_refusedLanguage = m.language;
        emit languageRefused(m.language);
        emit statusChanged();
    }
    return false;
}

void RoundController::handle(PlayerId from, const protocol::Word& m)
{
    // Every copy files every player's words by the same rules, in the order
    // the host relayed them, and so builds the same card.
    if (m_roleImpl->keepForView(from, m))
        return;
    // The role may keep the word for its view instead. Otherwise it is filed only on a copy in the
    // game, or a spectator copy, while a round is under way and not restarting.
    if ((!m_inGame && !isSpectator()) || !roundUnderWay() || m_phase == RoundPhase::Restarting)
        return;
    fileWord(from, m.word);
}

void RoundController::handle(PlayerId from, const protocol::Done& m)
{
    // Every copy notes it: the player's later words are not filed anywhere.
    if (m_roleImpl->keepForView(from, m))
        return;
    // The ledger counts Done before the role reacts, so the role sees the player already done.
    m_ledger.countDone(from);
    m_roleImpl->on(from, m);
}

void RoundController::spectatorLeft(PlayerId id) { m_roleImpl->spectatorLeft(id); }

}  // namespace zandle::multiplayer
