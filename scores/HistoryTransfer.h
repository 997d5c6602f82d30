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

class QIODevice;

namespace zandle::scores {

// Written into every JSON export; an import refuses any other format name
// and any later version.
inline constexpr const char* kHistoryJsonFormat = "zandle-history";
inline constexpr int kHistoryJsonVersion = 1;
// The largest file an import reads (a history of some 100,000 rounds with
// every board's words is about a fifth of this).
inline constexpr qint64 kMaxHistoryImportBytes = qint64(1) << 30;

// Writes the rounds `next` hands out (until it returns nothing) to `out` as
// one JSON document. False when writing failed.
bool writeHistoryJson(QIODevice& out, const std::function<const RoundRecord*()>& next);
// Writes the same rounds as CSV with a header line: one line per player of
// each round. False when writing failed.
bool writeHistoryCsv(QIODevice& out, const std::function<const RoundRecord*()>& next);

// One round as a JSON object, and back.
QByteArray roundToJson(const RoundRecord& round);

struct HistoryJsonRead {
    bool ok = false;
    QList<RoundRecord> rounds;
    QString error;  // what is wrong with the file, for the player
};
// Reads a whole JSON export. Any fault (not JSON, another format, a round
// missing a field or holding a value out of range) refuses the whole file.
HistoryJsonRead readHistoryJson(const QByteArray& json);

}  // namespace zandle::scores
