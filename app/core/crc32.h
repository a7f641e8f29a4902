// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <cstdint>

// Reflected CRC-32 (polynomial 0xEDB88320, initial 0xFFFFFFFF, final complement),
// as used by binary blocks, firmware chunks and ZIP entries.
class Crc32
{
public:
    void update(QByteArrayView data);
    std::uint32_t value() const { return ~m_state; }

    static std::uint32_t of(QByteArrayView data);

private:
    std::uint32_t m_state = 0xFFFFFFFFu;
};
