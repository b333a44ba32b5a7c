// AES block function and key schedules: on the AES instructions where the
// processor has them, else table-driven.  The portable tables are indexed by
// key and data bytes, so their cache lines can tell those bytes; they stay
// only as the fallback for processors without AES instructions.  The tables
// are built at compile time from the field arithmetic of FIPS 197.  Both
// paths use the same schedule layout, so a context serves either.
#include "algorithms/aes.h"

#include "algorithms/byte_order.h"
#include "algorithms/cpu_features.h"
#include "algorithms/secure_memory.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define VARNOK_HAVE_X86 1
#include <immintrin.h>
#endif

namespace {

cpu_choice g_aesni = CPU_CHOICE(CPU_AES | CPU_SSSE3);

struct aes_tables {
    uint8_t sbox[256];
    uint8_t inv_sbox[256];
    uint32_t te[256]; // SubBytes and MixColumns of one byte, as a column
    uint32_t td[256]; // InvSubBytes and InvMixColumns of one byte
};

constexpr uint8_t xtime(uint8_t x)
{
    return static_cast<uint8_t>((x << 1) ^ ((x >> 7) * 0x1b));
}

constexpr uint8_t gmul(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    for (; b != 0; b >>= 1, a = xtime(a))
        if (b & 1)
            r ^= a;
    return r;
}

constexpr uint8_t rotl8(uint8_t x, int n)
{
    return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr uint32_t column(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint32_t{a} << 24 | uint32_t{b} << 16 | uint32_t{c} << 8 | d;
}

constexpr aes_tables make_tables()
{
    aes_tables t{};
    // p runs through the powers of the generator 3 and q through those of
    // its inverse, so q is always the multiplicative inverse of p.
    uint8_t p = 1, q = 1;
    do {
        p = static_cast<uint8_t>(p ^ xtime(p));
        q ^= static_cast<uint8_t>(q << 1);
        q ^= static_cast<uint8_t>(q << 2);
        q ^= static_cast<uint8_t>(q << 4);
        if (q & 0x80)
            q ^= 0x09;
        t.sbox[p] =
            static_cast<uint8_t>(q ^ rotl8(q, 1) ^ rotl8(q, 2) ^ rotl8(q, 3) ^ rotl8(q, 4) ^ 0x63);
    } while (p != 1);
    t.sbox[0] = 0x63;
    for (int i = 0; i < 256; i++)
        t.inv_sbox[t.sbox[i]] = static_cast<uint8_t>(i);
    for (int i = 0; i < 256; i++) {
        uint8_t s = t.sbox[i];
        t.te[i] = column(gmul(s, 2), s, s, gmul(s, 3));
        uint8_t v = t.inv_sbox[i];
        t.td[i] = column(gmul(v, 14), gmul(v, 9), gmul(v, 13), gmul(v, 11));
    }
    return t;
}

constexpr aes_tables tables = make_tables();
static_assert(tables.sbox[0x53] == 0xed && tables.inv_sbox[0xed] == 0x53, "FIPS 197 S-box");

inline uint32_t ror(uint32_t x, unsigned n)
{
    return rotl32(x, 32 - n);
}

inline uint32_t te(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return tables.te[a >> 24] ^ ror(tables.te[(b >> 16) & 0xff], 8) ^
           ror(tables.te[(c >> 8) & 0xff], 16) ^ ror(tables.te[d & 0xff], 24);
}

inline uint32_t td(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return tables.td[a >> 24] ^ ror(tables.td[(b >> 16) & 0xff], 8) ^
           ror(tables.td[(c >> 8) & 0xff], 16) ^ ror(tables.td[d & 0xff], 24);
}

inline uint32_t last_round(const uint8_t *box, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return column(box[a >> 24], box[(b >> 16) & 0xff], box[(c >> 8) & 0xff], box[d & 0xff]);
}

// td of the S-box value cancels the InvSubBytes that td holds.
inline uint32_t inv_mix_column(uint32_t w)
{
    const uint8_t *s = tables.sbox;
    return tables.td[s[w >> 24]] ^ ror(tables.td[s[(w >> 16) & 0xff]], 8) ^
           ror(tables.td[s[(w >> 8) & 0xff]], 16) ^ ror(tables.td[s[w & 0xff]], 24);
}

uint32_t sub_word_table(uint32_t w)
{
    return last_round(tables.sbox, w, w, w, w);
}

// InvMixColumns of the four words of one round key.
void inv_mix_round_key_table(const uint32_t ek[4], uint32_t dk[4])
{
    for (int j = 0; j < 4; j++)
        dk[j] = inv_mix_column(ek[j]);
}

#ifdef VARNOK_HAVE_X86

#define AESNI_TARGET __attribute__((target("aes,ssse3")))

// Round-key words are big-endian columns; the instructions want the bytes
// of each column in memory order.
AESNI_TARGET inline __m128i swap_words(__m128i x)
{
    const __m128i order = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    return _mm_shuffle_epi8(x, order);
}

AESNI_TARGET inline __m128i load_round_key(const uint32_t *rk)
{
    return swap_words(_mm_loadu_si128(reinterpret_cast<const __m128i *>(rk)));
}

// SubWord is bytewise, so the word's byte order does not matter: lane 0 of
// the key-generation assist is SubWord of input lane 1.
AESNI_TARGET uint32_t sub_word_aesni(uint32_t w)
{
    __m128i x = _mm_set_epi32(0, 0, static_cast<int>(w), 0);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_aeskeygenassist_si128(x, 0)));
}

