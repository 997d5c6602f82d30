// The generated sound effects: format, length, loudness, clean ends, and
// that each event has a sound of its own.

#include "platform/sound/WaveFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <vector>

using zandle::platform::parseWaveHeader;

namespace {

// The header info together with the data chunk read as signed 16-bit samples.
struct LoadedWave {
    zandle::platform::WaveInfo info;
    std::vector<int> samples;
};

// Returns nothing if the file cannot be opened, the header does not parse or the samples are not
// 16-bit. Otherwise it reads little-endian sample pairs starting at dataOffset.
std::optional<LoadedWave> loadWave(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    const auto info = parseWaveHeader(bytes);
    if (!info || info->bitsPerSample != 16)
        return std::nullopt;
    LoadedWave wave{*info, {}};
    const char* p = bytes.constData() + info->dataOffset;
    // Requiring i + 1 < dataBytes drops an odd trailing byte. For example, dataBytes 5 reads the
    // samples at bytes 0 and 2 and ignores byte 4.
    for (qint64 i = 0; i + 1 < info->dataBytes; i += 2)
        wave.samples.push_back(qFromLittleEndian<qint16>(p + i));
    return wave;
}

// Gives Wave1.wav to Wave13.wav. Callers append it straight to m_data, so that path only resolves
// if ZANDLE_DATA_DIR ends with a separator.
QString waveName(int n)
{
    return QStringLiteral("Wave%1.wav").arg(n);
}

// -3 dBFS on the 16-bit scale.
const int kPeakLimit = int(32767 * std::pow(10.0, -3.0 / 20.0));

}  // namespace

class TestSoundFiles : public QObject {
    Q_OBJECT

    const QString m_data = QStringLiteral(ZANDLE_DATA_DIR);

private slots:
    void eachWaveIsShortCleanAndSoft_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        // Clicks and ticks are a few tens of milliseconds, blips at most a
        // quarter second; the end-of-round and high-score sounds may ring on.
        const int shortest[14] = {0, 80, 80, 80, 400, 30, 30, 400, 80, 40, 40, 80, 80, 80};
        // Both arrays are indexed by wave number, and slot 0 is padding so that shortest[n]
        // belongs to Wave n. Waves 4 and 7 may run 400 to 1200 ms; waves 5 and 6 only 30 to 60 ms.
        const int longest[14] = {0, 250, 250, 250, 1200, 60, 60, 1200, 250, 250, 250, 250, 250, 250};
        for (int n = 1; n <= 13; ++n)
            QTest::newRow(qPrintable(waveName(n))) << n << shortest[n] << longest[n];
    }

    void eachWaveIsShortCleanAndSoft()
    {
        QFETCH(int, number);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        const auto wave = loadWave(m_data + waveName(number));
        QVERIFY2(wave, "missing, or not a 16-bit PCM wave");
        QCOMPARE(wave->info.channels, 1);
        QCOMPARE(wave->info.sampleRate, 44100);
        QCOMPARE(wave->info.bitsPerSample, 16);

        const double ms = wave->info.durationSeconds() * 1000.0;
        QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));

        // The peak must lie between kPeakLimit (about 23197) and an eighth of it (about 2899).
        int peak = 0;
        for (int s : wave->samples)
            peak = std::max(peak, std::abs(s));
        QVERIFY2(peak <= kPeakLimit, qPrintable(QStringLiteral("peak %1").arg(peak)));
        QVERIFY2(peak >= kPeakLimit / 8, qPrintable(QStringLiteral("barely audible: peak %1").arg(peak)));

        // No click at either end: the sound fades in from and out to silence.
        const auto& s = wave->samples;
        QVERIFY2(std::abs(s.front()) <= 32 && std::abs(s.back()) <= 32,
                 qPrintable(QStringLiteral("ends %1 %2").arg(s.front()).arg(s.back())));
        // Starting and ending near zero is not enough: the neighbouring sample must also stay
        // within a tenth of the peak, so a sound that jumps straight to full level still fails.
        QVERIFY2(std::abs(s[1]) <= peak / 10 && std::abs(s[s.size() - 2]) <= peak / 10, "no fade at the ends");
    }

    // No two events share a sound, nor sound like scaled copies of each other.
    void wavesAreDistinct()
    {
        std::vector<std::vector<int>> waves;
        for (int n = 1; n <= 13; ++n) {
            const auto wave = loadWave(m_data + waveName(n));
            QVERIFY2(wave, qPrintable(waveName(n)));
            waves.push_back(wave->samples);
        }
        // 13 waves give 78 pairs; the indexes start at 0, so a wave's name uses a + 1.
        for (int a = 0; a < 13; ++a) {
            for (int b = a + 1; b < 13; ++b) {
                const auto& x = waves[a];
                const auto& y = waves[b];
                // Only the common prefix is compared, up to the length of the shorter wave.
                const std::size_t n = std::min(x.size(), y.size());
                double xy = 0, xx = 0, yy = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    xy += double(x[i]) * y[i];
                    xx += double(x[i]) * x[i];
                    yy += double(y[i]) * y[i];
                }
                // This is the cosine of the two sample vectors. A wave and a louder copy of it
                // score about 1.0 and fail. The + 1.0 keeps the division finite when either wave
                // is all zeros.
                const double similarity = xy / std::sqrt(xx * yy + 1.0);
                QVERIFY2(x != y && similarity < 0.8,
                         qPrintable(QStringLiteral("%1 and %2 too alike (%3)")
                                        .arg(waveName(a + 1), waveName(b + 1))
                                        .arg(similarity)));
            }
        }
    }

    // The generator is deterministic: a fresh run writes the same bytes.
    void generatorIsRepeatable()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess mkwaves;
        // The temporary folder is the generator's only argument. It gets up to 120000 ms (two
        // minutes) to finish before the test fails.
        mkwaves.start(QStringLiteral(ZANDLE_MKWAVES), {dir.path()});
        QVERIFY(mkwaves.waitForFinished(120000));
        QCOMPARE(mkwaves.exitStatus(), QProcess::NormalExit);
        QCOMPARE(mkwaves.exitCode(), 0);
        for (int n = 1; n <= 13; ++n) {
            QFile fresh(dir.filePath(waveName(n)));
            QFile built(m_data + waveName(n));
            QVERIFY(fresh.open(QIODevice::ReadOnly));
            QVERIFY(built.open(QIODevice::ReadOnly));
            QVERIFY2(fresh.readAll() == built.readAll(), qPrintable(waveName(n)));
        }
        // Exactly 13 files, so the generator writes nothing else beside the waves.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 13);  // no leftovers
    }

    void generatorRejectsBadOutputFolder()
    {
        QProcess mkwaves;
        mkwaves.start(QStringLiteral(ZANDLE_MKWAVES), {QStringLiteral("/nonexistent/zandle-sounds")});
        QVERIFY(mkwaves.waitForFinished(120000));
        // Only a nonzero exit code is required; the exit status and any output are not checked.
        QVERIFY(mkwaves.exitCode() != 0);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSoundFiles)
#include "tst_soundfiles.moc"
