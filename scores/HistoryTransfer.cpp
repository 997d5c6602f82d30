/*
 * Converts recorded rounds to and from export files. roundObject turns a round into a JSON object.
 * writeHistoryJson and writeHistoryCsv pull rounds one at a time from a `next` callback and write
 * them straight to the device. HistoryJsonReader reads an export back through a staged State that
 * takes the file in 256 KiB chunks. For each round it captures that round's bytes, parses them
 * with QJsonDocument and checks every value with Reader against fixed bounds and the round's
 * language. Each next() call yields at most one round; nullopt marks the end or a failure, and
 * error() tells the two apart. readHistoryJson runs the same reader over bytes held in memory and
 * keeps either every round or none.
 */
#include "scores/HistoryTransfer.h"

#include "round/Language.h"

#include <QBuffer>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cstring>

namespace zandle::scores {

namespace {

// Bounds a round read from a file must keep.
constexpr int kMaxPlayers = 10;
// Upper bounds for values read back; integer(), text() and array() reject anything beyond them.
constexpr int kMaxWordsPerPlayer = 10000;
constexpr int kMaxPossibleWords = 200000;
// A day in seconds (86400), the bound for round lengths, played time and a word's second.
constexpr int kMaxSeconds = 24 * 3600;
constexpr int kMaxNameLength = 200;
constexpr int kMaxPoints = 10000000;

// Writes UTC with milliseconds; Reader::round parses the same format and converts the result to
// UTC again.
QString isoUtc(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// What an exported round's mode may be, for a message: "neither timed nor findThemAll".
QString noneOfTheModes()
{
    // Collects the export names of every round mode. With two modes this gives "neither A nor B";
    // otherwise it gives "none of A, B, C".
    QStringList names;
    for (const round::RoundModeRow& row : round::kRoundModes)
        names << QString::fromLatin1(row.exportName);
    if (names.size() == 2)
        return QStringLiteral("neither %1 nor %2").arg(names[0], names[1]);
    return QStringLiteral("none of %1").arg(names.join(QStringLiteral(", ")));
}

// Writes exactly the keys that Reader::rules expects. The mode is written by its export name,
// which modeNamed maps back when reading.
QJsonObject rulesObject(const round::GameRules& rules)
{
    QJsonObject o;
    o[QLatin1String("width")] = rules.geometry.width();
    o[QLatin1String("height")] = rules.geometry.height();
    o[QLatin1String("minWordLength")] = rules.minWordLength;
    o[QLatin1String("mode")] = QString::fromLatin1(round::modeRow(rules.mode).exportName);
    o[QLatin1String("language")] = rules.language;
    o[QLatin1String("cubes")] = QJsonArray::fromStringList(rules.cubes);
    // Always three lengths; the reader rejects any other count.
    o[QLatin1String("roundLengths")] =
        QJsonArray{rules.roundLengths[0], rules.roundLengths[1], rules.roundLengths[2]};
    return o;
}

// Writes every field Reader::round checks. Players and their words keep their order.
QJsonObject roundObject(const RoundRecord& r)
{
    QJsonObject o;
    o[QLatin1String("started")] = isoUtc(r.started);
    o[QLatin1String("lengthSeconds")] = r.lengthSeconds;
    o[QLatin1String("playedSeconds")] = r.playedSeconds;
    o[QLatin1String("multiPlayer")] = r.multiPlayer;
    o[QLatin1String("rules")] = rulesObject(r.rules);
    // The board goes out as text; reading rebuilds it with boardFromText against the rules'
    // geometry and language.
    o[QLatin1String("board")] = r.boardText();
    QJsonArray players;
    for (const RecordedPlayer& p : r.players) {
        QJsonArray words;
        for (const RecordedWord& w : p.words)
            words.append(QJsonObject{{QLatin1String("word"), w.word},
                                     {QLatin1String("second"), w.second},
                                     {QLatin1String("points"), w.points},
                                     {QLatin1String("cancelled"), w.cancelled}});
        players.append(QJsonObject{{QLatin1String("name"), p.name},
                                   {QLatin1String("self"), p.self},
                                   {QLatin1String("score"), p.score},
                                   {QLatin1String("words"), words}});
    }
    o[QLatin1String("players")] = players;
    o[QLatin1String("possibleWords")] = QJsonArray::fromStringList(r.possibleWords);
    o[QLatin1String("possiblePoints")] = r.possiblePoints;
    return o;
}

// ---- Reading, every value checked -------------------------------------------------

struct Reader {
    // Holds the first failure only; later failures leave it alone.
    QString error;

    // Returns false so that checks can end with `return fail(...)`. Because only the earliest
    // fault is kept, a chain of failing checks reports the one that failed first.
    bool fail(const QString& what)
    {
        if (error.isEmpty())
            error = what;
        return false;
    }

    // JSON numbers arrive as doubles, so the value must be whole and within [low, high]. For
    // example, 90.0 gives 90, 3.5 fails because qint64(3.5) is 3, and 100000 fails against a high
    // of 86400.
    bool integer(const QJsonObject& o, const char* key, int low, int high, int* out)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble())
            return fail(QStringLiteral("\"%1\" is missing or not a number").arg(QLatin1String(key)));
        const double d = v.toDouble();
        if (d != double(qint64(d)) || d < low || d > high)
            return fail(QStringLiteral("\"%1\" is out of range").arg(QLatin1String(key)));
        *out = int(d);
        return true;
    }

