#include "algorithms/crc16.h"

#include "algorithms/byte_order.h"
#include "algorithms/cpu_features.h"

#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#define VARNOK_HAVE_X86 1
#include <immintrin.h>
#endif

// The CRC also runs over plain keys (key check values) and the record that
// holds the PIN, so no branch and no memory access depends on the data:
// the portable code computes it by arithmetic, and on x86 carry-less
// multiplication folds 16 bytes at a time.

namespace {

// The portable code, two bytes a step: the same values as the usual
// 256-entry table, without the table.
//
// With P = x^16 + x^12 + x^5 + 1, a step replaces the register by
// v * x^16 mod P, where v is the register XOR the next 16 message bits.
// The quotient of v * x^16 by P is (v * (x^32 div P)) >> 16, and
// x^32 div P = x^16 + x^12 + x^8 + x^5 + x^4; the remainder is then the low
// 16 bits of q * (x^12 + x^5 + 1).  A single byte is the same with 8 bits:
// x^24 div P = x^8 + x^4 + 1.

uint32_t step16(uint32_t crc, uint32_t word)
{
    uint32_t v = crc ^ word;
    uint32_t q = v ^ (v >> 4) ^ (v >> 8) ^ (v >> 11) ^ (v >> 12);
    return (q ^ (q << 5) ^ (q << 12)) & 0xffff;
}

uint32_t step8(uint32_t crc, uint32_t byte)
{
    uint32_t t = (crc >> 8) ^ byte;
    uint32_t q = t ^ (t >> 4);
    return ((crc << 8) ^ q ^ (q << 5) ^ (q << 12)) & 0xffff;
}

uint16_t crc16_portable(const uint8_t *data, int len, uint16_t crc)
{
    uint32_t c = crc;
    int i = 0;
    for (; i + 2 <= len; i += 2)
        c = step16(c, uint32_t{data[i]} << 8 | data[i + 1]);
    if (i < len)
        c = step8(c, data[i]);
    return static_cast<uint16_t>(c);
}

cpu_choice g_clmul = CPU_CHOICE(CPU_SSSE3 | CPU_SSE41 | CPU_PCLMUL);

#ifdef VARNOK_HAVE_X86

// Polynomials are held with bit i the coefficient of x^i; the message is
// the polynomial whose leading coefficient is the top bit of its first
// byte. The CRC of n bytes from register value c is (M + c * x^(8n - 16))
// * x^16 mod P: c goes into the first two message bytes. Any 128-bit
// value congruent mod P serves as the running state, so 16 bytes fold in
// as A * x^128 + B, with A * x^128 = A_hi * x^192 + A_lo * x^128 and each
// x^k replaced by x^k mod P (16 bits): two 64x16-bit products.

constexpr uint64_t POLY = 0x11021;

constexpr uint64_t x_pow_mod_p(int k)
{
    uint64_t r = 1;
    for (int i = 0; i < k; i++) {
        r <<= 1;
        if (r & 0x10000)
            r ^= POLY;
    }
    return r;
}

// x^80 div P without its leading term x^64: the Barrett constant for an
// 80-bit remainder.
constexpr uint64_t x80_div_p_low()
{
    uint64_t q = 0, r = 0;
    for (int i = 80; i >= 0; i--) {
        r = r << 1 | (i == 80);
        if (r & 0x10000) {
            r ^= POLY;
            if (i < 64)
                q |= uint64_t{1} << i;
        }
    }
    return q;
}

#define CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

// Constants (x^(bits + 64) mod P, x^bits mod P) for moving a 128-bit state
// bits further along the message; worked out by the compiler.
template <int bits>
CLMUL_TARGET inline __m128i shift_constants()
{
    constexpr uint64_t high = x_pow_mod_p(bits + 64), low = x_pow_mod_p(bits);
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// A 128-bit value congruent to a * x^bits, given shift_constants<bits>().
CLMUL_TARGET inline __m128i fold(__m128i a, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_clmulepi64_si128(a, k, 0x00));
}

// 16 message bytes as a polynomial: the first byte is the top one.
CLMUL_TARGET inline __m128i load_block(const uint8_t *p)
{
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), reverse);
}

// The pshufb indexes that move each byte n < 16 places up. Below n they
// are negative (top bit set), so pshufb writes zero there.
CLMUL_TARGET inline __m128i up_indexes(int n)
{
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_sub_epi8(index, _mm_set1_epi8(static_cast<char>(n)));
}

// The state x continued by the r < 16 bytes in the low bytes of t:
// x * x^(8r) + t, split into the r bytes shifted out the top (folded back
// by 128 bits) and the rest.
CLMUL_TARGET inline __m128i append_tail(__m128i x, __m128i t, int r)
{
    const __m128i up = up_indexes(r);
    // With the top bit flipped: x's byte 16 - r + j into byte j < r, else zero.
    const __m128i down = _mm_xor_si128(up, _mm_set1_epi8(static_cast<char>(0x80)));
    __m128i low = _mm_blendv_epi8(_mm_shuffle_epi8(x, up), t, up);
    __m128i high = _mm_shuffle_epi8(x, down);
    return _mm_xor_si128(fold(high, shift_constants<128>()), low);
}

