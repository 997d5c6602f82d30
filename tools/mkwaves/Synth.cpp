#include "tools/mkwaves/Synth.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zandle::tools {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Equal-tempered note frequencies used below.
constexpr double G4 = 392.00, C5 = 523.25, Eb4 = 311.13, E5 = 659.26, F5 = 698.46, G5 = 783.99,
                 A4 = 440.00, A5 = 880.00, C6 = 1046.50, E6 = 1318.51, G6 = 1567.98, C4 = 261.63;

using Buffer = std::vector<double>;

std::size_t frames(double seconds)
{
    return static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

// Raised-cosine ramp from 0 (t = 0) to 1 (t >= length).
double ramp(double t, double length)
{
    if (length <= 0.0 || t >= length)
        return 1.0;
    if (t <= 0.0)
        return 0.0;
    return 0.5 - 0.5 * std::cos(kPi * t / length);
}

// Envelope of one note: soft attack, exponential decay, and a short fade at
// the note's own end so that no note stops with a step.
double noteEnvelope(double t, double length, double attack, double decay)
{
    const double release = std::min(0.010, length / 4);
    return ramp(t, attack) * std::exp(-t / decay) * ramp(length - t, release);
}

struct Partial {
    double ratio;      // frequency relative to the fundamental
    double amplitude;
    double decayScale; // this partial decays `decayScale` times as long as the note
};

// A struck, bell-like note built from (possibly inharmonic) partials.
void addBell(Buffer& out, double start, double freq, double length, double attack, double decay,
             std::initializer_list<Partial> partials, double gain)
{
    const std::size_t first = frames(start);
    const std::size_t count = frames(length);
    for (std::size_t n = 0; n < count && first + n < out.size(); ++n) {
        const double t = double(n) / kSampleRate;
        double v = 0.0;
        for (const Partial& p : partials)
            v += p.amplitude * std::exp(-t / (decay * p.decayScale)) * std::sin(kTwoPi * freq * p.ratio * t);
        out[first + n] += gain * v * noteEnvelope(t, length, attack, 1e9);
    }
}

// Two-operator FM note: the modulation index glides from indexStart to indexEnd,
// which gives the bright-then-mellow colour of a brass or a buzz.
void addFm(Buffer& out, double start, double carrier, double ratio, double indexStart, double indexEnd,
           double length, double attack, double decay, double gain)
{
    const std::size_t first = frames(start);
    const std::size_t count = frames(length);
    for (std::size_t n = 0; n < count && first + n < out.size(); ++n) {
        const double t = double(n) / kSampleRate;
        const double index = indexStart + (indexEnd - indexStart) * (t / length);
        const double v = std::sin(kTwoPi * carrier * t + index * std::sin(kTwoPi * carrier * ratio * t));
        out[first + n] += gain * v * noteEnvelope(t, length, attack, decay);
    }
}

// A sine whose pitch glides exponentially from f0 to f1 over `glide` seconds
// (then holds), with an optional second harmonic.
void addGlide(Buffer& out, double start, double f0, double f1, double glide, double length, double attack,
              double decay, double second, double gain)
{
    const std::size_t first = frames(start);
    const std::size_t count = frames(length);
    double phase = 0.0;
    for (std::size_t n = 0; n < count && first + n < out.size(); ++n) {
        const double t = double(n) / kSampleRate;
        const double freq = f0 * std::pow(f1 / f0, std::min(t / glide, 1.0));
        const double v = std::sin(phase) + second * std::sin(2.0 * phase);
        out[first + n] += gain * v * noteEnvelope(t, length, attack, decay);
        phase = std::fmod(phase + kTwoPi * freq / kSampleRate, kTwoPi);
    }
}

// Deterministic white noise (xorshift32 with a fixed seed per call site).
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed ? seed : 1u) {}
    double next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return double(m_state) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t m_state;
};