    bool boolean(const QJsonObject& o, const char* key, bool* out)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool())
            return fail(QStringLiteral("\"%1\" is missing or not true/false").arg(QLatin1String(key)));
        *out = v.toBool();
        return true;
    }

    // The length is checked after the copy, so `out` holds the long text even when this fails.
    bool text(const QJsonObject& o, const char* key, int maxLength, QString* out)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            return fail(QStringLiteral("\"%1\" is missing or not a text").arg(QLatin1String(key)));
        *out = v.toString();
        if (out->size() > maxLength)
            return fail(QStringLiteral("\"%1\" is too long").arg(QLatin1String(key)));
        return true;
    }

    // The size is checked after the copy; a list with too many entries fails with "too many
    // entries".
    bool array(const QJsonObject& o, const char* key, int maxSize, QJsonArray* out)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isArray())
            return fail(QStringLiteral("\"%1\" is missing or not a list").arg(QLatin1String(key)));
        *out = v.toArray();
        if (out->size() > maxSize)
            return fail(QStringLiteral("\"%1\" has too many entries").arg(QLatin1String(key)));
        return true;
    }

    // Upper-case letters of the language (faces: its two-letter faces too).
    static bool isWord(const QString& w, int maxLength, const round::Language& language, bool faces = false)
    {
        // Empty and over-long words are rejected first. Then each character must be one of the
        // language's letters, or, with `faces`, a face of its cubes.
        if (w.isEmpty() || w.size() > maxLength)
            return false;
        for (QChar c : w)
            if (faces ? !language.isFace(c) : !language.letters.contains(c))
                return false;
        return true;
    }

    // Each entry must be a text made of the language's letters, at most twice kMaxCells characters
    // long.
    bool words(const QJsonArray& list, const round::Language& language, QStringList* out)
    {
        for (const QJsonValue& v : list) {
            if (!v.isString() || !isWord(v.toString(), round::kMaxCells * 2, language))
                return fail(QStringLiteral("a word is not upper-case letters"));
            out->append(v.toString());
        }
        return true;
    }

    // The order matters: the language is read before the cubes because each cube is checked
    // against that language's faces.
    bool rules(const QJsonObject& o, round::GameRules* out)
    {
        int width = 0, height = 0;
        if (!integer(o, "width", 2, round::kMaxBoardSide, &width)
            || !integer(o, "height", 2, round::kMaxBoardSide, &height)
            || !integer(o, "minWordLength", 1, round::kMaxCells * 2, &out->minWordLength))
            return false;
        out->geometry = round::BoardGeometry(width, height);
        QString mode;
        if (!text(o, "mode", 20, &mode))
            return false;
        const std::optional<round::RoundMode> named = round::modeNamed(&round::RoundModeRow::exportName, mode);
        if (!named)
            return fail(QStringLiteral("\"mode\" is %1").arg(noneOfTheModes()));
        out->mode = *named;
        if (!text(o, "language", 40, &out->language))
            return false;
        const round::Language* const language = round::languageByCode(out->language);
        if (!language)
            return fail(QStringLiteral("\"language\" is not a language this program knows"));
        QJsonArray cubes;
        if (!array(o, "cubes", round::kMaxCells, &cubes))
            return false;
        out->cubes.clear();
        for (const QJsonValue& v : cubes) {
            if (!v.isString() || !isWord(v.toString(), round::kCubeFaces, *language, true))
                return fail(QStringLiteral("a cube is not letters"));
            out->cubes.append(v.toString());
        }
        QJsonArray lengths;
        // When there are more than three entries, array() has already kept its "too many entries"
        // message, so this message only appears for fewer than three.
        if (!array(o, "roundLengths", 3, &lengths) || lengths.size() != 3)
            return fail(QStringLiteral("\"roundLengths\" does not hold three lengths"));
        for (int i = 0; i < 3; ++i) {
            const double d = lengths[i].toDouble(-1);
            if (!lengths[i].isDouble() || d != double(int(d)) || d < 0 || d > kMaxSeconds)
                return fail(QStringLiteral("a round length is out of range"));
            out->roundLengths[std::size_t(i)] = int(d);
        }
        return true;
    }

    // Rules come before the board and the words, because the board needs the geometry and
    // language, and the words need the language's letters.
    bool round(const QJsonObject& o, RoundRecord* r)
    {
        QString started;
        if (!text(o, "started", 40, &started))
            return false;
        r->started = QDateTime::fromString(started, Qt::ISODateWithMs);
        if (!r->started.isValid())
            return fail(QStringLiteral("\"started\" is not a date and time"));
        r->started = r->started.toUTC();
        if (!integer(o, "lengthSeconds", 0, kMaxSeconds, &r->lengthSeconds)
            || !integer(o, "playedSeconds", 0, kMaxSeconds, &r->playedSeconds)
            || !boolean(o, "multiPlayer", &r->multiPlayer))
            return false;
        const QJsonValue rulesValue = o.value(QLatin1String("rules"));
        if (!rulesValue.isObject())
            return fail(QStringLiteral("\"rules\" is missing"));
        if (!rules(rulesValue.toObject(), &r->rules))
            return false;
        // Cannot be null here: rules() has already failed for any unknown language code.
        const round::Language* const language = round::languageByCode(r->rules.language);  // known: rules() checked it
        QString boardText;
        if (!text(o, "board", round::kMaxCells, &boardText))
            return false;
        const auto board = boardFromText(r->rules.geometry, r->rules.language, boardText);
        if (!board)
            return fail(QStringLiteral("\"board\" does not fit the board's size"));
        r->board = *board;
        QJsonArray players;
        if (!array(o, "players", kMaxPlayers, &players))
            return false;
        // A round needs at least one player; an empty list is refused even though array() accepts
        // it.
        if (players.isEmpty())
            return fail(QStringLiteral("a round has no player"));
        for (const QJsonValue& pv : players) {
            if (!pv.isObject())
                return fail(QStringLiteral("a player is not an object"));
            const QJsonObject po = pv.toObject();
            RecordedPlayer p;
            QJsonArray words;
            if (!text(po, "name", kMaxNameLength, &p.name) || !boolean(po, "self", &p.self)
                || !integer(po, "score", 0, kMaxPoints, &p.score)
                || !array(po, "words", kMaxWordsPerPlayer, &words))
                return false;
            for (const QJsonValue& wv : words) {
                if (!wv.isObject())
                    return fail(QStringLiteral("a word is not an object"));
                const QJsonObject wo = wv.toObject();
                RecordedWord w;
                if (!text(wo, "word", round::kMaxCells * 2, &w.word) || !integer(wo, "second", 0, kMaxSeconds, &w.second)
                    || !integer(wo, "points", 0, kMaxPoints, &w.points) || !boolean(wo, "cancelled", &w.cancelled))
                    return false;
                // text() has bounded the length; this checks that every character is one of the
                // language's letters.
                if (!isWord(w.word, round::kMaxCells * 2, *language))
                    return fail(QStringLiteral("a word is not upper-case letters"));
                p.words.append(w);
            }
            r->players.append(p);
        }
        QJsonArray possible;
        // The possible words are checked against the same language as the players' words.
        if (!array(o, "possibleWords", kMaxPossibleWords, &possible) || !words(possible, *language, &r->possibleWords)
            || !integer(o, "possiblePoints", 0, kMaxPoints, &r->possiblePoints))
            return false;
        return true;
    }
};

