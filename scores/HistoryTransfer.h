#pragma once

// The history as files for other programs and other machines: JSON (every
// round in full; what an import reads back) and CSV (one line a player of a
// round, for spreadsheets). Pure functions over RoundRecord values; the store
// supplies and takes the rounds.

#include "scores/RoundRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace zandle::scores {

// Written into every JSON export; an import refuses any other format name
// and any later version.
inline constexpr const char* kHistoryJsonFormat = "zandle-history";
inline constexpr int kHistoryJsonVersion = 1;
// The largest file an import reads (a history of some 100,000 rounds with
// every board's words is about a fifth of this). It is read a round at a
// time: the memory an import takes does not grow with the file.
inline constexpr qint64 kMaxHistoryImportBytes = qint64(1) << 30;
// The largest round an import reads (the bounds of a round's fields allow
// about 10 MB; a round as played is a few kilobytes).
inline constexpr qint64 kMaxRoundJsonBytes = 16 * 1024 * 1024;
// Lists and objects nested deeper than this are not a history.
inline constexpr int kMaxJsonDepth = 64;

// Writes the rounds `next` hands out (until it returns nothing) to `out` as
// one JSON document. False when writing failed.
bool writeHistoryJson(QIODevice& out, const std::function<const RoundRecord*()>& next);
// Writes the same rounds as CSV with a header line: one line per player of
// each round. False when writing failed.
bool writeHistoryCsv(QIODevice& out, const std::function<const RoundRecord*()>& next);

// One round as a JSON object, and back.
QByteArray roundToJson(const RoundRecord& round);

// Reads a JSON export from `in` one round at a time, holding no more of the
// file than one round's text. Whatever the layout (any order of the
// members, any white space), the file must be one object with "format"
// kHistoryJsonFormat, a "version" this program reads and "rounds", a list of
// rounds; other members are passed over. Every round is checked in full.
//
//   HistoryJsonReader reader(file);
//   while (std::optional<RoundRecord> r = reader.next()) ...;
//   if (!reader.error().isEmpty()) ...   // the file is refused, whatever came before
class HistoryJsonReader {
public:
    explicit HistoryJsonReader(QIODevice& in);
    ~HistoryJsonReader();
    HistoryJsonReader(const HistoryJsonReader&) = delete;
    HistoryJsonReader& operator=(const HistoryJsonReader&) = delete;

    // The next round; nothing once the file has been read to its end or at
    // the first fault.
    std::optional<RoundRecord> next();
    // After next() gave nothing: empty when the whole file was read and is a
    // history; otherwise what is wrong with it, for the player.
    QString error() const;
    // Bytes of the file read so far.
    qint64 bytesRead() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

struct HistoryJsonRead {
    bool ok = false;
    QList<RoundRecord> rounds;
    QString error;  // what is wrong with the file, for the player
};
// Reads a whole JSON export (HistoryJsonReader over the bytes). Any fault
// (not JSON, another format, a round missing a field or holding a value out
// of range) refuses the whole file.
HistoryJsonRead readHistoryJson(const QByteArray& json);
// Whether `bytes` begin as writeHistoryCsv() writes (its heading line).
bool looksLikeHistoryCsv(const QByteArray& bytes);

}  // namespace zandle::scores
