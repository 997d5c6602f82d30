#include "platform/sound/WaveFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace zandle::platform {

namespace {

quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

quint16 le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] | (u[1] << 8));
}

constexpr quint16 kFormatPcm = 1;
// Qt's wave decoder stalls for good (the effect stays "Loading") on a skipped
// chunk of 16 KiB or more, so larger metadata counts as unplayable.
constexpr qint64 kMaxSkippedChunk = 16000;
// Enough for the headers of any file that passes the checks.
constexpr qint64 kProbeBytes = 64 * 1024;

}  // namespace

std::optional<WaveInfo> parseWaveHeader(const QByteArray& bytes, qint64 fileSize)
{
    const qint64 available = bytes.size();
    if (fileSize < 0)
        fileSize = available;
    if (available < 12 || fileSize < available)
        return std::nullopt;
    const char* p = bytes.constData();
    if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return std::nullopt;

    // Writers disagree about the RIFF size; trust the real file length, but
    // never read past what the RIFF header claims when that is shorter.
    const qint64 riffEnd = std::min<qint64>(fileSize, qint64(le32(p + 4)) + 8);

    WaveInfo info;
    bool haveFormat = false;
    qint64 pos = 12;
    while (pos + 8 <= riffEnd) {
        if (pos + 8 > available)
            return std::nullopt;  // the header we were given ends here
        const char* chunk = p + pos;
        const qint64 size = le32(chunk + 4);
        const qint64 body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (haveFormat || size < 16 || body + size > riffEnd || body + 16 > available)
                return std::nullopt;
            const char* f = p + body;
            const quint16 tag = le16(f);
            const int channels = le16(f + 2);
            const quint32 rate = le32(f + 4);
            const quint32 byteRate = le32(f + 8);
            const int blockAlign = le16(f + 12);
            const int bits = le16(f + 14);
            if (tag != kFormatPcm || (bits != 8 && bits != 16) || channels < 1 || channels > 2
                || rate < 8000 || rate > 192000 || blockAlign != channels * bits / 8
                || byteRate != rate * quint32(blockAlign))
                return std::nullopt;
            info.channels = channels;
            info.sampleRate = int(rate);
            info.bitsPerSample = bits;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return std::nullopt;
            const qint64 frame = info.channels * info.bitsPerSample / 8;
            // A cut-off file: the data chunk must be there in full.
            if (body + size > fileSize || size < frame)
                return std::nullopt;
            info.dataOffset = body;
            info.dataBytes = size - size % frame;
            return info;
        } else if ((size & 1) || size > kMaxSkippedChunk) {
            // Odd chunks are padded to even length, but Qt's wave decoder
            // does not skip the pad byte and fails on what follows.
            return std::nullopt;
        }
        pos = body + size + (size & 1);  // the fmt chunk may be odd and padded
    }
    return std::nullopt;
}

std::optional<WaveInfo> probeWaveFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    QByteArray head = file.read(kProbeBytes);
    if (head.size() < std::min(size, kProbeBytes))
        return std::nullopt;
    return parseWaveHeader(head, size);
}

}  // namespace zandle::platform
