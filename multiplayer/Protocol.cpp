/*
 * Turns round-protocol message values into wire texts and back. Each tagged message type has a
 * reader chosen by overload on As<T>, and textOf writes each type back. At compile time tagRows
 * builds a table of tag, kind and reader from the Message variant's types, sorted longest tag
 * first, and a static_assert checks that no tag is hidden by one compared before it. decode(bytes)
 * takes a kind and a text from a session message. decode(kind, text) treats text without the
 * marker as a typed line and otherwise gives it to the first reader whose tag opens it, which
 * checks bounds and returns the value or a Malformed naming the Fault.
 */
#include "multiplayer/Protocol.h"

#include "platform/session/Message.h"
#include "round/RoundState.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <type_traits>

namespace zandle::multiplayer::protocol {

namespace {

// Merges several lambdas into one visitor, so std::visit in textOf picks the lambda for each
// alternative's type.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// This deduction guide lets Overloaded{lambda, ...} deduce its base types from the lambdas.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Inserted after the "<" of a typed marker: invisible, and it breaks the marker.
constexpr char16_t kMarkerBreak = u'\u200B';

QString str(QStringView view) { return view.toString(); }

// It is constexpr so that eachTagReadable can compare tags inside the static_assert.
constexpr bool opensWith(QStringView text, QStringView prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (text[i] != prefix[i])
            return false;
    return true;
}

// What follows `tag` and a closing marker, or nothing when no closing marker follows.
std::optional<QStringView> afterClosingMarker(QStringView text, QStringView tag)
{
    // For "<~~~>STATE<~~~>RULES" with tag "<~~~>STATE" this returns "RULES"; a text that is just
    // the tag gives nullopt.
    const QStringView rest = text.mid(tag.size());
    if (!opensWith(rest, kMarker))
        return std::nullopt;
    return rest.mid(kMarker.size());
}

QString playerList(const QList<PlayerId>& players)
{
    QStringList ids;
    for (PlayerId id : players)
        ids << QString::number(id);
    return ids.join(u',');
}

std::optional<QList<PlayerId>> readPlayerList(QStringView list)
{
    QList<PlayerId> ids;
    // An empty list splits into one empty part whose toInt fails, so it is rejected; callers that
    // allow no list test for empty first.
    for (QStringView part : list.split(u',')) {
        bool ok = false;
        const PlayerId id = part.toInt(&ok);
        // Rejects unreadable or zero ids and repeats; because the size is checked before
        // appending, at most kMaxRoundPlayers ids are kept.
        if (!ok || id == 0 || ids.contains(id) || ids.size() >= kMaxRoundPlayers)
            return std::nullopt;
        ids << id;
    }
    return ids;
}

QString countList(const QList<WordCount>& counts)
{
    QStringList parts;
    for (const WordCount& c : counts)
        parts << QString::number(c.player) + u':' + QString::number(c.words);
    return parts.join(u',');
}

std::optional<QList<WordCount>> readCountList(QStringView list)
{
    QList<WordCount> counts;
    for (QStringView part : list.split(u',')) {
        const qsizetype colon = part.indexOf(u':');
        bool idOk = false;
        bool countOk = false;
        // colon > 0 demands a non-empty id, and without a colon both flags stay false; "7:12,9:0"
        // reads as {7,12},{9,0}.
        const PlayerId id = colon > 0 ? part.left(colon).toInt(&idOk) : 0;
        const int words = colon > 0 ? part.mid(colon + 1).toInt(&countOk) : -1;
        if (!idOk || !countOk || id == 0 || words < 0 || words > kMaxWordCount || counts.size() >= kMaxRoundPlayers)
            return std::nullopt;
        counts.append({id, words});
    }
    return counts;
}

QString boardText(const round::Letters& letters)
{
    QString out;
    for (const QString& cell : letters)
        out += cell.left(1);
    return out;
}

QString lengthText(int seconds) { return QString::number(seconds); }

Malformed malformed(Fault fault, const QString& text) { return Malformed{fault, text}; }

// ---- One reader per tag -------------------------------------------------------

// Picks a type's reader: read(As<Board>{}, text).
template <typename T>
struct As {};

using Reader = Decoded (*)(const QString& text);

Decoded read(As<StateAnswer>, const QString& text)
{
    // The host's name between the tag and the last character, the flag last.
    const QStringView rest = QStringView(text).mid(kStateAnswerTag.size());
    // The last character is the flag, so "<~~~>STATE=Host1" gives host name "Host" with a round
    // running; an empty name ("<~~~>STATE=0") is accepted.
    if (rest.isEmpty() || (rest.back() != u'0' && rest.back() != u'1'))
        return malformed(Fault::BadStateAnswer, text);
    return Message{StateAnswer{rest.chopped(1).toString(), rest.back() == u'1'}};
}

Decoded read(As<StateRequest>, const QString& text)
{
    const std::optional<QStringView> flag = afterClosingMarker(text, kStateRequestTag);
    // A missing marker or any flag other than exactly RULES gives speaksRules false; this reader
    // never reports a Malformed.
    return Message{StateRequest{flag && *flag == kSpeaksRulesFlag}};
}

Decoded read(As<Rules>, const QString& text)
{
    // w "x" h "," n, then "," and a language's code or nothing.
    const QStringView rest = QStringView(text).mid(kRulesTag.size());
    const qsizetype times = rest.indexOf(u'x');
    const qsizetype comma = rest.indexOf(u',');
    if (times <= 0 || comma <= times)
        return malformed(Fault::BadRules, text);
    // For "5x5,4,de": times is 1, comma is 3 and second is 5, giving width 5, height 5, 4 letters
    // and language "de"; with no second comma, letters runs to the end.
    const qsizetype second = rest.indexOf(u',', comma + 1);
    bool okWidth = false, okHeight = false, okLength = false;
    const int width = rest.left(times).toInt(&okWidth);
    const int height = rest.mid(times + 1, comma - times - 1).toInt(&okHeight);
    const int letters = rest.mid(comma + 1, second < 0 ? -1 : second - comma - 1).toInt(&okLength);
    // A trailing comma ("4x4,3,") leaves an empty code, which isLanguageCode rejects.
    const QStringView language = second < 0 ? QStringView() : rest.mid(second + 1);
    const auto side = [](bool ok, int n) { return ok && n >= kMinBoardSide && n <= kMaxBoardSide; };
    // Every board the rules deal is square: a copy told of another would
    // wait for a board that cannot come.
    if (!side(okWidth, width) || !side(okHeight, height) || width != height || !okLength || letters < kMinRulesWordLength
        || letters > kMaxRulesWordLength || (second >= 0 && !isLanguageCode(language)))
        return malformed(Fault::BadRules, text);
    return Message{Rules{width, height, letters, language.toString()}};
}

Decoded read(As<Languages>, const QString& text)
{
    // Codes separated by ",", none at all for a copy with English alone.
    const QStringView rest = QStringView(text).mid(kLanguagesTag.size());
    Languages languages;
    // An empty list is valid; without this test, split would yield one empty code and the text
    // would be rejected.
    if (rest.isEmpty())
        return Message{languages};
    for (QStringView code : rest.split(u',')) {
        if (!isLanguageCode(code) || languages.codes.size() >= kMaxLanguages
            || languages.codes.contains(code.toString()))
            return malformed(Fault::BadLanguages, text);
        languages.codes << code.toString();
    }
    return Message{languages};
}

Decoded read(As<Features>, const QString& text)
{
    // Names separated by ",", none at all for a copy that reads nothing new.
    const QStringView rest = QStringView(text).mid(kFeaturesTag.size());
    Features features;
    if (rest.isEmpty())
        return Message{features};
    for (QStringView name : rest.split(u',')) {
        // all_of is true for an empty name, so emptiness is tested separately below.
        const bool letters = std::all_of(name.begin(), name.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
        if (name.isEmpty() || name.size() > kMaxFeatureChars || !letters || features.names.size() >= kMaxFeatures
            || features.names.contains(name.toString()))
            return malformed(Fault::BadFeatures, text);
        features.names << name.toString();
    }
    return Message{features};
}

// A player id (not 0) and nothing after it, or the marker and what follows.
std::optional<PlayerId> readPlayerId(QStringView rest, QStringView* after = nullptr)
{
    // Without `after`, any marker makes the id unreadable; with it, the text past the marker is
    // handed back, so "12<~~~>AWAY" gives 12 and "AWAY".
    const qsizetype marker = rest.indexOf(kMarker);
    if (marker >= 0 && !after)
        return std::nullopt;
    bool ok = false;
    const PlayerId id = (marker < 0 ? rest : rest.left(marker)).toInt(&ok);
    if (!ok || id == 0)
        return std::nullopt;
    if (after)
        *after = marker < 0 ? QStringView() : rest.mid(marker + kMarker.size());
    return id;
}

Decoded read(As<LeftOut>, const QString& text)
{
    QStringView flag;
    const std::optional<PlayerId> id = readPlayerId(QStringView(text).mid(kLeftOutTag.size()), &flag);
    // The flag must be empty or exactly AWAY; "12<~~~>" leaves an empty flag and reads as not
    // away.
    if (!id || (!flag.isEmpty() && flag != kAwayFlag))
        return malformed(Fault::BadPlayer, text);
    return Message{LeftOut{*id, flag == kAwayFlag}};
}

Decoded read(As<Removed>, const QString& text)
{
    const std::optional<PlayerId> id = readPlayerId(QStringView(text).mid(kRemovedTag.size()));
    if (!id)
        return malformed(Fault::BadPlayer, text);
    return Message{Removed{*id}};
}

Decoded read(As<Start>, const QString& text)
{
    const std::optional<QStringView> list = afterClosingMarker(text, kStartTag);
    // No marker or an empty list gives a Start naming nobody, as older hosts send it; only a list
    // that fails to read is BadPlayers.
    if (!list || list->isEmpty())
        return Message{Start{}};
    const std::optional<QList<PlayerId>> ids = readPlayerList(*list);
    if (!ids)
        return malformed(Fault::BadPlayers, text);
    return Message{Start{ids}};
}

Decoded read(As<RoundLength>, const QString& text)
{
    // The seconds, up to the flag or the end: one of the rules' round lengths.
    const QStringView rest = QStringView(text).mid(kTimeTag.size());
    const qsizetype flagAt = rest.indexOf(kMarker);
    bool ok = false;
    const int seconds = (flagAt < 0 ? rest : rest.left(flagAt)).toInt(&ok);
    if (!ok || !round::GameRules::standard().isRoundLength(seconds))
        return malformed(Fault::BadLength, text);
    // flagAt > 0 requires digits before the marker; "<~~~>TIME=180<~~~>HOLD" gives 180 with
    // holdsPlay, and any other flag text just means no hold.
    const bool holds = flagAt > 0 && rest.mid(flagAt + kMarker.size()) == kHoldFlag;
    return Message{RoundLength{seconds, holds}};
}

Decoded read(As<Board>, const QString& text)
{
    // The faces after the tag, one a cell, as many as a square board has;
    // what follows them is not looked at.
    const QStringView rest = QStringView(text).mid(kDiceTag.size());
    qsizetype count = 0;
    // Counts the leading run of face characters, stopping at most one past kMaxCells.
    while (count < rest.size() && count <= round::kMaxCells && isFaceCharacter(rest[count]))
        ++count;
    bool square = false;
    // The count must be the square of a side from kMinBoardSide to round::kMaxBoardSide: 25 faces
    // pass as 5×5, while 20 fail.
    for (int side = kMinBoardSide; side <= round::kMaxBoardSide; ++side)
        square = square || count == side * side;
    if (!square)
        return malformed(Fault::BadBoard, text);
    Board board;
    for (qsizetype i = 0; i < count; ++i)
        board.letters[std::size_t(i)] = QString(rest[i]);
    return Message{board};
}

Decoded read(As<Ready>, const QString&) { return Message{Ready{}}; }
Decoded read(As<Play>, const QString&) { return Message{Play{}}; }

Decoded read(As<Word>, const QString& text)
{
    const QString word = text.mid(kWordTag.size());
    // Only the length is checked, so an empty word or one with any characters is accepted.
    if (word.size() > kMaxWordChars)
        return malformed(Fault::LongWord, text);
    return Message{Word{word}};
}

Decoded read(As<Done>, const QString&) { return Message{Done{}}; }
Decoded read(As<EndGame>, const QString&) { return Message{EndGame{}}; }

Decoded read(As<Score>, const QString& text)
{
    const std::optional<QStringView> list = afterClosingMarker(text, kScoreTag);
    if (!list || list->isEmpty())
        return Message{Score{}};
    const std::optional<QList<WordCount>> counts = readCountList(*list);
    if (!counts)
        return malformed(Fault::BadCounts, text);
    return Message{Score{counts}};
}

Decoded read(As<Restart>, const QString&) { return Message{Restart{}}; }

Decoded read(As<Abort>, const QString& text)
{
    const std::optional<QStringView> flag = afterClosingMarker(text, kAbortTag);
    // As with STATE, a missing or different flag gives false rather than a Malformed.
    return Message{Abort{flag && *flag == kEndedFlag}};
}

Decoded read(As<Watch>, const QString& text)
{
    // Splitting at each marker must give exactly five parts: times, board, players, words and
    // done; the last two may be empty.
    const QList<QStringView> parts = QStringView(text).mid(kWatchTag.size()).split(kMarker);
    const auto bad = [&] { return malformed(Fault::BadWatch, text); };
    if (parts.size() != 5)
        return bad();
    Watch w;
    const QList<QStringView> times = parts[0].split(u',');
    bool okSeconds = false, okMs = false;
    if (times.size() != 2)
        return bad();
    w.seconds = times[0].toInt(&okSeconds);
    w.remainingMs = times[1].toInt(&okMs);
    if (!okSeconds || !okMs || !round::GameRules::standard().isRoundLength(w.seconds) || w.remainingMs < 0
        || w.remainingMs > kMaxWatchRemainingMs)
        return bad();
    // Reuses the Board reader by restoring the DICE= tag. The size test also rejects trailing
    // characters, which that reader would ignore.
    const Decoded board = read(As<Board>{}, str(kDiceTag) + parts[1].toString());
    if (!std::holds_alternative<Message>(board) || parts[1].size() != std::get<Board>(std::get<Message>(board)).cellCount())
        return bad();
    w.letters = std::get<Board>(std::get<Message>(board)).letters;
    const std::optional<QList<PlayerId>> players = readPlayerList(parts[2]);
    if (!players)
        return bad();
    w.players = *players;
    if (!parts[3].isEmpty()) {
        for (QStringView entry : parts[3].split(u',')) {
            const qsizetype colon = entry.indexOf(u':');
            bool ok = false;
            const PlayerId id = colon > 0 ? entry.left(colon).toInt(&ok) : 0;
            const QStringView word = colon > 0 ? entry.mid(colon + 1) : QStringView();
            // Each entry is "id:word", where the id must be among the round's players and the word
            // must be 1 to kMaxWordChars letters.
            if (!ok || !w.players.contains(id) || word.isEmpty() || word.size() > kMaxWordChars
                || !std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); }))
                return bad();
            w.words.append({id, word.toString()});
        }
    }
    if (!parts[4].isEmpty()) {
        const std::optional<QList<PlayerId>> done = readPlayerList(parts[4]);
        // Every done id must also be one of the round's players.
        if (!done || !std::all_of(done->begin(), done->end(), [&](PlayerId id) { return w.players.contains(id); }))
            return bad();
        w.done = *done;
    }
    return Message{w};
}

