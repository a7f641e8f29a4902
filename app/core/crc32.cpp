// SPDX-License-Identifier: MIT
#include "crc32.h"

#include <array>

namespace {

// Slicing-by-4 tables: table[0] is the classic byte table.
constexpr auto kTables = [] {
    // Row 0 is made bit by bit for each byte value; each later row is the one before it pushed
    // through one more zero byte, so row s gives a byte's effect with s bytes after it.
    std::array<std::array<std::uint32_t, 256>, 4> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
        for (int s = 1; s < 4; ++s)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFFu];
    return t;
}();

} // namespace

void Crc32::update(QByteArrayView data)
{
    auto p = reinterpret_cast<const unsigned char *>(data.data());
    qsizetype n = data.size();
    std::uint32_t c = m_state;
    for (; n >= 4; n -= 4, p += 4) {
        // Four bytes are folded into the state little-endian at once, and each byte is then looked
        // up in the row for how many bytes follow it; one step replaces four single-byte steps.
        c ^= std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
             | std::uint32_t(p[3]) << 24;
        c = kTables[3][c & 0xFFu] ^ kTables[2][(c >> 8) & 0xFFu] ^ kTables[1][(c >> 16) & 0xFFu]
            ^ kTables[0][c >> 24];
    }
    // The last zero to three bytes take the plain byte-at-a-time step; the state stays
    // uncomplemented until value().
    for (; n > 0; --n, ++p)
        c = kTables[0][(c ^ *p) & 0xFFu] ^ (c >> 8);
    m_state = c;
}

std::uint32_t Crc32::of(QByteArrayView data)
{
    // A fresh state for each call; empty data gives 0, the complement of the initial value.
    Crc32 crc;
    crc.update(data);
    return crc.value();
}