// Noise through a two-pole resonator whose centre moves from fc0 to fc1:
// a woody knock when short and fixed, a swish when it sweeps.
void addResonantNoise(Buffer& out, double start, double fc0, double fc1, double bandwidth, double length,
                      double attack, double decay, std::uint32_t seed, double gain)
{
    Noise noise(seed);
    const std::size_t first = frames(start);
    const std::size_t count = frames(length);
    const double r = std::exp(-kPi * bandwidth / kSampleRate);
    double y1 = 0.0, y2 = 0.0;
    for (std::size_t n = 0; n < count && first + n < out.size(); ++n) {
        const double t = double(n) / kSampleRate;
        const double fc = fc0 * std::pow(fc1 / fc0, t / length);
        const double a1 = 2.0 * r * std::cos(kTwoPi * fc / kSampleRate);
        const double y = (1.0 - r) * noise.next() + a1 * y1 - r * r * y2;
        y2 = y1;
        y1 = y;
        out[first + n] += gain * y * noteEnvelope(t, length, attack, decay);
    }
}

// Fades both ends of the whole sound, removes any DC offset and scales it to
// `peakDb` dB below full scale. The first and last samples come out exactly 0.
std::vector<std::int16_t> finish(Buffer buffer, double fadeIn, double fadeOut, double peakDb)
{
    double mean = 0.0;
    for (double v : buffer)
        mean += v;
    mean /= double(buffer.size());
    const double length = double(buffer.size() - 1) / kSampleRate;
    double peak = 0.0;
    for (std::size_t n = 0; n < buffer.size(); ++n) {
        const double t = double(n) / kSampleRate;
        buffer[n] = (buffer[n] - mean) * ramp(t, fadeIn) * ramp(length - t, fadeOut);
        peak = std::max(peak, std::abs(buffer[n]));
    }
    const double scale = peak > 0.0 ? std::pow(10.0, peakDb / 20.0) / peak : 0.0;
    std::vector<std::int16_t> samples(buffer.size());
    for (std::size_t n = 0; n < buffer.size(); ++n)
        samples[n] = static_cast<std::int16_t>(std::lround(buffer[n] * scale * 32767.0));
    samples.front() = 0;
    samples.back() = 0;
    return samples;
}

// --- the thirteen sounds -------------------------------------------------

// A word is accepted: bright rising fifth, C6 then G6.
std::vector<std::int16_t> wordAccepted()
{
    Buffer b(frames(0.24));
    const std::initializer_list<Partial> chime = {{1, 1.0, 1.0}, {2, 0.25, 0.5}, {3, 0.08, 0.3}};
    addBell(b, 0.000, C6, 0.13, 0.003, 0.09, chime, 0.8);
    addBell(b, 0.070, G6, 0.17, 0.003, 0.10, chime, 1.0);
    return finish(std::move(b), 0.002, 0.015, -6.0);
}

// A letter not connected: a soft, low FM buzz that thuds away.
std::vector<std::int16_t> letterNotConnected()
{
    Buffer b(frames(0.20));
    addFm(b, 0.0, 110.0, 1.0, 2.6, 0.2, 0.20, 0.006, 0.07, 1.0);
    addGlide(b, 0.0, 165.0, 110.0, 0.05, 0.12, 0.004, 0.04, 0.0, 0.4);
    return finish(std::move(b), 0.003, 0.02, -6.0);
}

// Word already in the list: two short low blips on the same note.
std::vector<std::int16_t> wordAlreadyListed()
{
    Buffer b(frames(0.21));
    const std::initializer_list<Partial> blip = {{1, 1.0, 1.0}, {2, 0.3, 0.6}, {3, 0.15, 0.4}};
    addBell(b, 0.00, Eb4, 0.08, 0.004, 0.05, blip, 1.0);
    addBell(b, 0.11, Eb4, 0.08, 0.004, 0.05, blip, 1.0);
    return finish(std::move(b), 0.002, 0.01, -6.0);
}