QString watchText(const Watch& m)
{
    const QString close = str(kMarker);
    QStringList words;
    for (const FiledWord& f : m.words)
        words << QString::number(f.player) + u':' + f.word;
    // Writes the five parts in the order read(As<Watch>) expects; empty word or done lists leave
    // empty parts between markers.
    return str(kWatchTag) + QString::number(m.seconds) + u',' + QString::number(m.remainingMs) + close
           + boardText(m.letters) + close + playerList(m.players) + close + words.join(u',') + close
           + playerList(m.done);
}

// ---- The decoder's table, made from the list of messages ------------------------

// A message type read by its tag (a typed line has none).
template <typename T>
concept Tagged = !T::kWire.tag.isEmpty();

// One decoder row: the tag to match, the kind it must arrive with, and the reader for the rest.
struct TagRow {
    QStringView tag;
    qint32 kind = 0;
    Reader read = nullptr;
};

// A row for every message type with a tag, in the order receivers compare
// them: the first whose tag opens the text decides, so a tag comes before
// every tag it opens with (STATE= before STATE).
template <typename... Types>
constexpr auto tagRows(std::type_identity<std::variant<Types...>>)
{
    // The fold counts the Tagged types, so the array has exactly one row per tagged message type.
    std::array<TagRow, (std::size_t(0) + ... + std::size_t(Tagged<Types>))> rows{};
    std::size_t next = 0;
    const auto add = [&]<typename T>(std::type_identity<T>) {
        if constexpr (Tagged<T>) {
            // The lambda captures nothing, so it converts to a plain Reader pointer with T fixed
            // at compile time.
            const Reader reader = [](const QString& text) { return read(As<T>{}, text); };
            rows[next++] = TagRow{T::kWire.tag, T::kWire.kind, reader};
        }
    };
    (add(std::type_identity<Types>{}), ...);
    // Sorting longest first puts "<~~~>STATE=" before "<~~~>STATE"; tags of equal length can only
    // clash by being identical, which eachTagReadable rejects.
    std::sort(rows.begin(), rows.end(), [](const TagRow& a, const TagRow& b) { return a.tag.size() > b.tag.size(); });
    return rows;
}