// A CSV cell: quoted, quotes doubled. A cell a spreadsheet would take for a
// formula (a player's name is whatever a peer typed) gets a leading
// apostrophe, so opening the file never runs anything.
QByteArray csvCell(const QString& value)
{
    // For example, a name `=SUM(A1)` becomes `"'=SUM(A1)"`, and `a"b` becomes `"a""b"`. The
    // apostrophe is added before quotes are doubled, so it sits inside the quotes.
    QString v = value;
    if (!v.isEmpty() && QStringLiteral("=+-@\t\r").contains(v.front()))
        v.prepend(QLatin1Char('\''));
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + v.toUtf8() + '"';
}

}  // namespace

// Compact, so each round takes one line of the export.
QByteArray roundToJson(const RoundRecord& round)
{
    return QJsonDocument(roundObject(round)).toJson(QJsonDocument::Compact);
}

// Writes the header, then each round with ",\n" before all but the first, then "\n]}\n". An empty
// history gives `"rounds":[\n\n]}`. Any short write returns false at once, leaving whatever was
// already written on the device.
bool writeHistoryJson(QIODevice& out, const std::function<const RoundRecord*()>& next)
{
    // Round by round, so a long history is never held twice in memory.
    QByteArray head = QByteArrayLiteral("{\"format\":\"") + kHistoryJsonFormat + QByteArrayLiteral("\",\"version\":")
        + QByteArray::number(kHistoryJsonVersion) + QByteArrayLiteral(",\"rounds\":[\n");
    if (out.write(head) != head.size())
        return false;
    bool first = true;
    while (const RoundRecord* r = next()) {
        QByteArray line = (first ? QByteArray() : QByteArrayLiteral(",\n")) + roundToJson(*r);
        first = false;
        if (out.write(line) != line.size())
            return false;
    }
    const QByteArray tail = QByteArrayLiteral("\n]}\n");
    return out.write(tail) == tail.size();
}