// End of a round: a gentle descending arpeggio G5-E5-C5-G4 landing on a soft gong.
std::vector<std::int16_t> roundOver()
{
    Buffer b(frames(1.15));
    const std::initializer_list<Partial> bell = {{1, 1.0, 1.0}, {2, 0.3, 0.6}, {2.76, 0.12, 0.4}, {5.4, 0.05, 0.25}};
    const double notes[] = {G5, E5, C5, G4};
    for (int i = 0; i < 4; ++i)
        addBell(b, 0.14 * i, notes[i], 1.15 - 0.14 * i, 0.004, i == 3 ? 0.45 : 0.3, bell, 0.7);
    const std::initializer_list<Partial> gong = {{1, 1.0, 1.0}, {2.0, 0.4, 0.7}, {2.76, 0.25, 0.5}, {5.4, 0.08, 0.3}};
    addBell(b, 0.42, C4, 0.73, 0.02, 0.4, gong, 0.5);
    return finish(std::move(b), 0.002, 0.08, -6.0);
}

// A clock step in the last seconds: a short woodblock tick.
std::vector<std::int16_t> clockTick()
{
    Buffer b(frames(0.045));
    const std::initializer_list<Partial> wood = {{1, 1.0, 1.0}, {2.54, 0.5, 0.5}, {4.1, 0.2, 0.3}};
    addBell(b, 0.0, 1250.0, 0.045, 0.0006, 0.011, wood, 1.0);
    addResonantNoise(b, 0.0, 2500.0, 2500.0, 600.0, 0.01, 0.0004, 0.002, 0x5eed0005u, 6.0);
    return finish(std::move(b), 0.0005, 0.006, -6.0);
}

// A button click: a tiny, soft, high tick.
std::vector<std::int16_t> buttonClick()
{
    Buffer b(frames(0.035));
    addBell(b, 0.0, 2600.0, 0.035, 0.0004, 0.004, {{1, 1.0, 1.0}, {1.5, 0.3, 0.6}}, 1.0);
    addResonantNoise(b, 0.0, 4000.0, 4000.0, 1500.0, 0.006, 0.0003, 0.0015, 0x5eed0006u, 4.0);
    return finish(std::move(b), 0.0004, 0.005, -12.0);
}

// A new high score: a cheerful brassy arpeggio C5-E5-G5-C6 and a ringing C major chord.
std::vector<std::int16_t> highScore()
{
    Buffer b(frames(1.10));
    const double notes[] = {C5, E5, G5, C6};
    for (int i = 0; i < 4; ++i)
        addFm(b, 0.1 * i, notes[i], 1.0, 1.8, 0.8, i == 3 ? 0.5 : 0.16, 0.012, i == 3 ? 0.3 : 0.12, 0.6);
    const std::initializer_list<Partial> shimmer = {{1, 1.0, 1.0}, {2, 0.2, 0.5}, {3, 0.06, 0.3}};
    for (double f : {C6, E6, G6})
        addBell(b, 0.42, f, 0.68, 0.02, 0.35, shimmer, 0.35);
    return finish(std::move(b), 0.002, 0.08, -6.0);
}

// A word not in the dictionary: a soft "bonk" that drops an octave.
std::vector<std::int16_t> notAWord()
{
    Buffer b(frames(0.22));
    addGlide(b, 0.0, G4, G4 / 2, 0.18, 0.22, 0.003, 0.09, 0.25, 1.0);
    addFm(b, 0.0, G4 / 2, 1.5, 1.0, 0.0, 0.06, 0.003, 0.02, 0.3);
    return finish(std::move(b), 0.002, 0.02, -6.0);
}