constexpr auto kTags = tagRows(std::type_identity<Message>{});

// Two message types with one tag, or a tag compared after one it opens
// with, would leave a type that can never be read.
constexpr bool eachTagReadable()
{
    // A later tag that opens with an earlier one would never be reached. Under longest-first order
    // this catches identical tags.
    for (std::size_t i = 0; i < kTags.size(); ++i)
        for (std::size_t j = i + 1; j < kTags.size(); ++j)
            if (opensWith(kTags[j].tag, kTags[i].tag))
                return false;
    return true;
}
static_assert(eachTagReadable(), "a message type's tag is another's, or opens with one compared before it");

}  // namespace

bool isLanguageCode(QStringView code)
{
    // Allows 1 to kMaxLanguageCodeChars characters that neither start nor end with "-"; "pt-BR"
    // passes and "-de" fails.
    if (code.isEmpty() || code.size() > kMaxLanguageCodeChars || code.front() == u'-' || code.back() == u'-')
        return false;
    return std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
}

bool isFaceCharacter(QChar c)
{
    // Anything above U+0132 fails at once, so only the IJ face lies outside Latin-1.
    if (c.unicode() > kLastFaceCode)
        return false;
    // Latin-1's upper-case letters (A-Z, À-Þ but ×), and the IJ face.
    return c.unicode() == kLastFaceCode || (c.unicode() < 0x100 && c.isUpper() && c.isLetter());
}

