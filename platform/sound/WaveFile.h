#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace zandle::platform {

// The facts a player needs from the headers of a PCM wave file.
struct WaveInfo {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qint64 dataOffset = 0;  // byte offset of the first sample in the file
    qint64 dataBytes = 0;   // size of the sample data (whole frames only)

    qint64 frameCount() const { return dataBytes / (channels * (bitsPerSample / 8)); }
    double durationSeconds() const { return double(frameCount()) / sampleRate; }
};

// Reads the RIFF/WAVE headers of `bytes` (the file from its first byte; it may
// be cut off after the header if `fileSize` gives the real length).
// Answers nullopt unless the file is uncompressed PCM, 8 or 16 bits, 1 or 2
// channels, 8-192 kHz, with a consistent "fmt " chunk and a "data" chunk
// holding at least one whole frame that lies entirely inside the file.
// Other chunks are skipped wherever they appear, except odd-sized ones and
// ones of 16000 bytes or more, which Qt's wave decoder cannot step over.
std::optional<WaveInfo> parseWaveHeader(const QByteArray& bytes, qint64 fileSize = -1);

// Opens `path` and parses its headers (reads at most the first 64 KiB).
std::optional<WaveInfo> probeWaveFile(const QString& path);

}  // namespace zandle::platform
