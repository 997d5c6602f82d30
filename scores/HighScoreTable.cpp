/*
 * Keeps the ten high-score slots in memory (records, points texts, word lists, split rows and the
 * lowest score) and moves them to and from the hscores file. Every read goes through readCapped,
 * and every write goes through writeFile, which replaces the file whole through QSaveFile.
 * createHighScoreFile, addHighScore and clearHighScores build new arrays, write them, and copy
 * them into the members only after the write succeeds, so a failed write leaves the stored texts
 * as they were. After construction, only loadHighScores rebuilds m_rows and emits rowsChanged.
 */
#include "scores/HighScoreTable.h"

#include "platform/core/AppPaths.h"

#include <QFile>
#include <QSaveFile>

namespace zandle::scores {

namespace {

// The whole of an open file, unless reading fails or it is larger than any
// high-score file can be.
struct CappedRead {
    // Failed is the starting status, so a result that is never set reads as a failure.
    enum Status { Ok, Failed, TooLarge } status = Failed;
    QByteArray bytes;
};

CappedRead readCapped(QFile& file)
{
    CappedRead out;
    // Asking for one byte past the cap shows an oversized file without reading all of it. On any
    // status but Ok the bytes are cleared.
    out.bytes = file.read(kMaxHighScoreFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        out.status = CappedRead::Failed;
    else if (out.bytes.size() > kMaxHighScoreFileBytes)
        out.status = CappedRead::TooLarge;
    else
        out.status = CappedRead::Ok;
    if (out.status != CappedRead::Ok)
        out.bytes.clear();
    return out;
}

SlotTexts filled(const QString& text)
{
    SlotTexts texts;
    texts.fill(text);
    return texts;
}

// A value that can be written back as its own line and read back unchanged.
bool storableLine(const QString& text)
{
    // A leading quote would be read back as a quoted value, a comma would split the value, and
    // surrounding whitespace would be trimmed away, so none of these can be stored.
    if (text.startsWith(QLatin1Char('"')) || text.contains(QLatin1Char(',')))
        return false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return text.trimmed() == text;
}

bool storableWords(const QString& text)
{
    // Word lists are written inside quotes, so a quote in the list would end it early.
    if (text.contains(QLatin1Char('"')))
        return false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

}  // namespace

QString readStepText(ReadStep step)
{
    switch (step) {
    case ReadStep::Unknown: return QStringLiteral(" - Unknown");
    case ReadStep::OpeningFile: return QStringLiteral(" - Opening File");
    case ReadStep::LowestHighScore: return QStringLiteral(" - Retrieving lowest high score");
    case ReadStep::Names: return QStringLiteral(" - Retrieving Names");
    case ReadStep::Points: return QStringLiteral(" - Retrieving Points");
    case ReadStep::WordLists: return QStringLiteral(" - Retrieving Word Lists");
    }
    // Reached only for a value outside the enum's named steps.
    return QStringLiteral(" - Unknown");
}

HighScoreTable::HighScoreTable(QString filePath, QObject* parent)
    : QObject(parent),
      m_path(std::move(filePath)),
      m_records(filled(kEmptyRecord)),
      m_points(filled(kEmptyPoints)),
      m_words(filled(kEmptyWords))
{
    // Before any load, every row shows the empty record's fields.
    m_rows.fill(splitHighScoreRecord(kEmptyRecord));
}

bool HighScoreTable::fileExists() const
{
    return platform::fileExists(m_path);
}

bool HighScoreTable::writeFile(const QString& firstLine, const SlotTexts& records,
                               const SlotTexts& points, const SlotTexts& words) const
{
    const QByteArray bytes = formatHighScoreFile(firstLine, records, points, words);
    QSaveFile file(m_path);
    // Unbuffered, so that a write cut short (full disk, size limit) shows in
    // its count: a buffered QSaveFile can commit a truncated file as success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // The written count and the resulting file size must both match the bytes.
    if (file.write(bytes) != bytes.size() || file.size() != bytes.size()) {
        file.cancelWriting();
        // After cancelWriting, commit returns false and discards the temporary file.
        file.commit();  // drops the temporary file; the old file stays
        return false;
    }
    return file.commit();
}

bool HighScoreTable::writeHighScoreFile(const QString& firstLine)
{
    return writeFile(firstLine, m_records, m_points, m_words);
}

bool HighScoreTable::createHighScoreFile()
{
    m_lowest = 0;
    const SlotTexts records = filled(kEmptyRecord);
    const SlotTexts points = filled(kEmptyPoints);
    const SlotTexts words = filled(kEmptyWords);
    // The members are replaced only after the file is written.
    if (!writeFile(QStringLiteral("0"), records, points, words))
        return false;
    m_records = records;
    m_points = points;
    m_words = words;
    return true;
}

std::optional<HighScoreTable::FileValues> HighScoreTable::readFileValues() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto read = readCapped(file);
    if (read.status != CappedRead::Ok)
        return std::nullopt;
    const QByteArray& bytes = read.bytes;
    file.close();

    // count is the number of values read, so a partial result still tells the caller how far the
    // file got; a missing first value gives a count of 0.
    FileValues values;
    HighScoreValueReader reader(QString::fromUtf8(bytes));
    values.first = reader.next();
    if (!values.first)
        return values;
    values.count = 1;
    // The columns are filled in file order: the records, then the points, then the word lists.
    for (SlotTexts* column : {&values.records, &values.points, &values.words}) {
        for (QString& text : *column) {
            const auto value = reader.next();
            if (!value)
                return values;
            text = *value;
            ++values.count;
        }
    }
    return values;
}

ReadResult HighScoreTable::readLowestHighScore()
{
    m_lowest = 0;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {false, ReadStep::OpeningFile};
    // The first line is short; a whole read keeps a quoted value intact.
    const auto read = readCapped(file);
    if (read.status != CappedRead::Ok)
        return {false, ReadStep::LowestHighScore};
    HighScoreValueReader reader(QString::fromUtf8(read.bytes));
    const auto first = reader.next();
    if (!first)
        return {false, ReadStep::LowestHighScore};
    // The first value must be a whole number in 16-bit range to become m_lowest.
    const auto lowest = parseHighScorePoints(*first);
    if (!lowest)
        return {false, ReadStep::LowestHighScore};
    m_lowest = *lowest;
    return {true, ReadStep::LowestHighScore};
}

ReadResult HighScoreTable::loadHighScores()
{
    ReadStep step = ReadStep::Unknown;
    // step names the stage reached, and each early return reports it for the error text.
    step = ReadStep::OpeningFile;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {false, step};
    const auto read = readCapped(file);
    // A failed read counts as the opening step; an oversized file is reported at the next step.
    if (read.status == CappedRead::Failed)
        return {false, step};
    file.close();
    HighScoreValueReader reader(QString::fromUtf8(read.bytes));

    step = ReadStep::LowestHighScore;
    if (read.status == CappedRead::TooLarge)
        return {false, step};
    if (!reader.next())
        return {false, step};

    const std::pair<ReadStep, SlotTexts*> columns[] = {
        {ReadStep::Names, &m_records},
        {ReadStep::Points, &m_points},
        {ReadStep::WordLists, &m_words},
    };
    for (const auto& [columnStep, column] : columns) {
        step = columnStep;
        for (QString& text : *column) {
            // Values go straight into the members, so a failure partway leaves the columns read so
            // far replaced, while m_rows keeps its earlier contents.
            auto value = reader.next();
            if (!value)
                return {false, step};
            text = std::move(*value);
        }
    }

    // The rows are rebuilt only after all 31 values have been read.
    for (int i = 0; i < kHighScoreSlots; ++i)
        m_rows[i] = splitHighScoreRecord(m_records[i]);
    emit rowsChanged();
    return {true, step};
}

std::optional<int> HighScoreTable::addHighScore(const QString& name, const RoundResult& round,
                                                const QDate& date)
{
    // The file is read again, not the members, and it must hold all 31 values.
    const auto values = readFileValues();
    if (!values || values->count != kHighScoreFileLines)
        return std::nullopt;

    SlotTexts records = values->records;
    SlotTexts points = values->points;
    SlotTexts words = values->words;

    std::array<qint16, kHighScoreSlots> slotPoints{};
    for (int i = 0; i < kHighScoreSlots; ++i) {
        const auto p = parseHighScorePoints(points[i]);
        if (!p)
            return std::nullopt;
        slotPoints[i] = *p;
    }

    // The highest slot whose points the score reaches; an equal score goes above.
    std::optional<int> slot;
    // Going from slot 10 down to 1 leaves the smallest slot whose points the score reaches. With
    // 50, 40, 30 at the top and a score of 40, slot 2 is chosen and the old 40 moves to slot 3.
    for (int s = kHighScoreSlots; s >= 1; --s) {
        if (slotPoints[s - 1] <= round.points)
            slot = s;
    }
    if (!slot) {
        // Only a hand-edited first line lets such a round in: keep all ten
        // slots and stop letting the next ones in.
        m_lowest = slotPoints[kHighScoreSlots - 1];
        return std::nullopt;
    }

    // Entries from the chosen slot down move one slot lower, and slot 10's old entry is dropped.
    for (int i = kHighScoreSlots - 1; i >= *slot; --i) {
        records[i] = records[i - 1];
        points[i] = points[i - 1];
        words[i] = words[i - 1];
    }
    const int at = *slot - 1;
    records[at] = buildHighScoreRecord(cleanHighScoreName(name), highScoreDate(date), round);
    points[at] = QString::number(round.points);
    words[at] = joinWordList(round.wordList);

    // The new lowest score is slot 10's points, which also becomes the file's first line.
    const auto lowest = parseHighScorePoints(points[kHighScoreSlots - 1]);
    if (!lowest)
        return std::nullopt;
    if (!writeFile(points[kHighScoreSlots - 1].trimmed(), records, points, words))
        return std::nullopt;

    m_records = records;
    m_points = points;
    m_words = words;
    m_lowest = *lowest;
    // The slot is 1-based.
    return slot;
}

bool HighScoreTable::clearHighScores(bool retainFirst)
{
    SlotTexts records = filled(kEmptyRecord);
    SlotTexts points = filled(kEmptyPoints);
    SlotTexts words = filled(kEmptyWords);

    if (retainFirst) {
        // Slot 1's words are the 22nd value: everything up to it must be there.
        const auto values = readFileValues();
        // 1 + 2 × 10 + 1 = 22.
        const int firstWordsValue = 1 + 2 * kHighScoreSlots + 1;
        // Slot 1 is kept only when its record, points and words can be written back and read
        // unchanged; otherwise it is cleared like the rest.
        if (values && values->count >= firstWordsValue && storableLine(values->records[0])
            && parseHighScorePoints(values->points[0]) && storableWords(values->words[0])) {
            records[0] = values->records[0];
            points[0] = values->points[0].trimmed();
            words[0] = values->words[0];
        }
    }

    // With every other slot empty, slot 10 holds 0, so the first line is "0".
    if (!writeFile(QStringLiteral("0"), records, points, words))
        return false;
    m_records = records;
    m_points = points;
    m_words = words;
    m_lowest = 0;
    return true;
}

}  // namespace zandle::scores