QStringList featuresRead() { return {str(kLeftOutFeature), str(kRemovedFeature)}; }

QString neutraliseMarkers(const QString& typed)
{
    QString out = typed;
    // The broken form is "<", a zero-width space, then "~~~>".
    const QString broken = QStringLiteral("<") + QChar(kMarkerBreak) + str(kMarker.mid(1));
    out.replace(str(kMarker), broken);
    return out;
}

int Board::cellCount() const
{
    // The first empty cell ends the board; if no cell is empty, the count is the array's full
    // size.
    const auto empty = std::find_if(letters.begin(), letters.end(), [](const QString& cell) { return cell.isEmpty(); });
    return int(empty - letters.begin());
}

qint32 kindOf(const Message& message)
{
    // The kind comes from the alternative's type, so a message can never go out with a kind other
    // than its kWire's.
    return std::visit([](const auto& m) { return std::remove_cvref_t<decltype(m)>::kWire.kind; }, message);
}

QString textOf(const Message& message)
{
    const QString close = str(kMarker);
    return std::visit(
        Overloaded{
            [&](const StateRequest& m) {
                return str(kStateRequestTag) + close + (m.speaksRules ? str(kSpeaksRulesFlag) : QString());
            },
            [&](const Rules& m) {
                // Rules{5,5,4,"de"} becomes "<~~~>RULES=5x5,4,de", and under English it becomes
                // "<~~~>RULES=5x5,4".
                return str(kRulesTag) + QStringLiteral("%1x%2,%3").arg(m.width).arg(m.height).arg(m.minWordLength)
                       + (m.language.isEmpty() ? QString() : u',' + m.language);
            },
            [&](const Languages& m) { return str(kLanguagesTag) + m.codes.join(u','); },
            [&](const StateAnswer& m) {
                // The flag follows the name directly, and the reader takes it back off the end.
                return str(kStateAnswerTag) + m.hostName + (m.roundInProgress ? u'1' : u'0');
            },
            [&](const Start& m) {
                return str(kStartTag) + close + (m.players ? playerList(*m.players) : QString());
            },
            [&](const RoundLength& m) {
                return str(kTimeTag) + lengthText(m.seconds) + (m.holdsPlay ? close + str(kHoldFlag) : QString());
            },
            [&](const Board& m) { return str(kDiceTag) + boardText(m.letters) + close; },
            [&](const Ready&) { return str(kReadyTag); },
            [&](const Play&) { return str(kPlayTag) + close; },
            [&](const Word& m) { return str(kWordTag) + m.word; },
            [&](const Done&) { return str(kDoneTag) + close; },
            [&](const EndGame&) { return str(kEndGameTag) + close; },
            [&](const Score& m) { return str(kScoreTag) + (m.counts ? close + countList(*m.counts) : QString()); },
            [&](const Restart&) { return str(kRestartTag) + close; },
            [&](const Abort& m) { return str(kAbortTag) + close + (m.endedBeforePlay ? str(kEndedFlag) : QString()); },
            [&](const ChatLine& m) { return neutraliseMarkers(m.text); },
            [&](const PrivateLine& m) { return neutraliseMarkers(m.text); },
            [&](const Watch& m) { return watchText(m); },
            [&](const Features& m) { return str(kFeaturesTag) + m.names.join(u','); },
            [&](const LeftOut& m) {
                return str(kLeftOutTag) + QString::number(m.player) + (m.away ? close + str(kAwayFlag) : QString());
            },
            [&](const Removed& m) { return str(kRemovedTag) + QString::number(m.player); },
        },
        message);
}

