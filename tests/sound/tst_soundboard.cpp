/*
 * Tests SoundBoard, which turns a play request into either a wave played in a numbered slot or a
 * beep, depending on the file, a wave header check, the enabled switch and whether an audio output
 * is present. Most tests install a listener that records each SoundEvent instead of playing it,
 * then compare the run as a string of "W" and "B" letters from kinds. The header tests write wave
 * files byte by byte into a temporary folder with buildWave. Tests without a listener inspect the
 * real slots through slotSource and slotPlaying and count bells through a beep function.
 * ZANDLE_DATA_DIR must end with a separator, because paths are built by plain concatenation.
 */
#include "platform/sound/SoundBoard.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <climits>

using zandle::platform::SoundBoard;
using zandle::platform::SoundEvent;
using zandle::platform::GameSound;

namespace {

// The fields of a wave header a test may want to get wrong.
struct WaveShape {
    int format = 1;
    int channels = 1;
    int sampleRate = 44100;
    int bits = 16;
    int blockAlign = -1;  // -1: consistent with channels and bits
    int byteRate = -1;    // -1: consistent with the rate and block size
    // Declared size of the fmt chunk body; buildWave pads or cuts the body to this length, so 18
    // adds two zero bytes and 14 drops the bits-per-sample field.
    int fmtSize = 16;
    // Each frame is blockAlign bytes, or one byte when that is zero, so the default gives 441 × 2
    // = 882 sample bytes.
    int frames = 441;
    qint64 declaredData = -1;  // -1: the real size of the samples
    // In this order the LIST chunk is left out even when listChunkBeforeData is set.
    bool dataBeforeFormat = false;
    int listChunkBeforeData = -1;  // size of a metadata chunk before "data" (-1: none)
};

// Keeps the low 16 bits of v and writes them little-endian, as RIFF fields are stored.
void put16(QByteArray& out, int v)
{
    char b[2];
    qToLittleEndian<quint16>(quint16(v), b);
    out.append(b, 2);
}

// Keeps the low 32 bits, so an over-large declared size wraps instead of failing.
void put32(QByteArray& out, qint64 v)
{
    char b[4];
    qToLittleEndian<quint32>(quint32(v), b);
    out.append(b, 4);
}

// Builds "RIFF" size "WAVE" followed by fmt, the optional LIST and data chunks; any derived field
// left at -1 is computed to match the others.
QByteArray buildWave(const WaveShape& s)
{
    // For example 2 channels × 8 bits / 8 = 2, and 24-bit mono gives 3.
    const int align = s.blockAlign >= 0 ? s.blockAlign : s.channels * s.bits / 8;
    QByteArray fmt("fmt ");
    put32(fmt, s.fmtSize);
    put16(fmt, s.format);
    put16(fmt, s.channels);
    put32(fmt, s.sampleRate);
    // Default byte rate is rate × block size, e.g. 44100 × 2 = 88200.
    put32(fmt, s.byteRate >= 0 ? s.byteRate : qint64(s.sampleRate) * align);
    put16(fmt, align);
    put16(fmt, s.bits);
    fmt.append(QByteArray(std::max(0, s.fmtSize - 16), '\0'));
    // Keeps the tag, the size field and fmtSize body bytes: with fmtSize 14 that is 22 of the 24
    // bytes written.
    fmt.truncate(8 + s.fmtSize);

    QByteArray samples;
    // A block size of 0, from zero channels or 4-bit samples, still yields one byte per frame, so
    // the file is not empty for that reason alone.
    for (int i = 0; i < s.frames * std::max(align, 1); ++i)
        samples.append(char((i * 37) & 0x3f));
    QByteArray data("data");
    // The declared size may disagree with the bytes that follow, e.g. 1'000'000 declared over 882
    // real bytes.
    put32(data, s.declaredData >= 0 ? s.declaredData : samples.size());
    data += samples;

    QByteArray list;
    if (s.listChunkBeforeData >= 0) {
        list = "LIST";
        put32(list, s.listChunkBeforeData);
        // Writes an odd-sized chunk padded to an even length while declaring its true size: size 5
        // writes 6 bytes of 'x'.
        list += QByteArray(s.listChunkBeforeData + (s.listChunkBeforeData & 1), 'x');
    }
    QByteArray body = "WAVE" + (s.dataBeforeFormat ? data + fmt : fmt + list + data);
    QByteArray file("RIFF");
    // The RIFF size counts everything after the size field; the default file gives 4 + 24 + 890 =
    // 918, making 926 bytes in all.
    put32(file, body.size());
    return file + body;
}

// Works on its own copy, so the caller's bytes are left whole.
QByteArray truncatedAfter(QByteArray bytes, int keep)
{
    bytes.truncate(keep);
    return bytes;
}

// True only if the file opened and every byte was written; Truncate lets a test overwrite an
// earlier, longer file.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// One letter per event in order, "W" for a wave and "B" otherwise; no events gives an empty
// string.
QString kinds(const QList<SoundEvent>& events)
{
    QString out;
    for (const auto& e : events)
        out += e.kind == SoundEvent::Kind::Wave ? QLatin1Char('W') : QLatin1Char('B');
    return out;
}

}  // namespace

