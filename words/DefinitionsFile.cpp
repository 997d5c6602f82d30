/*
 * Reads a definitions file, checks every part of it and answers word lookups from the checked
 * bytes. readDefinitionsFile handles the file system and a size limit, then parseDefinitions runs
 * DefinitionsParser. That validates the header, file size and CRC, then every record, and only
 * then fills a DefinitionsIndex with the table offsets. The index keeps the bytes and finds a word
 * by binary search over the sorted word table, then follows word, readings, base records, senses
 * and meanings into the text pool. Lookups do no bounds checks of their own and rely on every
 * offset and index having been checked at parse time.
 */
#include "words/DefinitionsFile.h"

#include "words/DefinitionsFormat.h"
#include "words/Crc32.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace zandle::words {

using namespace defsformat;

namespace {

// Larger files are refused before they are read: the real one is a few MB.
constexpr qint64 kMaxFileSize = qint64(kHeaderSize) + 6 * qint64(kMaxTextLength);

const unsigned char* bytesOf(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

// The index stays default-constructed, so a failed parse knows no word.
DefinitionsParse failure(DefinitionsParse::Status status, QString why)
{
    DefinitionsParse result;
    result.status = status;
    result.error = std::move(why);
    return result;
}

QStringList splitList(const char* joined)
{
    // Without this, splitting an empty string would give a list holding one empty item.
    if (*joined == '\0')
        return {};
    return QString::fromUtf8(joined).split(QLatin1Char(kListSeparator));
}

} // namespace

QString partOfSpeechName(PartOfSpeech partOfSpeech)
{
    switch (partOfSpeech) {
    case PartOfSpeech::Noun:
        return QStringLiteral("noun");
    case PartOfSpeech::Verb:
        return QStringLiteral("verb");
    case PartOfSpeech::Adjective:
        return QStringLiteral("adjective");
    case PartOfSpeech::Adverb:
        return QStringLiteral("adverb");
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

// Fills an index from bytes it has checked; the only code that sets its fields.
struct DefinitionsParser {
    const QByteArray& bytes;
    // Initialised from bytes, which is declared first and so is set before this.
    const unsigned char* data = bytesOf(bytes);

    // Unchecked; each caller passes an offset already known to lie inside the file.
    std::uint32_t at(std::size_t offset) const { return readU32(data + offset); }

    DefinitionsParse parse() const
    {
        using Status = DefinitionsParse::Status;
        const std::size_t size = std::size_t(bytes.size());
        if (size < kHeaderSize)
            return failure(Status::Corrupt, QStringLiteral("too short to be a definitions file"));
        if (std::memcmp(data + kOffMagic, kMagic, sizeof kMagic) != 0)
            return failure(Status::Corrupt, QStringLiteral("not a definitions file (bad signature)"));
        if (readU16(data + kOffVersion) != kVersion)
            return failure(Status::Corrupt,
                           QStringLiteral("unsupported definitions format version %1").arg(readU16(data + kOffVersion)));
        // Header size, flags and the reserved bytes must all match exactly.
        if (readU16(data + kOffHeaderSize) != kHeaderSize || at(kOffFlags) != 0)
            return failure(Status::Corrupt, QStringLiteral("malformed header"));
        for (std::size_t i = 0; i < kReservedLength; ++i)
            if (data[kOffReserved + i] != 0)
                return failure(Status::Corrupt, QStringLiteral("malformed header"));

        const std::uint32_t words = at(kOffWordCount);
        const std::uint32_t readings = at(kOffReadingCount);
        const std::uint32_t bases = at(kOffBaseCount);
        const std::uint32_t senses = at(kOffSenseCount);
        const std::uint32_t meanings = at(kOffMeaningCount);
        const std::uint32_t textLength = at(kOffTextLength);
        // Capping every count first keeps payloadLength far from overflow. A zero text length is
        // refused because the pool needs at least its NUL, and text[textLength - 1] below would
        // read before the pool.
        if (words > kMaxCount || readings > kMaxCount || bases > kMaxCount || senses > kMaxCount
            || meanings > kMaxCount || textLength > kMaxTextLength || textLength == 0)
            return failure(Status::Corrupt, QStringLiteral("malformed header (table sizes)"));
        const std::uint64_t payload = payloadLength(words, readings, bases, senses, meanings, textLength);
        if (payload != at(kOffPayloadLength))
            return failure(Status::Corrupt, QStringLiteral("malformed header (payload length)"));
        // Only after this do all table offsets computed below lie inside the bytes.
        if (size != kHeaderSize + payload)
            return failure(Status::Corrupt, QStringLiteral("file size %1 does not match the header (%2 expected)")
                                                .arg(size)
                                                .arg(kHeaderSize + payload));
        const std::uint32_t crc = crc32(data + kHeaderSize, std::size_t(payload), crc32(data, kOffCrc));
        if (crc != at(kOffCrc))
            return failure(Status::Corrupt, QStringLiteral("checksum mismatch"));

        DefinitionsIndex index;
        index.m_words = kHeaderSize;
        // With 2 words and 3 readings: words at 64, readings at 64 + 3 × 8 = 88, bases at 88 + 3 ×
        // 4 = 100.
        index.m_readings = index.m_words + (std::size_t(words) + 1) * kWordRecordSize;
        index.m_bases = index.m_readings + std::size_t(readings) * kReadingRecordSize;
        index.m_senses = index.m_bases + (std::size_t(bases) + 1) * kBaseRecordSize;
        index.m_meanings = index.m_senses + std::size_t(senses) * kSenseRecordSize;
        index.m_text = index.m_meanings + std::size_t(meanings) * kMeaningRecordSize;

        // The pool: NUL first and last, so any offset inside it starts a
        // string that ends inside it, and offset 0 is the empty string.
        const unsigned char* text = data + index.m_text;
        if (text[0] != 0 || text[textLength - 1] != 0)
            return failure(Status::Corrupt, QStringLiteral("malformed text pool"));

        // Runs of readings per word and of senses per base form: each starts
        // where the previous one ended, and the closing record ends the table.
        auto checkRuns = [&](std::size_t table, std::size_t recordSize, std::uint32_t count, std::uint32_t target,
                             const char* what) -> QString {
            std::uint32_t previous = 0;
            // Covers count + 1 records, including the closing one. With target 3, firsts 0, 2, 2,
            // 3 pass (an empty run is allowed), while 0, 2, 1, 3 fail at record 2.
            for (std::uint32_t i = 0; i <= count; ++i) {
                const std::size_t record = table + std::size_t(i) * recordSize;
                const std::uint32_t name = at(record);
                const std::uint32_t first = at(record + 4);
                // A name below textLength starts inside the pool, and the pool's final NUL ends
                // it.
                if (name >= textLength || first < previous || first > target || (i == 0 && first != 0)
                    || (i == count && (first != target || name != 0)))
                    return QStringLiteral("invalid %1 record %2").arg(QLatin1String(what)).arg(i);
                previous = first;
            }
            return {};
        };
        if (QString why = checkRuns(index.m_words, kWordRecordSize, words, readings, "word"); !why.isEmpty())
            return failure(Status::Corrupt, why);
        if (QString why = checkRuns(index.m_bases, kBaseRecordSize, bases, senses, "base form"); !why.isEmpty())
            return failure(Status::Corrupt, why);

        // Words: upper case A-Z, not too long, strictly increasing (lookups
        // search them by halves).
        const char* previousWord = nullptr;
        for (std::uint32_t i = 0; i < words; ++i) {
            const char* word = reinterpret_cast<const char*>(text) + at(index.m_words + std::size_t(i) * kWordRecordSize);
            std::size_t length = 0;
            // Stops after at most kMaxWordLength + 1 letters, so a 33-letter word is caught by the
            // length test below without scanning it whole.
            while (word[length] != '\0' && length <= kMaxWordLength) {
                if (word[length] < 'A' || word[length] > 'Z')
                    return failure(Status::Corrupt, QStringLiteral("invalid word %1").arg(i));
                ++length;
            }
            // strcmp >= 0 refuses both duplicates and words out of order, which find's binary
            // search depends on.
            if (length == 0 || length > kMaxWordLength
                || (previousWord != nullptr && std::strcmp(previousWord, word) >= 0))
                return failure(Status::Corrupt, QStringLiteral("invalid word %1").arg(i));
            previousWord = word;
        }
        for (std::uint32_t i = 0; i < readings; ++i)
            if (at(index.m_readings + std::size_t(i) * kReadingRecordSize) >= bases)
                return failure(Status::Corrupt, QStringLiteral("invalid reading %1").arg(i));
        for (std::uint32_t i = 0; i < bases; ++i)
            if (at(index.m_bases + std::size_t(i) * kBaseRecordSize + 8) >= kPartOfSpeechCount)
                return failure(Status::Corrupt, QStringLiteral("invalid base form record %1").arg(i));
        if (at(index.m_bases + std::size_t(bases) * kBaseRecordSize + 8) != 0)
            return failure(Status::Corrupt, QStringLiteral("invalid base form record %1").arg(bases));
        for (std::uint32_t i = 0; i < senses; ++i)
            if (at(index.m_senses + std::size_t(i) * kSenseRecordSize) >= meanings)
                return failure(Status::Corrupt, QStringLiteral("invalid sense %1").arg(i));
        for (std::uint32_t i = 0; i < meanings; ++i) {
            const std::size_t record = index.m_meanings + std::size_t(i) * kMeaningRecordSize;
            // All three text offsets must start inside the pool; 0 is the empty string.
            if (at(record) >= textLength || at(record + 4) >= textLength || at(record + 8) >= textLength)
                return failure(Status::Corrupt, QStringLiteral("invalid meaning %1").arg(i));
        }

        // Fields are set only after every check has passed; a QByteArray assignment shares its
        // data.
        index.m_bytes = bytes;
        index.m_wordCount = words;
        index.m_meaningCount = meanings;
        DefinitionsParse result;
        result.status = Status::Ok;
        result.index = std::move(index);
        return result;
    }
};

DefinitionsParse parseDefinitions(const QByteArray& bytes)
{
    return DefinitionsParser{bytes}.parse();
}

DefinitionsParse readDefinitionsFile(const QString& path)
{
    using Status = DefinitionsParse::Status;
    const QFileInfo info(path);
    // An empty path or a missing file is Missing; anything found there that cannot be opened or
    // read is Unreadable.
    if (path.isEmpty() || !info.exists())
        return failure(Status::Missing, QStringLiteral("%1: no such file").arg(path));
    if (info.isDir())
        return failure(Status::Unreadable, QStringLiteral("%1: is a folder").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(Status::Unreadable, QStringLiteral("%1: %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    // Refused before readAll, so an oversized file is never loaded into memory.
    if (size > kMaxFileSize)
        return failure(Status::Corrupt, QStringLiteral("%1: too large to be a definitions file").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failure(Status::Unreadable, QStringLiteral("%1: %2").arg(path, file.errorString()));
    DefinitionsParse result = parseDefinitions(bytes);
    if (result.status != Status::Ok)
        result.error = QStringLiteral("%1: %2").arg(path, result.error);
    return result;
}

std::uint32_t DefinitionsIndex::u32(std::size_t offset) const
{
    return readU32(bytesOf(m_bytes) + offset);
}

const char* DefinitionsIndex::text(std::uint32_t offset) const
{
    return m_bytes.constData() + m_text + offset;
}

// Returns m_wordCount for "not found", so callers test w < m_wordCount.
std::uint32_t DefinitionsIndex::find(QStringView word) const
{
    const qsizetype n = word.size();
    if (m_wordCount == 0 || n == 0 || std::size_t(n) > kMaxWordLength)
        return m_wordCount;
    // One byte beyond the longest word, for the NUL; n was limited above.
    char key[kMaxWordLength + 1];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = word[i].unicode();
        // Only A-Z is accepted, so a lower-case word is not found.
        if (u < u'A' || u > u'Z')
            return m_wordCount;
        key[i] = char(u);
    }
    key[n] = '\0';
    std::uint32_t low = 0, high = m_wordCount;
    while (low < high) {
        // With 5 words the first probe is record 2; each comparison halves [low, high).
        const std::uint32_t middle = low + (high - low) / 2;
        // strcmp uses byte order, the same order the parser checked and the builder's std::map
        // produced.
        const int order = std::strcmp(text(u32(m_words + std::size_t(middle) * kWordRecordSize)), key);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return m_wordCount;
}

bool DefinitionsIndex::contains(QStringView word) const
{
    return find(word) < m_wordCount;
}

WordDefinition DefinitionsIndex::lookup(QStringView word) const
{
    WordDefinition out;
    out.word = word.toString();
    const std::uint32_t w = find(word);
    if (w >= m_wordCount)
        return out;
    const std::size_t wordRecord = m_words + std::size_t(w) * kWordRecordSize;
    const std::uint32_t firstReading = u32(wordRecord + 4);
    // The next record always exists, since the last word is followed by the closing record, whose
    // firstReading is R.
    const std::uint32_t endReading = u32(wordRecord + kWordRecordSize + 4);
    for (std::uint32_t r = firstReading; r < endReading; ++r) {
        const std::uint32_t base = u32(m_readings + std::size_t(r) * kReadingRecordSize);
        const std::size_t baseRecord = m_bases + std::size_t(base) * kBaseRecordSize;
        Reading reading;
        reading.baseForm = QString::fromUtf8(text(u32(baseRecord)));
        reading.partOfSpeech = PartOfSpeech(u32(baseRecord + 8));
        const std::uint32_t firstSense = u32(baseRecord + 4);
        // The parse-time run check guarantees endSense ≥ firstSense, so the reserve size cannot
        // wrap.
        const std::uint32_t endSense = u32(baseRecord + kBaseRecordSize + 4);
        reading.meanings.reserve(qsizetype(endSense - firstSense));
        for (std::uint32_t s = firstSense; s < endSense; ++s) {
            const std::uint32_t meaning = u32(m_senses + std::size_t(s) * kSenseRecordSize);
            const std::size_t meaningRecord = m_meanings + std::size_t(meaning) * kMeaningRecordSize;
            reading.meanings.append(Meaning{QString::fromUtf8(text(u32(meaningRecord))),
                                            splitList(text(u32(meaningRecord + 4))),
                                            splitList(text(u32(meaningRecord + 8)))});
        }
        out.readings.append(std::move(reading));
    }
    return out;
}

std::vector<std::string> DefinitionsIndex::words() const
{
    std::vector<std::string> out;
    out.reserve(m_wordCount);
    for (std::uint32_t i = 0; i < m_wordCount; ++i)
        out.emplace_back(text(u32(m_words + std::size_t(i) * kWordRecordSize)));
    return out;
}

} // namespace zandle::platform