// Back one cube: a short downward swish ending in a faint click.
std::vector<std::int16_t> backOneCube()
{
    Buffer b(frames(0.10));
    addResonantNoise(b, 0.0, 3200.0, 600.0, 400.0, 0.09, 0.01, 0.05, 0x5eed0009u, 10.0);
    addGlide(b, 0.0, 1200.0, 500.0, 0.08, 0.10, 0.005, 0.04, 0.0, 0.3);
    return finish(std::move(b), 0.003, 0.01, -8.0);
}

// A chat line arrives: a quick rising bubble pop.
std::vector<std::int16_t> chatLine()
{
    Buffer b(frames(0.09));
    addGlide(b, 0.0, 300.0, 1100.0, 0.05, 0.09, 0.001, 0.025, 0.1, 1.0);
    return finish(std::move(b), 0.001, 0.01, -7.0);
}

// A private message arrives: a two-tone "ding-dong" bell, A5 then F5.
std::vector<std::int16_t> privateMessage()
{
    Buffer b(frames(0.245));
    const std::initializer_list<Partial> bell = {{1, 1.0, 1.0}, {2, 0.35, 0.6}, {3, 0.1, 0.4}, {4.16, 0.08, 0.3}};
    addBell(b, 0.00, A5, 0.13, 0.002, 0.12, bell, 1.0);
    addBell(b, 0.11, F5, 0.135, 0.002, 0.12, bell, 1.0);
    return finish(std::move(b), 0.002, 0.02, -6.0);
}

// A player joined: an upward sweep into an open fifth (A5 + E6).
std::vector<std::int16_t> playerJoined()
{
    Buffer b(frames(0.24));
    addGlide(b, 0.0, A4, A5, 0.09, 0.10, 0.005, 0.08, 0.0, 0.5);
    const std::initializer_list<Partial> chime = {{1, 1.0, 1.0}, {2, 0.2, 0.5}};
    addBell(b, 0.08, A5, 0.16, 0.003, 0.08, chime, 0.6);
    addBell(b, 0.08, E6, 0.16, 0.003, 0.07, chime, 0.4);
    return finish(std::move(b), 0.003, 0.02, -6.0);
}

// A player left: the mirror image, a downward sweep into A4 + E5.
std::vector<std::int16_t> playerLeft()
{
    Buffer b(frames(0.24));
    addGlide(b, 0.0, A5, A4, 0.09, 0.10, 0.005, 0.08, 0.0, 0.5);
    const std::initializer_list<Partial> chime = {{1, 1.0, 1.0}, {2, 0.2, 0.5}};
    addBell(b, 0.08, A4, 0.16, 0.003, 0.08, chime, 0.6);
    addBell(b, 0.08, E5, 0.16, 0.003, 0.07, chime, 0.4);
    return finish(std::move(b), 0.003, 0.02, -6.0);
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v & 0xff));
    out.push_back(std::uint8_t((v >> 8) & 0xff));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void putTag(std::vector<std::uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(tag[i]));
}

}  // namespace

std::vector<Wave> synthesiseAll()
{
    std::vector<Wave> waves;
    auto add = [&waves](std::vector<std::int16_t> samples) {
        waves.push_back({"Wave" + std::to_string(waves.size() + 1) + ".wav", std::move(samples)});
    };
    add(wordAccepted());
    add(letterNotConnected());
    add(wordAlreadyListed());
    add(roundOver());
    add(clockTick());
    add(buttonClick());
    add(highScore());
    add(notAWord());
    add(backOneCube());
    add(chatLine());
    add(privateMessage());
    add(playerJoined());
    add(playerLeft());
    return waves;
}

std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& samples)
{
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);                    // PCM
    put16(out, 1);                    // mono
    put32(out, kSampleRate);
    put32(out, kSampleRate * 2);      // bytes per second
    put16(out, 2);                    // bytes per frame
    put16(out, 16);                   // bits per sample
    putTag(out, "data");
    put32(out, dataBytes);
    for (std::int16_t s : samples)
        put16(out, std::uint16_t(s));
    return out;
}

}  // namespace zandle::tools