QByteArray encode(const Message& message)
{
    platform::session::Message out;
    // The kind is written before the text, the order decode(bytes) reads them in.
    out.writeLong(kindOf(message));
    out.writeString(textOf(message));
    return out.bytes();
}

Decoded decode(qint32 kind, const QString& text)
{
    // An unknown kind is rejected before the text is looked at.
    if (kind != kKindEverybody && kind != kKindPrivate)
        return malformed(Fault::UnknownKind, text);
    // Text without the marker is a typed line, and the kind alone decides chat or private.
    if (!opensWith(text, kMarker)) {
        if (kind == kKindPrivate)
            return Message{PrivateLine{text}};
        return Message{ChatLine{text}};
    }
    for (const TagRow& row : kTags) {
        if (!opensWith(text, row.tag))
            continue;
        // The first matching tag decides; a wrong kind ends the search instead of trying shorter
        // tags.
        if (row.kind != kind)
            return malformed(Fault::WrongKind, text);
        return row.read(text);
    }
    // The text has the marker but no known tag.
    return malformed(Fault::UnknownTag, text);
}

Decoded decode(const QByteArray& bytes)
{
    platform::session::Message in(bytes);
    const auto kind = in.readLong();
    // A failed read gives an empty optional; bytes left after the text are reported too, keeping
    // the text that was read.
    if (!kind)
        return malformed(Fault::Unreadable, {});
    const auto text = in.readString();
    if (!text)
        return malformed(Fault::Unreadable, {});
    if (!in.atEnd())
        return malformed(Fault::Unreadable, *text);
    return decode(*kind, *text);
}

