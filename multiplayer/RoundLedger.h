#pragma once

// Who plays the current round, who has acknowledged and finished, and which
// words each of them has filed: the part of a multi-player round that every
// copy must decide alike. Plain data and rules, free of widgets.
//
// Every copy sees the session's messages in the one order the host relays
// them, and runs the same checks on them here, so every copy keeps the same
// words in the same columns and builds the same score card.

#include "multiplayer/Protocol.h"
#include "platform/session/SessionTypes.h"
#include "round/Board.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace zandle::multiplayer {

using platform::session::PlayerId;

// One player of a round: the session's player id and the name it heads its
// score-card column with.
struct RoundPlayer {
    PlayerId id = 0;
    QString name;
    bool operator==(const RoundPlayer&) const = default;
};

// Why a received word was not filed. Filed = it was.
enum class WordVerdict {
    Filed,
    NotInRound,   // the sender has no column in this round
    TooShort,     // fewer than three letters
    NotAWord,     // the dictionary does not know it
    NotOnBoard,   // no chain of touching cubes spells it
    Repeated,     // already in the sender's column
    AfterDone,    // the sender had already finished its round
    AfterScore,   // the host had already called the scores
};

class RoundLedger {
public:
    using WordCheck = std::function<bool(const QString& word)>;

    // A new round with these players, in column order (at most the card's ten
    // are kept). Forgets every acknowledgement, end and word of the last one.
    void begin(QList<RoundPlayer> players);
    // No round (left the session, or the round was aborted).
    void clear() { begin({}); }

    const QList<RoundPlayer>& players() const { return m_players; }
    QStringList names() const;
    // The player's column (0-based), or -1 when it does not play this round.
    int columnOf(PlayerId id) const;
    bool inRound(PlayerId id) const { return columnOf(id) >= 0; }

    // The host begins a handshake step: nobody has acknowledged it yet except
    // the players of the round who have left the session (they never will).
    // Returns how many that is.
    int beginStep();
    // An acknowledgement of the current handshake step. True when it counts:
    // the first one of this step from a player of the round.
    bool countReady(PlayerId id);
    // A player's end of its round. True when it counts: the first one from a
    // player of the round.
    bool countDone(PlayerId id);
    // A player of the round has left the session: it keeps its column, and
    // counts from now on as having acknowledged and ended (nobody waits for it).
    void playerLeft(PlayerId id);
    // A player of the round is left out of it before play begins (it did not
    // answer the start in time, or its connection was lost): its column goes,
    // with whatever it acknowledged; the columns after it move up.
    void leaveOut(PlayerId id);
    bool isDone(PlayerId id) const { return m_done.contains(id); }
    // `id` has acknowledged the current handshake step.
    bool isReady(PlayerId id) const { return m_ready.contains(id); }
    // Every player of the round but `except` (the host, who never answers
    // itself) has acknowledged the current step, or has ended its round.
    bool allReady(PlayerId except) const;
    bool allDone(PlayerId except) const;

    // The round's board as the host dealt it ("Q" or "QU" for the Qu face).
    // Received words are checked against this copy, which stays while the
    // main window clears its own board at the end of the round.
    void setBoard(const round::Letters& board) { m_board = board; }
    const round::Letters& board() const { return m_board; }
    // The rules the round's words are checked under (the board's shape, the
    // shortest word); the standard rules until set.
    void setRules(const round::GameRules& rules) { m_rules = rules; }
    const round::GameRules& rules() const { return m_rules; }

    // The host has called the scores: no word is filed after this.
    void closeWords() { m_closed = true; }
    bool wordsClosed() const { return m_closed; }

    // Files `word` from player `id` when it passes every check, in this order:
    // a player of the round, not finished, scores not called, as long as the
    // rules' shortest word, in the dictionary, spellable on the round's board along
    // touching cubes without reusing one, not already in the player's column.
    WordVerdict fileWord(PlayerId id, const QString& word, const WordCheck& isWord);

    // The words filed for a column, in filing order.
    QStringList words(int column) const;
    // Every word filed, of every player, in the order they were filed (the
    // order the players entered them, as the host relayed them).
    const QList<protocol::FiledWord>& filedInOrder() const { return m_filed; }

    // How many words are filed for each player, in column order.
    QList<protocol::WordCount> wordCounts() const;

    // Keeps the first `count` words filed for player `id` and returns the
    // others, in filing order. A player files its own words as it sends them;
    // those the host relayed only after its SCORE go again here.
    QStringList keepFirst(PlayerId id, int count);

private:
    QList<RoundPlayer> m_players;
    round::Letters m_board;
    round::GameRules m_rules = round::GameRules::standard();
    QList<QSet<QString>> m_words;
    QList<QStringList> m_order;
    QList<protocol::FiledWord> m_filed;
    QSet<PlayerId> m_ready;
    QSet<PlayerId> m_done;
    QSet<PlayerId> m_left;
    bool m_closed = false;
};

}  // namespace zandle::multiplayer
