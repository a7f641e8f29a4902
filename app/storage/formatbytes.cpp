// SPDX-License-Identifier: MIT
#include "formatbytes.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace formatbytes {

// Trims ASCII whitespace bytes first; the quick return afterwards looks only at the two end bytes,
// so a field with ASCII ends is accepted without its inner bytes being examined.
bool trimAsciiSlow(QByteArrayView &field, QByteArray &scratch)
{
    qsizetype begin = 0;
    qsizetype end = field.size();
    while (begin < end && isAsciiSpace(field[begin]))
        ++begin;
    while (end > begin && isAsciiSpace(field[end - 1]))
        --end;
    field = field.sliced(begin, end - begin);
    // Decoding happens only when an end byte is 0x80 or above, such as part of a UTF-8 sequence,
    // so that Unicode whitespace like U+00A0 at an end can still be trimmed.
    if (field.isEmpty() || (uchar(field.front()) < 0x80 && uchar(field.back()) < 0x80))
        return true;
    const QString text = QString::fromUtf8(field).trimmed();
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    // Every character is below 0x80 here, so toLatin1 gives back the same bytes. `field` now views
    // `scratch`, so the caller must keep `scratch` alive for as long as it reads `field`.
    scratch = text.toLatin1();
    field = scratch;
    return true;
}

qint64 countLineFeeds(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    qint64 count = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    // Four blocks per step, their compare masks summed bytewise; at most 63
    // steps before the byte sums are widened.
    while (end - p >= 64) {
        __m128i sums = _mm_setzero_si128();
        // A match adds 4 to a byte lane per step at most (one per block), and 63 × 4 = 252 still
        // fits an unsigned byte. A 64th step could reach 256 and wrap to 0.
        for (int step = 0; step < 63 && end - p >= 64; ++step, p += 64) {
            const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), lf);
            const __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16)), lf);
            const __m128i c = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32)), lf);
            const __m128i d = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 48)), lf);
            // Each match is -1: subtracting counts it.
            sums = _mm_sub_epi8(sums, _mm_add_epi8(_mm_add_epi8(a, b), _mm_add_epi8(c, d)));
        }
        // Summing absolute differences against zero adds up each 8-byte half into its 64-bit lane;
        // the two lanes together give the LF count of up to 63 × 64 bytes.
        const __m128i wide = _mm_sad_epu8(sums, _mm_setzero_si128());
        count += _mm_cvtsi128_si64(wide) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(wide, wide));
    }
#endif
    // Eight bytes at a time: a byte of x is zero exactly where the input holds LF.
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t x = word ^ 0x0A0A0A0A0A0A0A0AULL;
        // Per byte, (x & 0x7F) + 0x7F sets the high bit when any low bit is set; or-ing in x adds
        // a set high bit, and the complement leaves only the high bit of zero bytes. For LF, x = 0
        // gives 0x7F, whose complement is 0x80, one bit. For 'a', x = 0x6B gives 0xEA, whose
        // complement is 0x00. The sum is at most 0xFE, so no carry crosses into the next byte.
        const std::uint64_t zeroHigh = ~(((x & low7) + low7) | x | low7);
        count += std::popcount(zeroHigh);
        p += 8;
    }
    // The last 0–7 bytes, or the whole input when it is shorter than one word.
    for (; p < end; ++p)
        count += *p == '\n';
    return count;
}

} // namespace formatbytes