// One line per player, so a round with three players gives three lines that repeat the round's own
// cells. Lines end in CRLF; numbers and yes/no stay unquoted.
bool writeHistoryCsv(QIODevice& out, const std::function<const RoundRecord*()>& next)
{
    const QByteArray header = QByteArrayLiteral(
        "started_utc,rules,board,players,length_seconds,played_seconds,player,this_player,score,words,"
        "cancelled_words,word_list,possible_words,possible_points\r\n");
    if (out.write(header) != header.size())
        return false;
    while (const RoundRecord* r = next()) {
        // The rules cell shows the description when the round's key parses, and the raw key when
        // it does not.
        const auto rules = parseRuleSetKey(ruleSetKey(*r));
        for (const RecordedPlayer& p : r->players) {
            // Cancelled words are counted, yet they still appear in the word list along with the
            // rest.
            int cancelled = 0;
            QStringList list;
            for (const RecordedWord& w : p.words) {
                cancelled += w.cancelled ? 1 : 0;
                list << w.word;
            }
            QList<QByteArray> cells = {
                csvCell(isoUtc(r->started)),
                csvCell(rules ? rules->description() : ruleSetKey(*r)),
                csvCell(r->boardText()),
                csvCell(r->multiPlayer ? QStringLiteral("multi") : QStringLiteral("single")),
                QByteArray::number(r->lengthSeconds),
                QByteArray::number(r->playedSeconds),
                csvCell(p.name),
                p.self ? QByteArrayLiteral("yes") : QByteArrayLiteral("no"),
                QByteArray::number(p.score),
                QByteArray::number(p.words.size()),
                QByteArray::number(cancelled),
                csvCell(list.join(QLatin1Char(' '))),
                QByteArray::number(r->possibleWords.size()),
                QByteArray::number(r->possiblePoints),
            };
            const QByteArray line = cells.join(',') + QByteArrayLiteral("\r\n");
            if (out.write(line) != line.size())
                return false;
        }
    }
    return true;
}

