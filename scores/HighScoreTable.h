#pragma once

// The top-ten table of single-player results and the operations on its file.
// One object per running copy of the game; it never shows anything itself:
// failures come back as results and the windows turn them into message boxes.

#include "scores/HighScoreFormat.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace zandle::scores {

// How far a read of the file got before it stopped.
enum class ReadStep { Unknown, OpeningFile, LowestHighScore, Names, Points, WordLists };

// The progress text of a step, e.g. " - Retrieving Points".
QString readStepText(ReadStep step);

struct ReadResult {
    bool ok = false;
    ReadStep step = ReadStep::Unknown;  // the step reached; where it stopped when !ok
    explicit operator bool() const { return ok; }
};

class HighScoreTable : public QObject {
    Q_OBJECT
public:
    explicit HighScoreTable(QString filePath, QObject* parent = nullptr);

    QString filePath() const { return m_path; }

    // The table in memory; slots are numbered 1..10.
    QString record(int slot) const { return m_records.at(slot - 1); }
    QString points(int slot) const { return m_points.at(slot - 1); }
    QString words(int slot) const { return m_words.at(slot - 1); }
    const SlotTexts& records() const { return m_records; }
    const SlotTexts& pointsTexts() const { return m_points; }
    const SlotTexts& wordLists() const { return m_words; }
    qint16 lowestHighScore() const { return m_lowest; }

    // A finished single-player round may enter the table only with a score
    // strictly greater than the lowest high score.
    bool qualifies(int score) const { return score > m_lowest; }

    // What the table window's rows show. Changes only when a whole file has
    // been read by loadHighScores(), which then emits rowsChanged().
    const std::array<HighScoreFields, kHighScoreSlots>& shownRows() const { return m_rows; }
    HighScoreFields shownRow(int slot) const { return m_rows.at(slot - 1); }

    bool fileExists() const;

    // Writes a new file with ten empty slots and sets the lowest high score to 0.
    // False when the file could not be written.
    bool createHighScoreFile();

    // Start-up: reads the file's first value into the lowest high score. When
    // the value cannot be read or is not a whole number, the lowest high score
    // becomes 0 and the result says where reading stopped.
    ReadResult readLowestHighScore();

    // Reads the whole file into the table. The arrays take each value as it is
    // read (so after a failure they hold what was read up to it); the shown rows
    // change only after the whole file was read. Leaves the lowest score alone.
    ReadResult loadHighScores();

    // Enters a round under `name` (cleaned with cleanHighScoreName) dated
    // `date`, rewrites the file and updates the lowest high score. Returns the
    // new entry's slot, or nothing when the file could not be read or written
    // or holds no slot the score reaches; the file and the table are then
    // unchanged.
    std::optional<int> addHighScore(const QString& name, const RoundResult& round, const QDate& date);

    // Empties slots 2..10 (retainFirst) or all ten, writes the file with "0"
    // as its first line and sets the lowest high score to 0. Works on an
    // unreadable or missing file too: a slot 1 that cannot be read back whole
    // is emptied as well. False only when the new file could not be written;
    // the old file and the table are then unchanged.
    bool clearHighScores(bool retainFirst);

    // Replaces the file with the table's 31 lines under `firstLine`, all at
    // once: a failed write leaves the previous file as it was.
    bool writeHighScoreFile(const QString& firstLine);

signals:
    // The shown rows were replaced by a complete read of the file.
    void rowsChanged();

private:
    struct FileValues {
        std::optional<QString> first;
        SlotTexts records, points, words;
        int count = 0;  // how many of the 31 values were read
    };
    // Reads as many values as the file gives; nothing when it cannot be opened.
    std::optional<FileValues> readFileValues() const;
    bool writeFile(const QString& firstLine, const SlotTexts& records, const SlotTexts& points,
                   const SlotTexts& words) const;

    QString m_path;
    SlotTexts m_records;
    SlotTexts m_points;
    SlotTexts m_words;
    std::array<HighScoreFields, kHighScoreSlots> m_rows;
    qint16 m_lowest = 0;
};

}  // namespace zandle::scores
