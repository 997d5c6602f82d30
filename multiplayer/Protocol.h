#pragma once

// The round protocol between copies of the game, as values.
//
// On the wire every message is what the session service carries: a 32-bit
// kind (3 = to everybody, 68 = to one player) and a text. A text that begins
// with the marker "<~~~>" is a protocol message; any other text is a line a
// person typed. Every message of the protocol is one value type below, with
// one encoder and one decoder (pure functions), so copies of earlier versions
// of the game read what this one writes and the other way round:
//
//   kind text                                        value
//   68   "<~~~>LANGUAGES=" [code "," ...]             Languages (to the host, just before the state request:
//                                                     the languages besides English this copy has a
//                                                     dictionary for, by code: "de,fr,pt-BR")
//   3    "<~~~>STATE<~~~>" ["RULES"]                  StateRequest (RULES: this copy plays the host's rules)
//   68   "<~~~>RULES=" w "x" h "," n ["," code]       Rules (host to a copy that said RULES: a board of w by h
//                                                     cells, words of n letters at least, in the language
//                                                     `code` (none: English); before every START and after
//                                                     the state answer)
//   68   "<~~~>STATE=" name "1" | "0"                 StateAnswer (host's name, a round runs)
//   3    "<~~~>START<~~~>" [id "," id ...]            Start (the round's players; none from old hosts)
//   3    "<~~~>TIME=" seconds ["<~~~>HOLD"]           RoundLength (90, 180 or 300; HOLD: play begins on PLAY)
//   3    "<~~~>DICE=" letters "<~~~>"                 Board (one face a cell, row by row, "Q" for the Qu
//                                                     face, "Ĳ" for the Dutch IJ face, Ä, Ñ ... as the
//                                                     language's letters: 16 on the 4×4 board, 25 or 36 on
//                                                     larger ones)
//   3    "<~~~>READY"                                 Ready (a handshake step acknowledged)
//   3    "<~~~>PLAY<~~~>"                             Play (every player has the board: play begins)
//   3    "<~~~>WORD=" word                            Word
//   3    "<~~~>DONE<~~~>"                             Done (a player's own round is over)
//   3    "<~~~>ENDGAME<~~~>"                          EndGame (the host ends the round)
//   3    "<~~~>SCORE" ["<~~~>" id ":" n "," ...]      Score (words the host filed per player)
//   3    "<~~~>RESTART<~~~>"                          Restart
//   3    "<~~~>ABORT<~~~>" ["ENDED"]                  Abort (a time-out; ENDED: ended before play)
//   68   "<~~~>WATCH=" seconds "," ms "<~~~>" letters     Watch (host to a spectator: the round in play, its
//        "<~~~>" id "," ... "<~~~>" id ":" word "," ...  length, the host's time left in ms, the board, the
//        "<~~~>" id "," ...                              players, the words filed so far, who is done)
//   68   "<~~~>FEATURES=" [name "," ...]               Features (to the host, first of all after joining:
//                                                     the messages below this copy reads that copies of
//                                                     the last version do not: "LEFTOUT,REMOVED")
//   68   "<~~~>LEFTOUT=" id ["<~~~>AWAY"]             LeftOut (host to the copies that read it: player
//                                                     `id` is left out of the round being started, as it
//                                                     did not answer in time, or (AWAY) as its connection
//                                                     was lost; its column goes, it plays the next round)
//   68   "<~~~>REMOVED=" id                           Removed (host to the copies that read it: the host
//                                                     removes player `id` from the session)
//   3    any other text                               ChatLine
//   68   any other text                               PrivateLine
//
// A received text is recognised by its tag alone (the first characters, as
// every version compares them); what follows a tag is read only where the
// table says so. The parts in brackets are this version's additions: older
// copies never send them and skip them when they read. Anything that fits no
// row is Malformed, with what was wrong: counted and reported, never dropped
// in silence.
//
// Rules: a copy of an older version never says RULES in its state request
// and never receives RULES=. It can play only the standard rules (4×4, three
// letters); a host playing others names it in no START and tells it why.
//
// Languages: the language is a field of RULES= that only copies which said
// LANGUAGES receive (a copy of the last version reads "w x h , n" and nothing
// more; it never says LANGUAGES). Under the English rules RULES= is what it
// always was. Under another language the host sends RULES= only to copies
// that said LANGUAGES; a copy that named that language plays, and a copy
// that did not (it has no dictionary for it) is told by the RULES= itself and
// shows a box naming the language; a copy that never said LANGUAGES is told
// in a private line. Neither is named in a START. An older host reads
// LANGUAGES as a tag it does not know (it counts it and goes on).
//
// Features: LEFTOUT= and REMOVED= go only to copies whose FEATURES= named
// them; a copy of the last version never says FEATURES (an older host counts
// it as a tag it does not know). Such a copy is told it was removed by a
// private line; a player left out of a start never hears why (its words are
// filed nowhere, as they come from no column).