// ---- Reading a file a round at a time ---------------------------------------------------

struct HistoryJsonReader::State {
    explicit State(QIODevice& device) : in(device) {}

    // Start leads to Members. Members repeats until the rounds list or the end of the object, and
    // Rounds lasts across calls to next() until ']'. End checks what follows and becomes Done. Any
    // fault moves the stage to Failed, which is final.
    enum class Stage { Start, Members, Rounds, End, Done, Failed };
    // Read from the file this much at a time.
    static constexpr qint64 kChunkBytes = 256 * 1024;
    // A member's name, "format" and "version" are never longer.
    static constexpr qint64 kMaxSmallValueBytes = 4096;

    QIODevice& in;
    // `buffer` is the current chunk and `pos` the read point in it. `before` counts the bytes of
    // earlier chunks, so position() is an offset from the start of the file.
    QByteArray buffer;
    qsizetype pos = 0;
    qint64 before = 0;   // bytes of the file before `buffer`
    Stage stage = Stage::Start;
    QString error;
    bool sawFormat = false;
    bool sawVersion = false;
    bool sawRounds = false;
    // One-based, for messages; round() raises it before reading.
    int roundIndex = 0;
    // One checker is reused for every round. Its first-error rule is harmless because any failure
    // ends the reading.
    Reader checker;
    // The bytes of the round being read; they are cleared once parsed, so at most one round is
    // held.
    QByteArray capture;

    qint64 position() const { return before + pos; }

    // Only called when `pos` has reached the end of the buffer. Returns false both at the end of
    // the file (a read of 0 bytes) and on a read error, which also sets Failed.
    bool refill()
    {
        if (stage == Stage::Failed)
            return false;
        before += buffer.size();
        pos = 0;
        buffer.resize(kChunkBytes);
        const qint64 n = in.read(buffer.data(), kChunkBytes);
        if (n < 0) {
            buffer.clear();
            fail(QStringLiteral("The file could not be read (%1).").arg(in.errorString()));
            return false;
        }
        buffer.resize(n);
        return n > 0;
    }
    // Gives -1 at the end of the file or after a failure; otherwise the byte as 0..255.
    int peek()
    {
        if (pos == buffer.size() && !refill())
            return -1;
        return uchar(buffer.at(pos));
    }
    int get()
    {
        const int c = peek();
        if (c >= 0)
            ++pos;
        return c;
    }
    // JSON's four white-space characters only.
    void skipSpace()
    {
        for (int c = peek(); c == ' ' || c == '\n' || c == '\r' || c == '\t'; c = peek())
            ++pos;
    }

    // Marks the reader Failed so next() returns nothing from now on. The first message is the one
    // kept.
    bool fail(const QString& what)
    {
        if (stage != Stage::Failed) {
            error = what;
            stage = Stage::Failed;
        }
        return false;
    }
    // Defaults to the current position, as a byte offset from the start of the file.
    bool syntax(const char* what, qint64 at = -1)
    {
        return fail(QStringLiteral("The file is not valid JSON (%1 at byte %2).")
                        .arg(QLatin1String(what))
                        .arg(at >= 0 ? at : position()));
    }