QString nameOf(const Message& message)
{
    return std::visit([](const auto& m) { return std::remove_cvref_t<decltype(m)>::kWire.name.toString(); },
                      message);
}

QString describe(Fault fault)
{
    switch (fault) {
    case Fault::Unreadable: return QStringLiteral("not a kind and a text");
    case Fault::UnknownKind: return QStringLiteral("a kind other than 3 and 68");
    case Fault::UnknownTag: return QStringLiteral("no tag of the round protocol");
    case Fault::WrongKind: return QStringLiteral("a tag sent with the wrong kind");
    case Fault::BadLength: return QStringLiteral("a round length other than 90, 180 and 300");
    case Fault::BadBoard: return QStringLiteral("a board without the faces of a square board in the round's language");
    case Fault::BadPlayers: return QStringLiteral("a malformed list of players");
    case Fault::BadCounts: return QStringLiteral("a malformed list of word counts");
    case Fault::BadStateAnswer: return QStringLiteral("a state answer without its flag");
    case Fault::LongWord: return QStringLiteral("a word longer than a board holds");
    case Fault::BadRules: return QStringLiteral("rules no board of the game has");
    case Fault::BadLanguages: return QStringLiteral("a malformed list of languages");
    case Fault::BadWatch: return QStringLiteral("a malformed view of the round for a spectator");
    case Fault::FromSpectator: return QStringLiteral("a message only a player may send, from a spectator");
    case Fault::BadFeatures: return QStringLiteral("a malformed list of features");
    case Fault::BadPlayer: return QStringLiteral("a message about a player without its id");
    }
    // Reached only for a value outside the enum, which gets an empty description.
    return {};
}

}  // namespace zandle::multiplayer::protocol