// Lets GameSound be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(zandle::platform::GameSound)

class TestSoundBoard : public QObject {
    Q_OBJECT

    const QString m_data = QStringLiteral(ZANDLE_DATA_DIR);

    // A board over the generated sounds that reports to `events` instead of playing.
    std::unique_ptr<SoundBoard> listenedBoard(QList<SoundEvent>& events, QString folder = {})
    {
        // An empty folder argument means the generated data folder.
        auto board = std::make_unique<SoundBoard>(folder.isEmpty() ? m_data : folder);
        // Forced on so the outcome does not depend on the machine's audio hardware.
        board->setOutputPresentOverride(true);
        // Captures events by reference; each test declares events before the board, so the list
        // outlives it.
        board->setListener([&events](const SoundEvent& e) { events.append(e); });
        return board;
    }

private slots:
    void initTestCase()
    {
        // Fails the whole run early, because every other test reads the generated sounds.
        QVERIFY2(QFile::exists(m_data + QStringLiteral("Wave1.wav")), "generated sounds are missing");
    }

    void playsWaveWithSlotAndLevel_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("level");
        // Levels are in hundredths of a decibel, as the levelToVolume table shows: -600 is -6 dB.
        QTest::newRow("word accepted") << "Wave1.wav" << 1 << -600;
        QTest::newRow("not connected") << "Wave2.wav" << 2 << -200;
        QTest::newRow("end of round") << "Wave4.wav" << 4 << 0;
        QTest::newRow("not a word") << "Wave8.wav" << 2 << -1600;
        QTest::newRow("player left") << "Wave13.wav" << 10 << 0;
    }

    void playsWaveWithSlotAndLevel()
    {
        QFETCH(QString, file);
        QFETCH(int, slot);
        QFETCH(int, level);
        QList<SoundEvent> events;
        auto board = listenedBoard(events);
        board->PlaySound(file, false, slot, 0, level);
        // The expected path is the folder and file name joined with no separator added.
        const SoundEvent expected{SoundEvent::Kind::Wave, m_data + file, slot, level};
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first(), expected);
        // Nothing reached a real slot while the listener was installed.
        QCOMPARE(board->slotSource(slot), QString());
    }

    void folderWithoutSeparatorStillFindsFiles()
    {
        QList<SoundEvent> events;
        QString folder = m_data;
        // Drops the trailing separator, so the board must add one itself.
        folder.chop(1);
        auto board = listenedBoard(events, folder);
        board->PlaySound(QStringLiteral("Wave6.wav"), false, 3, 0, 0);
        QCOMPARE(kinds(events), QStringLiteral("W"));
        // Canonical paths are compared because the board may join folder and name differently from
        // m_data + name.
        QCOMPARE(QFileInfo(events.first().path).canonicalFilePath(),
                 QFileInfo(m_data + QStringLiteral("Wave6.wav")).canonicalFilePath());
    }

    void beepsWhenWaveCannotPlay_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("outputPresent");
        QTest::newRow("missing file") << "Wave99.wav" << true;
        QTest::newRow("no file name") << "" << true;
        // "." names the folder itself, which exists but is not a file.
        QTest::newRow("folder, not a file") << "." << true;
        // A valid file still beeps when no output is reported.
        QTest::newRow("no audio output") << "Wave1.wav" << false;
    }

    void beepsWhenWaveCannotPlay()
    {
        QFETCH(QString, file);
        QFETCH(bool, outputPresent);
        QList<SoundEvent> events;
        auto board = listenedBoard(events);
        board->setOutputPresentOverride(outputPresent);
        board->PlaySound(file, false, 1, 0, -600);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first(), SoundEvent{});  // a plain beep: no path, slot or level
        QCOMPARE(events.first().kind, SoundEvent::Kind::Beep);
    }

    void checksWaveHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");  // "W" plays, "B" beeps

        const WaveShape good;
        const QByteArray goodBytes = buildWave(good);
        QTest::newRow("16-bit mono") << goodBytes << "W";
        // Block size 2 and byte rate 44100, both derived consistently.
        QTest::newRow("8-bit stereo 22 kHz") << buildWave({.channels = 2, .sampleRate = 22050, .bits = 8}) << "W";
        QTest::newRow("metadata before data") << buildWave({.listChunkBeforeData = 6}) << "W";
        // 16000 bytes of metadata still play while 16384 beep, so the accepted limit lies between
        // them.
        QTest::newRow("sizeable metadata") << buildWave({.listChunkBeforeData = 16000}) << "W";
        // Qt would stay "Loading" for good on these.
        QTest::newRow("16 KiB of metadata") << buildWave({.listChunkBeforeData = 16384}) << "B";
        QTest::newRow("large metadata") << buildWave({.listChunkBeforeData = 70000}) << "B";
        // An odd-sized chunk is refused even though buildWave pads it to an even length.
        QTest::newRow("odd metadata before data") << buildWave({.listChunkBeforeData = 5}) << "B";
        QTest::newRow("longer fmt chunk") << buildWave({.fmtSize = 18}) << "W";

        QTest::newRow("empty file") << QByteArray() << "B";
        QTest::newRow("plain text") << QByteArray("Zandle sound effect, honestly\n") << "B";
        QTest::newRow("RIFF tag only") << QByteArray("RIFF") << "B";
        // Same bytes as the good file except the big-endian tag.
        QTest::newRow("big-endian RIFX") << QByteArray("RIFX") + goodBytes.mid(4) << "B";
        // Replaces the "WAVE" form type at bytes 8..11.
        QTest::newRow("RIFF but not WAVE") << goodBytes.left(8) + "AVI " + goodBytes.mid(12) << "B";
        // The fmt body starts at byte 20, so 24 bytes keep only the format and channel fields.
        QTest::newRow("cut inside fmt") << truncatedAfter(goodBytes, 24) << "B";
        // The 12-byte RIFF header and 24-byte fmt chunk end at byte 36, so no data chunk remains.
        QTest::newRow("cut before data") << truncatedAfter(goodBytes, 36) << "B";
        // 826 bytes remain, leaving 782 sample bytes under a declared 882.
        QTest::newRow("cut inside samples") << truncatedAfter(goodBytes, goodBytes.size() - 100) << "B";
        QTest::newRow("data claims more") << buildWave({.declaredData = 1'000'000}) << "B";
        QTest::newRow("no samples") << buildWave({.frames = 0}) << "B";
        QTest::newRow("data before fmt") << buildWave({.dataBeforeFormat = true}) << "B";
        QTest::newRow("IEEE float") << buildWave({.format = 3, .bits = 32}) << "B";
        QTest::newRow("ADPCM") << buildWave({.format = 2, .bits = 4}) << "B";
        // Block size 3 and byte rate 132300 are consistent, yet 24-bit samples are refused.
        QTest::newRow("24-bit") << buildWave({.bits = 24}) << "B";
        QTest::newRow("no channels") << buildWave({.channels = 0}) << "B";
        QTest::newRow("six channels") << buildWave({.channels = 6}) << "B";
        QTest::newRow("zero sample rate") << buildWave({.sampleRate = 0}) << "B";
        // Mono 16-bit implies a block size of 2; the byte rate is then derived from 4, so only the
        // block size is inconsistent.
        QTest::newRow("wrong block size") << buildWave({.blockAlign = 4}) << "B";
        QTest::newRow("wrong byte rate") << buildWave({.byteRate = 1234}) << "B";
        // 14 bytes stop before the bits-per-sample field.
        QTest::newRow("short fmt chunk") << buildWave({.fmtSize = 14}) << "B";
    }

    void checksWaveHeaders()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The board looks the name up in this folder only, so each row replaces the same file.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("Wave1.wav")), bytes));
        QList<SoundEvent> events;
        auto board = listenedBoard(events, dir.path());
        board->PlaySound(QStringLiteral("Wave1.wav"), false, 1, 0, 0);
        QCOMPARE(kinds(events), expected);

        // Whatever the check lets through, Qt must load and start too (a
        // file it cannot decode would sit in the slot forever, unheard).
        if (expected == QStringLiteral("W")) {
            // A second board with no listener, so the accepted file goes through Qt's real
            // loading.
            SoundBoard real(dir.path());
            real.setOutputPresentOverride(true);
            int bells = 0;
            // A counting beep function shows whether the board fell back to the bell.
            real.setBeepFunction([&bells] { ++bells; });
            real.PlaySound(QStringLiteral("Wave1.wav"), false, 1, 0, 0);
            // Polls while the event loop runs, for up to 10 s, since loading finishes
            // asynchronously.
            QTRY_VERIFY_WITH_TIMEOUT(real.slotPlaying(1), 10000);
            QCOMPARE(bells, 0);
        }
    }

    // The header check is remembered, but a file changed or removed on disk
    // is noticed on the very next play.
    void noticesFileChangesOnDisk()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Wave2.wav"));
        QList<SoundEvent> events;
        auto board = listenedBoard(events, dir.path());
        auto play = [&] { board->PlaySound(QStringLiteral("Wave2.wav"), false, 2, 0, -200); };

        // Plays twice on the good file; the second play goes through the remembered header check.
        QVERIFY(writeFile(path, buildWave({})));
        play();
        play();
        QVERIFY(writeFile(path, QByteArray("not a wave any more")));
        play();
        // A valid wave again, of a different size, must be accepted again.
        QVERIFY(writeFile(path, buildWave({.frames = 100})));
        play();
        QVERIFY(QFile::remove(path));
        play();
        // Good, good, rewritten as text, valid again, removed.
        QCOMPARE(kinds(events), QStringLiteral("WWBWB"));
    }

    // Each game sound is heard as it always was: the table guards against a
    // sound played from the wrong file, in a slot that cuts off the wrong
    // sound, at the wrong level, or beeping (or not) when sound is off.
    void gameSoundTable_data()
    {
        QTest::addColumn<GameSound>("sound");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("beepsWhenOff");
        QSet<int> rows;
        // Records every sound given a row so the loop below can find sounds without one.
        auto row = [&rows](const char* name, GameSound sound) -> QTestData& {
            rows.insert(int(sound));
            return QTest::newRow(name) << sound;
        };
        row("word accepted", GameSound::WordAccepted) << "Wave1.wav" << 1 << -600 << false;
        row("letter not connected", GameSound::LetterNotConnected) << "Wave2.wav" << 2 << -200 << true;
        row("word already in list", GameSound::WordAlreadyInList) << "Wave3.wav" << 2 << 0 << true;
        row("word not in dictionary", GameSound::WordNotInDictionary) << "Wave8.wav" << 2 << -1600 << true;
        row("round ended", GameSound::RoundEnded) << "Wave4.wav" << 4 << 0 << true;
        row("clock warning", GameSound::ClockWarning) << "Wave5.wav" << 5 << 0 << false;
        row("host restarted round", GameSound::HostRestartedRound) << "Wave5.wav" << 5 << 0 << true;
        row("cube picked", GameSound::CubePicked) << "Wave6.wav" << 3 << 0 << false;
        row("back one cube", GameSound::BackOneCube) << "Wave9.wav" << 3 << 0 << false;
        row("button pressed", GameSound::ButtonPressed) << "Wave6.wav" << 3 << 0 << false;
        row("new high score", GameSound::NewHighScore) << "Wave7.wav" << 6 << -200 << true;
        row("chat line arrived", GameSound::ChatLineArrived) << "Wave10.wav" << 10 << 0 << true;
        row("private message arrived", GameSound::PrivateMessageArrived) << "Wave11.wav" << 11 << 0 << true;
        row("player joined", GameSound::PlayerJoined) << "Wave12.wav" << 10 << 0 << true;
        row("player left", GameSound::PlayerLeft) << "Wave13.wav" << 10 << 0 << true;
        // A sound added to the game needs its row here.
        for (GameSound sound : zandle::platform::kAllGameSounds)
            QVERIFY2(rows.contains(int(sound)), qPrintable(QString::number(int(sound))));
    }

    void gameSoundTable()
    {
        QFETCH(GameSound, sound);
        QFETCH(QString, file);
        QFETCH(int, slot);
        QFETCH(int, level);
        QFETCH(bool, beepsWhenOff);
        QList<SoundEvent> events;
        auto board = listenedBoard(events);
        // The game sound picks its own file, slot and level, compared with the row.
        board->play(sound);
        QCOMPARE(events, (QList<SoundEvent>{{SoundEvent::Kind::Wave, m_data + file, slot, level}}));
        events.clear();
        // Switched off, a sound either stays silent or falls back to a single beep, as the row
        // says.
        board->setEnabled(false);
        board->play(sound);
        QCOMPARE(kinds(events), beepsWhenOff ? QStringLiteral("B") : QString());
    }

    void effectFollowsTheSwitch_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<GameSound>("sound");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("output");
        QTest::newRow("on, silent when off") << true << GameSound::WordAccepted << true << "W" << true;
        QTest::newRow("on, beep when off") << true << GameSound::WordNotInDictionary << true << "W" << true;
        // While enabled, a missing file beeps even for a sound that is silent when off.
        QTest::newRow("on, file missing") << true << GameSound::WordAccepted << false << "B" << true;
        QTest::newRow("off, silent") << false << GameSound::WordAccepted << true << "" << true;
        QTest::newRow("off, beep") << false << GameSound::WordNotInDictionary << true << "B" << true;
        QTest::newRow("off, beep, file missing") << false << GameSound::WordNotInDictionary << false << "B" << true;
        // No audio output: the notices that need to be heard beep, clicks stay quiet.
        QTest::newRow("no output, silent when off") << true << GameSound::ButtonPressed << true << "" << false;
        QTest::newRow("no output, beep when off") << true << GameSound::LetterNotConnected << true << "B" << false;
    }

    void effectFollowsTheSwitch()
    {
        QFETCH(bool, enabled);
        QFETCH(GameSound, sound);
        QFETCH(bool, fileThere);
        QFETCH(QString, expected);
        QFETCH(bool, output);
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        QList<SoundEvent> events;
        // An empty temporary folder stands for the file being absent.
        auto board = listenedBoard(events, fileThere ? QString() : empty.path());
        // A new board starts enabled before the row's switch is applied.
        QVERIFY(board->enabled());  // on at every start
        board->setEnabled(enabled);
        board->setOutputPresentOverride(output);
        board->play(sound);
        QCOMPARE(kinds(events), expected);
        const auto rule = zandle::platform::soundFor(sound);
        // The rule's file name is a byte view, turned into a path by Latin-1 conversion.
        if (expected == QStringLiteral("W"))
            QCOMPARE(events.first(), (SoundEvent{SoundEvent::Kind::Wave, m_data + QString::fromLatin1(rule.file.data(), qsizetype(rule.file.size())), rule.slot, rule.level}));
    }

    // The bell rings only when no listener is installed.
    void listenerKeepsTheBellSilent()
    {
        SoundBoard board(m_data);
        board.setOutputPresentOverride(true);
        int bells = 0;
        board.setBeepFunction([&bells] { ++bells; });

        // Three bells follow: beep(), a missing file, and a disabled play of a sound that beeps
        // when off.
        board.beep();
        board.PlaySound(QStringLiteral("Missing.wav"), false, 1, 0, 0);
        board.setEnabled(false);
        board.play(GameSound::LetterNotConnected);
        QCOMPARE(bells, 3);

        QList<SoundEvent> events;
        board.setListener([&events](const SoundEvent& e) { events.append(e); });
        board.beep();
        board.PlaySound(QStringLiteral("Missing.wav"), false, 1, 0, 0);
        // With a listener, both beeps become events and the bell count does not move.
        QCOMPARE(bells, 3);
        QCOMPARE(kinds(events), QStringLiteral("BB"));
    }

    void beepWithoutBellFunctionIsHarmless()
    {
        // No beep function is set and no output is reported, so the beep path has nothing to call.
        SoundBoard board(m_data);
        board.setOutputPresentOverride(false);
        board.PlaySound(QStringLiteral("Wave1.wav"), false, 1, 0, 0);
        board.beep();
        // The wave never reached slot 1.
        QCOMPARE(board.slotSource(1), QString());
    }

    void levelToVolume_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("volume");
        QTest::newRow("as recorded") << 0 << 1.0;
        // 10^(-200 / 2000) = 0.794328; each level is 10^(level / 2000).
        QTest::newRow("-2 dB") << -200 << 0.794328;
        QTest::newRow("-6 dB") << -600 << 0.501187;
        QTest::newRow("-16 dB") << -1600 << 0.158489;
        QTest::newRow("-100 dB") << -10000 << 0.00001;
        // Positive levels are capped at the recorded volume.
        QTest::newRow("never louder than recorded") << 300 << 1.0;
        // INT_MIN maps to exactly zero, not a tiny positive volume.
        QTest::newRow("lowest level is silence") << INT_MIN << 0.0;
    }

    void levelToVolume()
    {
        QFETCH(int, level);
        QFETCH(double, volume);
        // Tolerance 1e-6; the message prints the value actually returned.
        QVERIFY2(qAbs(zandle::platform::volumeForLevel(level) - volume) < 1e-6,
                 qPrintable(QString::number(zandle::platform::volumeForLevel(level))));
    }

    // Without a listener the wave goes to a real effect: it is loaded into
    // the slot and started once loading has finished.
    void startsEffectOnceLoaded()
    {
        SoundBoard board(m_data);
        board.setOutputPresentOverride(true);
        int bells = 0;
        board.setBeepFunction([&bells] { ++bells; });
        board.PlaySound(QStringLiteral("Wave4.wav"), false, 4, 0, 0);
        // The slot holds the path straight after PlaySound, before loading has finished.
        QCOMPARE(board.slotSource(4), m_data + QStringLiteral("Wave4.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(board.slotPlaying(4), 10000);
        QCOMPARE(bells, 0);
    }

    void newSoundReplacesTheSlot()
    {
        SoundBoard board(m_data);
        board.setOutputPresentOverride(true);
        board.PlaySound(QStringLiteral("Wave2.wav"), false, 2, 0, -200);
        board.PlaySound(QStringLiteral("Wave6.wav"), false, 3, 0, 0);
        // Slot 2 is taken over by the new wave while slot 3 keeps its own.
        board.PlaySound(QStringLiteral("Wave3.wav"), false, 2, 0, 0);
        QCOMPARE(board.slotSource(2), m_data + QStringLiteral("Wave3.wav"));
        QCOMPARE(board.slotSource(3), m_data + QStringLiteral("Wave6.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(board.slotPlaying(2), 10000);
        // Playing the same sound again restarts it in place.
        board.PlaySound(QStringLiteral("Wave3.wav"), false, 2, 0, 0);
        QCOMPARE(board.slotSource(2), m_data + QStringLiteral("Wave3.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(board.slotPlaying(2), 10000);
    }

    void releaseIsRepeatableAndPlayingResumes()
    {
        SoundBoard board(m_data);
        board.setOutputPresentOverride(true);
        board.PlaySound(QStringLiteral("Wave1.wav"), false, 1, 0, -600);
        board.PlaySound(QStringLiteral("Wave10.wav"), false, 10, 0, 0);
        // Releasing empties every slot that was in use and stops playback.
        board.release();
        QCOMPARE(board.slotSource(1), QString());
        QCOMPARE(board.slotSource(10), QString());
        QVERIFY(!board.slotPlaying(1));
        // A second release on empty slots must not fail.
        board.release();

        // After a release the board still loads and plays new sounds.
        board.PlaySound(QStringLiteral("Wave1.wav"), false, 1, 0, -600);
        QCOMPARE(board.slotSource(1), m_data + QStringLiteral("Wave1.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(board.slotPlaying(1), 10000);

        QList<SoundEvent> events;
        board.setListener([&events](const SoundEvent& e) { events.append(e); });
        // Releasing with a listener installed still lets later plays reach the listener.
        board.release();
        board.PlaySound(QStringLiteral("Wave1.wav"), false, 1, 0, -600);
        QCOMPARE(kinds(events), QStringLiteral("W"));
    }

    // Without an override the board asks the system; CI machines have no
    // audio output and must beep.
    void asksTheSystemForAnOutput()
    {
        QList<SoundEvent> events;
        auto board = listenedBoard(events);
        // Clearing the override makes the board ask the system for outputs.
        board->setOutputPresentOverride(std::nullopt);
        board->PlaySound(QStringLiteral("Wave1.wav"), false, 1, 0, -600);
        // The expected letter follows the same system query, so the test holds with or without
        // audio hardware.
        const QString expected = QMediaDevices::audioOutputs().isEmpty() ? QStringLiteral("B") : QStringLiteral("W");
        QCOMPARE(kinds(events), expected);
    }
};

// Runs the tests under a core application, whose event loop the QTRY waits spin.
QTEST_GUILESS_MAIN(TestSoundBoard)
#include "tst_soundboard.moc"
