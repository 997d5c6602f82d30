/*
 * Computes the reflected CRC-32 with eight precomputed 256-entry tables: the main loop folds eight
 * input bytes per step, and a byte-at-a-time loop finishes the remaining 0 to 7 bytes with the
 * first table alone.
 */
#include "words/Crc32.h"

#include <array>
#include <cstring>

namespace zandle::words {
namespace {

// Slicing-by-8 tables, computed at compile time.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables makeTables()
{
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        t[0][i] = c;
    }
    // Table s gives the CRC contribution of a byte followed by s zero bytes, which lets eight
    // bytes be combined by XOR in a single step.
    for (std::size_t s = 1; s < 8; ++s)
        for (std::size_t i = 0; i < 256; ++i)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFFu];
    return t;
}

constexpr Tables kTables = makeTables();

} // namespace

std::uint32_t crc32(const void* data, std::size_t size, std::uint32_t crc)
{
    const auto* p = static_cast<const unsigned char*>(data);
    // Inverting on entry and again on exit lets a previous result be passed back in to continue,
    // with 0 as the correct first value.
    crc = ~crc;
    while (size >= 8) {
        // Byte-wise assembly keeps this independent of host byte order.
        const std::uint32_t lo = crc ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8
                                        | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
        crc = kTables[7][lo & 0xFFu] ^ kTables[6][(lo >> 8) & 0xFFu]
            ^ kTables[5][(lo >> 16) & 0xFFu] ^ kTables[4][lo >> 24]
            ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
        p += 8;
        size -= 8;
    }
    while (size--)
        crc = kTables[0][(crc ^ *p++) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

} // namespace zandle::platform
