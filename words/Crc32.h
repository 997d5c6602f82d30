#pragma once

#include <cstddef>
#include <cstdint>

namespace zandle::words {

// CRC-32 as used by zip and PNG (reflected polynomial 0xEDB88320, initial
// value and final xor 0xFFFFFFFF). Feed data in pieces by passing the previous
// result back in as `crc`; start with 0.
std::uint32_t crc32(const void* data, std::size_t size, std::uint32_t crc = 0);

} // namespace zandle::platform
