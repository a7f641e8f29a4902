// SPDX-License-Identifier: MIT
#include "bytesink.h"

#include "numbertext.h"

#include <algorithm>

ByteSink::ByteSink(qsizetype reserve)
{
    // After this, the array's size always equals m_capacity, and only m_size marks how far bytes
    // were written.
    if (reserve > 0) {
        // reserve() allocates exactly; resize() alone would round up.
        m_buffer.reserve(reserve);
        m_buffer.resize(reserve);
        m_data = m_buffer.data();
        m_capacity = reserve;
    }
}

void ByteSink::grow(qsizetype n)
{
    // Grows to what is needed or to 1.5 times plus 4096, whichever is larger: from 0 with n = 24
    // it becomes 4096, and from 4096 it becomes 10240.
    const qsizetype wanted = std::max(m_size + n, m_capacity + m_capacity / 2 + 4096);
    m_buffer.reserve(wanted);
    m_buffer.resize(wanted);
    // Reallocation can move the data, so m_data is refreshed, and any pointer room() returned
    // before this call is stale.
    m_data = m_buffer.data();
    m_capacity = wanted;
}

void ByteSink::appendUInt(quint64 value)
{
    // 24 bytes hold the largest 64-bit value, which has 20 digits.
    char *p = room(24);
    commit(std::to_chars(p, p + 24, value).ptr);
}

void ByteSink::appendNumber(double value)
{
    commit(writeNumberText(room(kNumberTextMax), value));
}

QByteArray ByteSink::take()
{
    // Shrinks to the written bytes, frees the spare capacity and resets the sink to empty, so the
    // next room() grows again from zero.
    m_buffer.resize(m_size);
    m_buffer.squeeze();
    m_data = nullptr;
    m_size = m_capacity = 0;
    return std::move(m_buffer);
}

char *ByteSink::writeEscaped(char *out, QStringView text)
{
    const char16_t *s = text.utf16();
    const char16_t *end = s + text.size();
    while (s < end) {
        const char16_t u = *s++;
        // The longest output for one UTF-16 unit is "&quot;" at 6 bytes, which is what
        // escapedBound allows per unit.
        if (u < 0x80) {
            switch (u) {
            case u'&': std::memcpy(out, "&amp;", 5); out += 5; break;
            case u'<': std::memcpy(out, "&lt;", 4); out += 4; break;
            case u'>': std::memcpy(out, "&gt;", 4); out += 4; break;
            case u'"': std::memcpy(out, "&quot;", 6); out += 6; break;
            default:
                if (!droppedControl(u))
                    *out++ = char(u);
            }
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u < 0xDC00 && s < end && *s >= 0xDC00 && *s < 0xE000) {
            // Combines a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
            // written as 4 bytes for two input units.
            const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(*s++) - 0xDC00);
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            // A lone surrogate becomes U+FFFD, as in any UTF-8 conversion.
            const char32_t c = (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u;
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    // Returns the new end, for commit().
    return out;
}
