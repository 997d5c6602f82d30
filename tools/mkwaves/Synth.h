#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zandle::tools {

constexpr int kSampleRate = 44100;

// One finished sound effect: 16-bit mono samples at kSampleRate.
struct Wave {
    std::string fileName;  // "Wave1.wav" ... "Wave13.wav"
    std::vector<std::int16_t> samples;
};

// The thirteen sound effects of the game, Wave1 to Wave13 in order. Pure
// synthesis: the same samples on every run.
std::vector<Wave> synthesiseAll();

// A complete RIFF/WAVE file (PCM, 16-bit, mono, kSampleRate) for `samples`.
std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& samples);

}  // namespace zandle::tools