#include "platform/session/SessionTypes.h"
#include "round/Board.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <variant>

namespace zandle::multiplayer {

using platform::session::PlayerId;

namespace protocol {

// ---- The wire format, written once -------------------------------------------

inline constexpr qint32 kKindEverybody = 3;
inline constexpr qint32 kKindPrivate = 68;

inline constexpr QStringView kMarker = u"<~~~>";

inline constexpr QStringView kStateRequestTag = u"<~~~>STATE";
inline constexpr QStringView kStateAnswerTag = u"<~~~>STATE=";
inline constexpr QStringView kStartTag = u"<~~~>START";
inline constexpr QStringView kTimeTag = u"<~~~>TIME=";
inline constexpr QStringView kDiceTag = u"<~~~>DICE=";
inline constexpr QStringView kReadyTag = u"<~~~>READY";
inline constexpr QStringView kPlayTag = u"<~~~>PLAY";
inline constexpr QStringView kWordTag = u"<~~~>WORD=";
inline constexpr QStringView kDoneTag = u"<~~~>DONE";
inline constexpr QStringView kEndGameTag = u"<~~~>ENDGAME";
inline constexpr QStringView kScoreTag = u"<~~~>SCORE";
inline constexpr QStringView kRestartTag = u"<~~~>RESTART";
inline constexpr QStringView kAbortTag = u"<~~~>ABORT";
inline constexpr QStringView kRulesTag = u"<~~~>RULES=";
inline constexpr QStringView kWatchTag = u"<~~~>WATCH=";
inline constexpr QStringView kLanguagesTag = u"<~~~>LANGUAGES=";
inline constexpr QStringView kFeaturesTag = u"<~~~>FEATURES=";
inline constexpr QStringView kLeftOutTag = u"<~~~>LEFTOUT=";
inline constexpr QStringView kRemovedTag = u"<~~~>REMOVED=";

// STATE: after the closing marker, the asker plays the host's rules.
inline constexpr QStringView kSpeaksRulesFlag = u"RULES";

// TIME=: after the seconds, play waits for the host's PLAY.
inline constexpr QStringView kHoldFlag = u"HOLD";
// ABORT: after the closing marker, the host ended the round before play.
inline constexpr QStringView kEndedFlag = u"ENDED";
// LEFTOUT=: after the player, its connection was lost (else it did not answer).
inline constexpr QStringView kAwayFlag = u"AWAY";

// FEATURES=: the names of what a copy reads beyond the last version.
inline constexpr QStringView kLeftOutFeature = u"LEFTOUT";
inline constexpr QStringView kRemovedFeature = u"REMOVED";

// ---- Bounds --------------------------------------------------------------------

// Players in a round: the score card's columns.
inline constexpr int kMaxRoundPlayers = 10;
// A word uses each cube of the largest board at most once, "QU" counting two letters.
inline constexpr int kMaxWordChars = 2 * round::kMaxCells;
// Sides of the boards a DICE= may carry.
inline constexpr int kMinBoardSide = 4;
// RULES=: the sides and the shortest word a board may have.
inline constexpr int kMaxBoardSide = round::kMaxBoardSide;
inline constexpr int kMinRulesWordLength = 3;
inline constexpr int kMaxRulesWordLength = 5;
// LANGUAGES= and RULES=: a language's code ("de", "pt-BR"): letters, digits
// and "-", at most this long; and how many codes a copy may name.
inline constexpr int kMaxLanguageCodeChars = 8;
inline constexpr int kMaxLanguages = 32;
// DICE= and WATCH=: a cell's face is one upper-case letter of Latin-1 or the
// IJ face (U+0132); which faces a round may show is its language's business.
inline constexpr char16_t kLastFaceCode = 0x0132;
// FEATURES=: how many names a copy may give, each of upper-case letters
// A..Z, at most this long (names this copy does not know are kept and unused).
inline constexpr int kMaxFeatures = 16;
inline constexpr int kMaxFeatureChars = 16;
// A player's words in one round, as SCORE counts them.
inline constexpr int kMaxWordCount = 100000;
// WATCH=: the host's time left, at most the longest round and its margin.
inline constexpr qint32 kMaxWatchRemainingMs = 3600 * 1000;

// ---- Time-outs ------------------------------------------------------------------

// A player of a round answers each step of its start (START, TIME=, DICE=, or
// a RESTART) within this, or it is left out of the round and the others start
// without it. A player whose connection is lost meanwhile is left out at once.
inline constexpr int kStartStepAnswerMs = 10000;
// A copy left out of this many starts in a row for not answering is marked in
// the host's list of players, for the host to remove.
inline constexpr int kUnansweredStartsToMark = 2;

// ---- Messages -------------------------------------------------------------------
//
// Each message type says how it goes on the wire (its kWire), and the
// variant Message below lists them all: the decoder's table, the kinds and
// the names for the log are made from that one list. A new message is a
// type here with its kWire, a place in Message, its reader and its writer
// (Protocol.cpp); the compiler names each of them that is missing.

// A message type's tag (the characters its text opens with; none for a line
// a person typed), the kind it goes out with, and its name in the log.
struct Wire {
    QStringView tag;
    qint32 kind = kKindEverybody;
    QStringView name;
};

struct StateRequest {
    static constexpr Wire kWire{kStateRequestTag, kKindEverybody, u"state request"};
    bool speaksRules = false;   // the asker plays the rules a RULES= gives (none from older copies)
    bool operator==(const StateRequest&) const = default;
};
struct Rules {
    static constexpr Wire kWire{kRulesTag, kKindPrivate, u"rules"};
    int width = 4;
    int height = 4;
    int minWordLength = 3;
    QString language;   // its code; empty: English (and nothing more on the wire)
    bool operator==(const Rules&) const = default;
};
struct Languages {
    static constexpr Wire kWire{kLanguagesTag, kKindPrivate, u"LANGUAGES="};
    QStringList codes;   // besides English, in the order the copy lists them
    bool operator==(const Languages&) const = default;
};
struct StateAnswer {
    static constexpr Wire kWire{kStateAnswerTag, kKindPrivate, u"state answer"};
    QString hostName;
    bool roundInProgress = false;
    bool operator==(const StateAnswer&) const = default;
};
struct Start {
    static constexpr Wire kWire{kStartTag, kKindEverybody, u"START"};
    // The round's players in score-card column order; none when an older host
    // names nobody (then everybody in the session plays).
    std::optional<QList<PlayerId>> players;
    bool operator==(const Start&) const = default;
};
struct RoundLength {
    static constexpr Wire kWire{kTimeTag, kKindEverybody, u"TIME="};
    int seconds = 0;          // round::kQuickieSeconds, kNormalSeconds or kExtendedSeconds
    bool holdsPlay = false;   // play begins on the host's Play, not on its own
    bool operator==(const RoundLength&) const = default;
};
struct Board {
    static constexpr Wire kWire{kDiceTag, kKindEverybody, u"DICE="};
    round::Letters letters;   // one face per cell ("Q" for the Qu face, "Ĳ" for IJ); then empty cells
    // How many cells the board has: the letters before the first empty cell.
    int cellCount() const;
    bool operator==(const Board&) const = default;
};
struct Ready {
    static constexpr Wire kWire{kReadyTag, kKindEverybody, u"READY"};
    bool operator==(const Ready&) const = default;
};
struct Play {
    static constexpr Wire kWire{kPlayTag, kKindEverybody, u"PLAY"};
    bool operator==(const Play&) const = default;
};
struct Word {
    static constexpr Wire kWire{kWordTag, kKindEverybody, u"WORD="};
    QString word;
    bool operator==(const Word&) const = default;
};
struct Done {
    static constexpr Wire kWire{kDoneTag, kKindEverybody, u"DONE"};
    bool operator==(const Done&) const = default;
};
struct EndGame {
    static constexpr Wire kWire{kEndGameTag, kKindEverybody, u"ENDGAME"};
    bool operator==(const EndGame&) const = default;
};
struct WordCount {
    PlayerId player = 0;
    int words = 0;
    bool operator==(const WordCount&) const = default;
};
struct Score {
    static constexpr Wire kWire{kScoreTag, kKindEverybody, u"SCORE"};
    // How many words the host filed for each player of the round, in column
    // order; none from an older host.
    std::optional<QList<WordCount>> counts;
    bool operator==(const Score&) const = default;
};
struct Restart {
    static constexpr Wire kWire{kRestartTag, kKindEverybody, u"RESTART"};
    bool operator==(const Restart&) const = default;
};
struct Abort {
    static constexpr Wire kWire{kAbortTag, kKindEverybody, u"ABORT"};
    bool endedBeforePlay = false;   // the host ended it; otherwise a time-out
    bool operator==(const Abort&) const = default;
};
struct FiledWord {
    PlayerId player = 0;
    QString word;
    bool operator==(const FiledWord&) const = default;
};
// What a spectator needs to watch a round in play (only to copies that
// watch, which are all of this version).
struct Watch {
    static constexpr Wire kWire{kWatchTag, kKindPrivate, u"WATCH="};
    int seconds = 0;            // the round's length
    qint32 remainingMs = 0;     // the host's time left (0: its round is over)
    round::Letters letters;     // as in DICE=
    QList<PlayerId> players;    // column order
    QList<FiledWord> words;     // filed so far, each player's in its order
    QList<PlayerId> done;       // players whose own round is over
    bool operator==(const Watch&) const = default;
};
// What a copy reads beyond the last version (see kLeftOutFeature ...).
struct Features {
    static constexpr Wire kWire{kFeaturesTag, kKindPrivate, u"FEATURES="};
    QStringList names;
    bool operator==(const Features&) const = default;
};
// A player is left out of the round being started (before play begins).
struct LeftOut {
    static constexpr Wire kWire{kLeftOutTag, kKindPrivate, u"LEFTOUT="};
    PlayerId player = 0;
    bool away = false;   // its connection was lost; otherwise it did not answer in time
    bool operator==(const LeftOut&) const = default;
};
// The host removes a player from the session.
struct Removed {
    static constexpr Wire kWire{kRemovedTag, kKindPrivate, u"REMOVED="};
    PlayerId player = 0;
    bool operator==(const Removed&) const = default;
};
struct ChatLine {
    static constexpr Wire kWire{{}, kKindEverybody, u"chat line"};
    QString text;
    bool operator==(const ChatLine&) const = default;
};
struct PrivateLine {
    static constexpr Wire kWire{{}, kKindPrivate, u"private line"};
    QString text;
    bool operator==(const PrivateLine&) const = default;
};

using Message = std::variant<StateRequest, StateAnswer, Start, RoundLength, Board, Ready, Play, Word, Done, EndGame,
                             Score, Restart, Abort, ChatLine, PrivateLine, Rules, Watch, Languages, Features, LeftOut,
                             Removed>;

// What was wrong with a received message.
enum class Fault {
    Unreadable,      // not a kind and a text, or bytes after the text
    UnknownKind,     // a kind other than 3 and 68
    UnknownTag,      // the marker, then no tag of the protocol
    WrongKind,       // a tag sent to everybody that goes to one player, or the other way round
    BadLength,       // TIME= with a number that is no round length
    BadBoard,        // DICE= without the faces of a 4×4, 5×5 or 6×6 board (or faces not of the round's language)
    BadPlayers,      // START with a list that is not 1..10 distinct non-zero ids
    BadCounts,       // SCORE with a list that is not id:count pairs
    BadStateAnswer,  // STATE= without its last character 0 or 1
    LongWord,        // WORD= longer than any word a board holds
    BadRules,        // RULES= without a square board of 4..6 cells a side and a shortest word of 3..5 letters (and a language code)
    BadLanguages,    // LANGUAGES= with something that is no list of language codes
    BadWatch,        // WATCH= without its length, time, board, players, words and ends
    FromSpectator,   // a spectator sent what only a player may (it may only ask for the state)
    BadFeatures,     // FEATURES= with something that is no list of names
    BadPlayer,       // LEFTOUT= or REMOVED= without a player id
};

struct Malformed {
    Fault fault = Fault::Unreadable;
    QString text;   // what was read (empty when nothing could be)
    bool operator==(const Malformed&) const = default;
};

using Decoded = std::variant<Message, Malformed>;

// ---- Encoding and decoding --------------------------------------------------------

// The kind a message goes out with.
qint32 kindOf(const Message& message);
// Its text. A typed line never carries the marker: each "<~~~>" in it goes
// out broken by a zero-width space after its "<", so it reads the same on
// every screen but no copy takes it for a protocol message.
QString textOf(const Message& message);
// The bytes the session service carries: the kind, then the text.
QByteArray encode(const Message& message);
// A kind and a text as received.
Decoded decode(qint32 kind, const QString& text);
// The bytes as received.
Decoded decode(const QByteArray& bytes);

// A short name of a message's type, and of a fault, for the log.
QString nameOf(const Message& message);
QString describe(Fault fault);

// Whether `code` has the shape of a language's code (see kMaxLanguageCodeChars).
bool isLanguageCode(QStringView code);
// Whether `c` may be a cell's face in DICE= (see kLastFaceCode).
bool isFaceCharacter(QChar c);

// What this version reads beyond the last one, as its FEATURES= names it.
QStringList featuresRead();

// A typed line with every marker broken (see textOf).
QString neutraliseMarkers(const QString& typed);

}  // namespace protocol
}  // namespace zandle::multiplayer