    // The rest of a text after its opening quote, to `out` when given (no
    // more than `limit` bytes in all: `tooLong` says so).
    bool scanText(QByteArray* out, qint64 limit, bool* tooLong)
    {
        // Plain bytes are copied a run at a time. Quotes, backslashes and control characters stop
        // the run and are handled one by one below.
        for (;;) {
            // The plain run up to the next quote, backslash or the buffer's end.
            const char* const begin = buffer.constData() + pos;
            const char* const end = buffer.constData() + buffer.size();
            const char* p = begin;
            while (p < end && *p != '"' && *p != '\\' && uchar(*p) >= 0x20)
                ++p;
            if (out) {
                if (out->size() + (p - begin) > limit) {
                    *tooLong = true;
                    return false;
                }
                out->append(begin, p - begin);
            }
            pos += p - begin;
            // When the run reaches the buffer's end, peek() loads the next chunk; this is needed
            // because a text can span chunks.
            if (pos == buffer.size() && peek() >= 0)
                continue;   // the buffer's end, not the text's: on with the next part
            const int c = get();
            // -1 comes from either the end of the file or a read error; the read error has already
            // set its own message.
            if (c < 0)
                return stage == Stage::Failed ? false : syntax("a text that does not end");
            if (c < 0x20)
                return syntax("a control character in a text", position() - 1);
            if (out)
                out->append(char(c));
            if (c == '"')
                return true;
            // A backslash: the character it escapes (\u's digits follow as plain characters).
            const int escaped = get();
            if (escaped < 0 || !std::strchr("\"\\/bfnrtu", escaped))
                return syntax("a wrong escape in a text");
            if (out)
                out->append(char(escaped));
        }
    }

    // One JSON value from here, white space outside texts left out, into
    // `out` (never more than `limit` bytes: `tooLong` says so) or passed
    // over when `out` is null. Nesting is checked here, the rest of the
    // grammar by whoever parses what was kept.
    bool scanValue(QByteArray* out, qint64 limit, bool* tooLong)
    {
        // Holds the closer each open bracket expects; depth is capped at kMaxJsonDepth.
        char nesting[kMaxJsonDepth];
        int depth = 0;
        for (;;) {
            skipSpace();
            const qint64 at = position();
            const int c = get();
            // Checked before appending, so `out` never grows past `limit` through this path.
            if (out && out->size() >= limit) {
                *tooLong = true;
                return false;
            }
            switch (c) {
            case -1:
                return stage == Stage::Failed ? false : syntax("the file ends inside a value");
            case '{':
            case '[':
                if (depth == kMaxJsonDepth)
                    return syntax("lists nested too deep", at);
                nesting[depth++] = char(c == '{' ? '}' : ']');
                if (out)
                    out->append(char(c));
                continue;
            case '}':
            case ']':
                // The closer must match the innermost opener; for example, `[}` fails here.
                if (depth == 0 || nesting[depth - 1] != c)
                    return syntax("a bracket that closes nothing", at);
                --depth;
                if (out)
                    out->append(char(c));
                break;
            case '"':
                if (out)
                    out->append('"');
                if (!scanText(out, limit, tooLong))
                    return false;
                break;
            case ',':
            case ':':
                // At depth 0 a comma or colon cannot begin a value.
                if (depth == 0)
                    return syntax("a value expected", at);
                if (out)
                    out->append(char(c));
                continue;
            default: {
                // A number or true, false, null.
                const auto scalar = [](int ch) {
                    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')
                        || ch == '-' || ch == '+' || ch == '.';
                };
                if (!scalar(c))
                    return syntax("a value expected", at);
                if (out)
                    out->append(char(c));
                for (int n = peek(); scalar(n); n = peek()) {
                    if (out) {
                        if (out->size() >= limit) {
                            *tooLong = true;
                            return false;
                        }
                        out->append(char(n));
                    }
                    ++pos;
                }
                break;
            }
            }
            // A text or scalar at the top level ends after one token; a list or object ends when
            // its last closer returns depth to 0.
            if (depth == 0)
                return true;
        }
    }