AESNI_TARGET void inv_mix_round_key_aesni(const uint32_t ek[4], uint32_t dk[4])
{
    __m128i k = _mm_aesimc_si128(load_round_key(ek));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dk), swap_words(k));
}

AESNI_TARGET void crypt_block_aesni(const aes_context *ctx, int mode, const uint8_t in[16],
                                    uint8_t out[16])
{
    const uint32_t *rk = ctx->rk;
    const int nr = ctx->nr;
    __m128i s =
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in)), load_round_key(rk));
    if (mode == AES_ENCRYPT) {
        for (int r = 1; r < nr; r++)
            s = _mm_aesenc_si128(s, load_round_key(rk + 4 * r));
        s = _mm_aesenclast_si128(s, load_round_key(rk + 4 * nr));
    } else {
        for (int r = 1; r < nr; r++)
            s = _mm_aesdec_si128(s, load_round_key(rk + 4 * r));
        s = _mm_aesdeclast_si128(s, load_round_key(rk + 4 * nr));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), s);
}

#undef AESNI_TARGET

#else

uint32_t sub_word_aesni(uint32_t w)
{
    return sub_word_table(w);
}

void inv_mix_round_key_aesni(const uint32_t ek[4], uint32_t dk[4])
{
    inv_mix_round_key_table(ek, dk);
}

void crypt_block_aesni(const aes_context *, int, const uint8_t *, uint8_t *) {}

#endif

int rounds_for(int keybits)
{
    switch (keybits) {
    case 128: return 10;
    case 192: return 12;
    case 256: return 14;
    default: return 0;
    }
}

void expand_key(aes_context *ctx, const uint8_t *key, int nr)
{
    uint32_t (*sub_word)(uint32_t) = cpu_choice_active(&g_aesni) ? sub_word_aesni : sub_word_table;
    const int nk = nr - 6;
    const int words = 4 * (nr + 1);
    uint32_t *w = ctx->rk;
    for (int i = 0; i < nk; i++)
        w[i] = load_be32(key + 4 * i);
    uint8_t rcon = 1;
    for (int i = nk; i < words; i++) {
        uint32_t t = w[i - 1];
        if (i % nk == 0) {
            t = sub_word(ror(t, 24)) ^ uint32_t { rcon } << 24;
            rcon = xtime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            t = sub_word(t);
        }
        w[i] = w[i - nk] ^ t;
    }
    ctx->nr = nr;
}

} // namespace

int aes_ni_supported(void)
{
    return cpu_choice_supported(&g_aesni);
}