// x * x^16 mod P for a 128-bit x: down to 80 bits, then a Barrett
// reduction.
CLMUL_TARGET inline uint16_t reduce(__m128i x)
{
    constexpr uint64_t k80 = x_pow_mod_p(80), mu = x80_div_p_low();
    const __m128i k = _mm_set_epi64x(static_cast<long long>(k80), static_cast<long long>(mu));
    const __m128i poly = _mm_set_epi64x(0, static_cast<long long>(POLY));
    // z = x_hi * (x^80 mod P) + x_lo * x^16, congruent and below x^80.
    __m128i z =
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_slli_si128(_mm_move_epi64(x), 2));
    // z div P is (a * (x^80 div P)) >> 64 with a = z >> 16, the x^64 term
    // of the constant giving a itself; z - q * P is the CRC.
    __m128i a = _mm_srli_si128(z, 2);
    __m128i q = _mm_xor_si128(a, _mm_srli_si128(_mm_clmulepi64_si128(a, k, 0x00), 8));
    __m128i r = _mm_xor_si128(z, _mm_clmulepi64_si128(q, poly, 0x00));
    return static_cast<uint16_t>(_mm_extract_epi16(r, 0));
}

// The 2 to 15 bytes at p as a polynomial, read as overlapping big-endian
// words that stay inside them.
CLMUL_TARGET inline __m128i load_short(const uint8_t *p, size_t n)
{
    uint64_t high = 0, low;
    if (n >= 8) {
        low = load_be64(p + n - 8);
        if (n > 8)
            high = load_be64(p) >> (8 * (16 - n));
    } else if (n >= 4) {
        low = uint64_t{load_be32(p)} >> (8 * (8 - n)) << 32 | load_be32(p + n - 4);
    } else {
        const uint32_t head = uint32_t{p[0]} << 8 | p[1];
        low = uint64_t{head >> (8 * (4 - n))} << 16 | uint32_t{p[n - 2]} << 8 | p[n - 1];
    }
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

CLMUL_TARGET
uint16_t crc16_clmul(const uint8_t *data, size_t len, uint16_t crc)
{
    if (len == 1)
        return static_cast<uint16_t>(step8(crc, data[0]));
    if (len < 16) {
        // The register into the first two bytes: shifted up by len - 2 bytes.
        __m128i c = _mm_shuffle_epi8(_mm_cvtsi32_si128(crc), up_indexes(static_cast<int>(len) - 2));
        return reduce(_mm_xor_si128(load_short(data, len), c));
    }

    const __m128i by128 = shift_constants<128>();
    const size_t blocks = len / 16;
    size_t i = 1;
    // The register goes into the first two message bytes.
    __m128i x = _mm_xor_si128(load_block(data), _mm_slli_si128(_mm_cvtsi32_si128(crc), 14));
    if (blocks >= 4) {
        // Four independent states 64 bytes apart, so the multiplications
        // overlap; joined by shifting each to the end of the last.
        const __m128i by512 = shift_constants<512>();
        __m128i x1 = load_block(data + 16);
        __m128i x2 = load_block(data + 32);
        __m128i x3 = load_block(data + 48);
        for (i = 4; i + 4 <= blocks; i += 4) {
            const uint8_t *p = data + 16 * i;
            x = _mm_xor_si128(fold(x, by512), load_block(p));
            x1 = _mm_xor_si128(fold(x1, by512), load_block(p + 16));
            x2 = _mm_xor_si128(fold(x2, by512), load_block(p + 32));
            x3 = _mm_xor_si128(fold(x3, by512), load_block(p + 48));
        }
        x = _mm_xor_si128(
            _mm_xor_si128(fold(x, shift_constants<384>()), fold(x1, shift_constants<256>())),
            _mm_xor_si128(fold(x2, by128), x3));
    }
    for (; i < blocks; i++)
        x = _mm_xor_si128(fold(x, by128), load_block(data + 16 * i));

    // The last 16 bytes end with the r left over; the bytes before them
    // are already in x and are dropped by append_tail.
    const int r = static_cast<int>(len % 16);
    if (r != 0)
        x = append_tail(x, load_block(data + len - 16), r);
    return reduce(x);
}

#else

uint16_t crc16_clmul(const uint8_t *data, size_t len, uint16_t crc)
{
    return crc16_portable(data, static_cast<int>(len), crc);
}

#endif

} // namespace

int crc16_clmul_supported(void)
{
    return cpu_choice_supported(&g_clmul);
}

int crc16_clmul_select(int use)
{
    return cpu_choice_select(&g_clmul, use);
}

uint16_t crc16_update(const uint8_t *data, int len, uint16_t crc)
{
    if (data == nullptr || len <= 0)
        return crc;
    if (cpu_choice_active(&g_clmul))
        return crc16_clmul(data, static_cast<size_t>(len), crc);
    return crc16_portable(data, len, crc);
}

uint16_t crc16(const uint8_t *data, int len)
{
    return crc16_update(data, len, 0);
}