    // A small value parsed on its own ("format", "version", a member's name).
    std::optional<QJsonValue> smallValue()
    {
        // The value is wrapped in [ ] because QJsonDocument only takes an object or a list at the
        // top; for example, `2` is parsed as `[2]` and its single entry is returned.
        QByteArray text;
        bool tooLong = false;
        const qint64 at = position();
        if (!scanValue(&text, kMaxSmallValueBytes, &tooLong)) {
            // A name, format or version over 4096 bytes cannot come from a history export.
            if (tooLong)
                fail(QStringLiteral("The file is not a Zandle history."));
            return std::nullopt;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson('[' + text + ']', &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
            syntax("a value that is not JSON", at);
            return std::nullopt;
        }
        return doc.array().at(0);
    }

    // After a member of the file's object: the next one, or its end.
    bool afterMember()
    {
        // A comma goes back to Members and '}' moves on to End. The error position steps back one
        // byte when a character was read.
        skipSpace();
        const int c = get();
        if (c == ',') {
            stage = Stage::Members;
            return true;
        }
        if (c == '}') {
            stage = Stage::End;
            return true;
        }
        return stage == Stage::Failed ? false : syntax("',' or '}' expected", position() - (c < 0 ? 0 : 1));
    }

    // Any other JSON value at the top is reported as "not a history"; anything else is a syntax
    // error at byte 0. An empty object goes straight to End, where end() fails because "format" is
    // missing.
    bool start()
    {
        skipSpace();
        const int c = get();
        if (c != '{') {
            if (c == '[' || c == '"' || c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n')
                return fail(QStringLiteral("The file is not a Zandle history."));
            return stage == Stage::Failed ? false : syntax(c < 0 ? "no value" : "a value expected", 0);
        }
        skipSpace();
        if (peek() == '}') {
            ++pos;
            stage = Stage::End;
        } else {
            stage = Stage::Members;
        }
        return true;
    }

    // Each name is parsed as a small value. "rounds", "format" and "version" are handled here; any
    // other member is skipped without being kept.
    bool member()
    {
        skipSpace();
        if (peek() != '"')
            return stage == Stage::Failed ? false : syntax("a member's name expected");
        const std::optional<QJsonValue> key = smallValue();
        if (!key)
            return false;
        skipSpace();
        if (get() != ':')
            return stage == Stage::Failed ? false : syntax("':' expected", position() - 1);
        skipSpace();
        const QString name = key->toString();
        // Members may come in any order, and "format" and "version" are only required in end(). A
        // file can therefore hand out rounds before it turns out to be no history, and callers
        // must keep the rounds until next() ends with an empty error().
        if (name == QLatin1String("rounds")) {
            if (sawRounds)
                return fail(QStringLiteral("The file holds more than one list of rounds."));
            sawRounds = true;
            if (peek() != '[')
                return fail(QStringLiteral("The file holds no list of rounds."));
            // Leaves the position just after '[', where round() reads the first element.
            ++pos;
            skipSpace();
            if (peek() == ']') {
                ++pos;
                return afterMember();
            }
            stage = Stage::Rounds;
            return true;
        }
        if (name == QLatin1String("format")) {
            const std::optional<QJsonValue> format = smallValue();
            if (!format)
                return false;
            if (format->toString() != QLatin1String(kHistoryJsonFormat))
                return fail(QStringLiteral("The file is not a Zandle history."));
            sawFormat = true;
            return afterMember();
        }
        if (name == QLatin1String("version")) {
            const std::optional<QJsonValue> version = smallValue();
            if (!version)
                return false;
            // Accepts whole versions from 1 up to kHistoryJsonVersion.
            if (!version->isDouble() || version->toInt() < 1 || version->toInt() > kHistoryJsonVersion)
                return fail(QStringLiteral("The file was written by a newer version of Zandle."));
            sawVersion = true;
            return afterMember();
        }
        bool tooLong = false;
        return scanValue(nullptr, 0, &tooLong) && afterMember();
    }

    // Each element must be an object of at most kMaxRoundJsonBytes. After it, ',' keeps the stage
    // at Rounds for the next call and ']' finishes the member through afterMember().
    std::optional<RoundRecord> round()
    {
        ++roundIndex;
        skipSpace();
        const auto cannotRead = [this](const QString& why) {
            fail(QStringLiteral("Round %1 of the file cannot be read: %2.").arg(roundIndex).arg(why));
            return std::nullopt;
        };
        if (peek() != '{')
            return stage == Stage::Failed ? std::nullopt : cannotRead(QStringLiteral("it is not an object"));
        const qint64 at = position();
        capture.clear();
        bool tooLong = false;
        if (!scanValue(&capture, kMaxRoundJsonBytes, &tooLong)) {
            if (tooLong)
                fail(QStringLiteral("Round %1 of the file is larger than any round Zandle writes.").arg(roundIndex));
            return std::nullopt;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(capture, &parseError);
        capture.clear();
        if (parseError.error != QJsonParseError::NoError) {
            syntax(qPrintable(parseError.errorString()), at);
            return std::nullopt;
        }
        RoundRecord r;
        // The capture began with '{' and parsed without error, so doc.object() is that round.
        if (!checker.round(doc.object(), &r))
            return cannotRead(checker.error);
        skipSpace();
        const int c = get();
        if (c == ']') {
            if (!afterMember())
                return std::nullopt;
        } else if (c != ',') {
            if (stage != Stage::Failed)
                syntax("',' or ']' expected", position() - (c < 0 ? 0 : 1));
            return std::nullopt;
        }
        // Returned even when ']' has just moved the stage to End; the next call to next() then
        // runs end().
        return r;
    }

    // The end of the file's object: nothing but white space may follow, and
    // the file must have said what it is.
    void end()
    {
        // Only white space may follow the object. A missing format, version or rounds list is
        // reported in that order of precedence.
        skipSpace();
        if (peek() >= 0) {
            syntax("something after the history");
            return;
        }
        if (stage == Stage::Failed)
            return;
        if (!sawFormat) {
            fail(QStringLiteral("The file is not a Zandle history."));
            return;
        }
        if (!sawVersion) {
            fail(QStringLiteral("The file was written by a newer version of Zandle."));
            return;
        }
        if (!sawRounds) {
            fail(QStringLiteral("The file holds no list of rounds."));
            return;
        }
        stage = Stage::Done;
    }
};

HistoryJsonReader::HistoryJsonReader(QIODevice& in) : d(std::make_unique<State>(in)) {}

HistoryJsonReader::~HistoryJsonReader() = default;

std::optional<RoundRecord> HistoryJsonReader::next()
{
    // Start and Members are run in a loop within one call, so each call returns at most one round.
    // For example, with `{"format":F,"version":1,"rounds":[A,B]}`, call 1 reads the three members
    // and returns A, and call 2 returns B and reaches End. Call 3 runs end(), which gives Done,
    // and returns nothing with an empty error.
    for (;;) {
        switch (d->stage) {
        case State::Stage::Start:
            if (!d->start())
                return std::nullopt;
            continue;
        case State::Stage::Members:
            if (!d->member())
                return std::nullopt;
            continue;
        case State::Stage::Rounds:
            return d->round();
        case State::Stage::End:
            d->end();
            return std::nullopt;
        case State::Stage::Done:
        case State::Stage::Failed:
            return std::nullopt;
        }
    }
}

QString HistoryJsonReader::error() const { return d->error; }

// The reader's offset in the file, which makes it usable as import progress against the file's
// size.
qint64 HistoryJsonReader::bytesRead() const { return d->position(); }

// All or nothing: when any round fails, the rounds already read are dropped and only the error is
// kept.
HistoryJsonRead readHistoryJson(const QByteArray& json)
{
    HistoryJsonRead result;
    QBuffer buffer;
    buffer.setData(json);
    buffer.open(QIODevice::ReadOnly);
    HistoryJsonReader reader(buffer);
    while (std::optional<RoundRecord> r = reader.next())
        result.rounds.append(std::move(*r));
    result.error = reader.error();
    result.ok = result.error.isEmpty();
    if (!result.ok)
        result.rounds.clear();
    return result;
}

// Only the first 64 bytes are looked at. A UTF-8 byte order mark is removed first, then the start
// is compared with the first column name of the header that writeHistoryCsv writes.
bool looksLikeHistoryCsv(const QByteArray& bytes)
{
    QByteArray start = bytes.left(64);
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    return start.startsWith("started_utc,");
}

}  // namespace zandle::scores