int aes_ni_select(int use)
{
    return cpu_choice_select(&g_aesni, use);
}

int aes_set_enc_key(aes_context *ctx, const uint8_t *key, int keybits)
{
    int nr = rounds_for(keybits);
    if (ctx == nullptr || key == nullptr || nr == 0)
        return -1;
    expand_key(ctx, key, nr);
    return 0;
}

int aes_set_dec_key(aes_context *ctx, const uint8_t *key, int keybits)
{
    int nr = rounds_for(keybits);
    if (ctx == nullptr || key == nullptr || nr == 0)
        return -1;
    aes_context enc;
    expand_key(&enc, key, nr);
    // Round keys in reverse order; the inner ones pass through
    // InvMixColumns.
    const uint32_t *ek = enc.rk + 4 * nr;
    uint32_t *dk = ctx->rk;
    for (int j = 0; j < 4; j++)
        *dk++ = ek[j];
    void (*inv_mix)(const uint32_t *, uint32_t *) =
        cpu_choice_active(&g_aesni) ? inv_mix_round_key_aesni : inv_mix_round_key_table;
    for (int r = 1; r < nr; r++) {
        ek -= 4;
        inv_mix(ek, dk);
        dk += 4;
    }
    ek -= 4;
    for (int j = 0; j < 4; j++)
        *dk++ = ek[j];
    ctx->nr = nr;
    secure_wipe(&enc, sizeof enc);
    return 0;
}

void aes_crypt_block(const aes_context *ctx, int mode, const uint8_t in[16], uint8_t out[16])
{
    if (cpu_choice_active(&g_aesni)) {
        crypt_block_aesni(ctx, mode, in, out);
        return;
    }
    const uint32_t *rk = ctx->rk;
    uint32_t s0 = load_be32(in) ^ rk[0];
    uint32_t s1 = load_be32(in + 4) ^ rk[1];
    uint32_t s2 = load_be32(in + 8) ^ rk[2];
    uint32_t s3 = load_be32(in + 12) ^ rk[3];
    uint32_t t0, t1, t2, t3;
    if (mode == AES_ENCRYPT) {
        for (int r = 1; r < ctx->nr; r++) {
            rk += 4;
            t0 = te(s0, s1, s2, s3) ^ rk[0];
            t1 = te(s1, s2, s3, s0) ^ rk[1];
            t2 = te(s2, s3, s0, s1) ^ rk[2];
            t3 = te(s3, s0, s1, s2) ^ rk[3];
            s0 = t0, s1 = t1, s2 = t2, s3 = t3;
        }
        rk += 4;
        t0 = last_round(tables.sbox, s0, s1, s2, s3) ^ rk[0];
        t1 = last_round(tables.sbox, s1, s2, s3, s0) ^ rk[1];
        t2 = last_round(tables.sbox, s2, s3, s0, s1) ^ rk[2];
        t3 = last_round(tables.sbox, s3, s0, s1, s2) ^ rk[3];
    } else {
        for (int r = 1; r < ctx->nr; r++) {
            rk += 4;
            t0 = td(s0, s3, s2, s1) ^ rk[0];
            t1 = td(s1, s0, s3, s2) ^ rk[1];
            t2 = td(s2, s1, s0, s3) ^ rk[2];
            t3 = td(s3, s2, s1, s0) ^ rk[3];
            s0 = t0, s1 = t1, s2 = t2, s3 = t3;
        }
        rk += 4;
        t0 = last_round(tables.inv_sbox, s0, s3, s2, s1) ^ rk[0];
        t1 = last_round(tables.inv_sbox, s1, s0, s3, s2) ^ rk[1];
        t2 = last_round(tables.inv_sbox, s2, s1, s0, s3) ^ rk[2];
        t3 = last_round(tables.inv_sbox, s3, s2, s1, s0) ^ rk[3];
    }
    store_be32(out, t0);
    store_be32(out + 4, t1);
    store_be32(out + 8, t2);
    store_be32(out + 12, t3);
}
