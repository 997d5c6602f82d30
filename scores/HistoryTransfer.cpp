#include "scores/HistoryTransfer.h"

#include "round/Language.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace zandle::scores {

namespace {

// Bounds a round read from a file must keep.
constexpr int kMaxPlayers = 10;
constexpr int kMaxWordsPerPlayer = 10000;
constexpr int kMaxPossibleWords = 200000;
constexpr int kMaxSeconds = 24 * 3600;
constexpr int kMaxNameLength = 200;
constexpr int kMaxPoints = 10000000;

QString isoUtc(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// What an exported round's mode may be, for a message: "neither timed nor findThemAll".
QString noneOfTheModes()
{
    QStringList names;
    for (const round::RoundModeRow& row : round::kRoundModes)
        names << QString::fromLatin1(row.exportName);
    if (names.size() == 2)
        return QStringLiteral("neither %1 nor %2").arg(names[0], names[1]);
    return QStringLiteral("none of %1").arg(names.join(QStringLiteral(", ")));
}

QJsonObject rulesObject(const round::GameRules& rules)
{
    QJsonObject o;
    o[QLatin1String("width")] = rules.geometry.width();
    o[QLatin1String("height")] = rules.geometry.height();
    o[QLatin1String("minWordLength")] = rules.minWordLength;
    o[QLatin1String("mode")] = QString::fromLatin1(round::modeRow(rules.mode).exportName);
    o[QLatin1String("language")] = rules.language;
    o[QLatin1String("cubes")] = QJsonArray::fromStringList(rules.cubes);
    o[QLatin1String("roundLengths")] =
        QJsonArray{rules.roundLengths[0], rules.roundLengths[1], rules.roundLengths[2]};
    return o;
}

QJsonObject roundObject(const RoundRecord& r)
{
    QJsonObject o;
    o[QLatin1String("started")] = isoUtc(r.started);
    o[QLatin1String("lengthSeconds")] = r.lengthSeconds;
    o[QLatin1String("playedSeconds")] = r.playedSeconds;
    o[QLatin1String("multiPlayer")] = r.multiPlayer;
    o[QLatin1String("rules")] = rulesObject(r.rules);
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
    QString error;

    bool fail(const QString& what)
    {
        if (error.isEmpty())
            error = what;
        return false;
    }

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
        if (w.isEmpty() || w.size() > maxLength)
            return false;
        for (QChar c : w)
            if (faces ? !language.isFace(c) : !language.letters.contains(c))
                return false;
        return true;
    }

    bool words(const QJsonArray& list, const round::Language& language, QStringList* out)
    {
        for (const QJsonValue& v : list) {
            if (!v.isString() || !isWord(v.toString(), round::kMaxCells * 2, language))
                return fail(QStringLiteral("a word is not upper-case letters"));
            out->append(v.toString());
        }
        return true;
    }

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
                if (!isWord(w.word, round::kMaxCells * 2, *language))
                    return fail(QStringLiteral("a word is not upper-case letters"));
                p.words.append(w);
            }
            r->players.append(p);
        }
        QJsonArray possible;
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
    QString v = value;
    if (!v.isEmpty() && QStringLiteral("=+-@\t\r").contains(v.front()))
        v.prepend(QLatin1Char('\''));
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + v.toUtf8() + '"';
}

}  // namespace

QByteArray roundToJson(const RoundRecord& round)
{
    return QJsonDocument(roundObject(round)).toJson(QJsonDocument::Compact);
}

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

bool writeHistoryCsv(QIODevice& out, const std::function<const RoundRecord*()>& next)
{
    const QByteArray header = QByteArrayLiteral(
        "started_utc,rules,board,players,length_seconds,played_seconds,player,this_player,score,words,"
        "cancelled_words,word_list,possible_words,possible_points\r\n");
    if (out.write(header) != header.size())
        return false;
    while (const RoundRecord* r = next()) {
        const auto rules = parseRuleSetKey(ruleSetKey(*r));
        for (const RecordedPlayer& p : r->players) {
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

HistoryJsonRead readHistoryJson(const QByteArray& json)
{
    HistoryJsonRead result;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.error = QStringLiteral("The file is not valid JSON (%1 at byte %2).")
                           .arg(parseError.errorString())
                           .arg(parseError.offset);
        return result;
    }
    if (!doc.isObject()) {
        result.error = QStringLiteral("The file is not a Zandle history.");
        return result;
    }
    const QJsonObject top = doc.object();
    if (top.value(QLatin1String("format")).toString() != QLatin1String(kHistoryJsonFormat)) {
        result.error = QStringLiteral("The file is not a Zandle history.");
        return result;
    }
    const QJsonValue version = top.value(QLatin1String("version"));
    if (!version.isDouble() || version.toInt() < 1 || version.toInt() > kHistoryJsonVersion) {
        result.error = QStringLiteral("The file was written by a newer version of Zandle.");
        return result;
    }
    const QJsonValue rounds = top.value(QLatin1String("rounds"));
    if (!rounds.isArray()) {
        result.error = QStringLiteral("The file holds no list of rounds.");
        return result;
    }
    Reader reader;
    int index = 0;
    for (const QJsonValue& v : rounds.toArray()) {
        ++index;
        RoundRecord r;
        if (!v.isObject()) {
            reader.fail(QStringLiteral("it is not an object"));
        } else if (reader.round(v.toObject(), &r)) {
            result.rounds.append(std::move(r));
            continue;
        }
        result.rounds.clear();
        result.error = QStringLiteral("Round %1 of the file cannot be read: %2.").arg(index).arg(reader.error);
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace zandle::scores
