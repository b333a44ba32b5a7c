#include "algorithms/des.h"

#include "algorithms/byte_order.h"
#include "algorithms/cpu_features.h"
#include "algorithms/secure_memory.h"

#include <cstddef>
#include <utility>

// Bits are handled by fixed shifts, masks and rotations only. The one place
// where a secret picks anything is the S-box read: a rotation of a
// constant word by the 6-bit box input, which takes the same time whatever
// the count and touches no memory that depends on it.

namespace {

// The tables of FIPS 46-3, bit positions counted from 1 at the most
// significant end. They only feed the constants built below.
constexpr uint8_t key_choice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};
constexpr uint8_t key_choice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};
constexpr uint8_t key_shifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr uint8_t round_perm[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

// S-boxes by row (outer input bits) and column (inner four bits).
constexpr uint8_t sboxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11},
};

constexpr uint64_t rotl64(uint64_t x, unsigned n)
{
    return (x << (n & 63)) | (x >> ((64 - n) & 63));
}

// The expansion E as two rotations of R: rotr(R, 3) holds the inputs of
// boxes 1, 3, 5 and 7 (counted from 1) in the low six bits of its bytes,
// from the top byte down, and rotl(R, 1) those of boxes 2, 4, 6 and 8.
// A round's subkey is kept in the same two-word layout, so that E and the
// key mixing take four operations.
constexpr unsigned subkey_bit_position(unsigned box, unsigned bit)
{
    return 8 * (3 - box / 2) + 5 - bit;
}

// Each S-box output bit as a 64-bit word whose bit i is that output for
// the raw 6-bit input i, rotated left by the bit's place after P: rotating
// the word right by the input brings the output bit straight to its place
// in the round function's result.
struct sbox_words {
    uint64_t word[8][4];
    uint32_t place[8][4]; // the single bit set at the output's place
    uint64_t plain[8][4]; // the word before the rotation
    unsigned to[8][4];    // the output's place
};

constexpr sbox_words make_sbox_words()
{
    sbox_words s{};
    for (unsigned box = 0; box < 8; box++)
        for (unsigned bit = 0; bit < 4; bit++) {
            // Where P sends S-box output bit 4 * box + bit (from 1 at the top).
            unsigned to = 0;
            for (unsigned i = 0; i < 32; i++)
                if (round_perm[i] == 4 * box + bit + 1)
                    to = 31 - i;
            uint64_t w = 0;
            for (uint32_t six = 0; six < 64; six++) {
                unsigned row = (six >> 4 & 2) | (six & 1), column = six >> 1 & 15;
                w |= uint64_t{(sboxes[box][16 * row + column] >> (3 - bit)) & 1u} << six;
            }
            s.word[box][bit] = rotl64(w, to);
            s.place[box][bit] = uint32_t{1} << to;
            s.plain[box][bit] = w;
            s.to[box][bit] = to;
        }
    return s;
}

constexpr sbox_words sbox = make_sbox_words();

// The whole key schedule as one fixed bit selection from the 56 key bits
// (held most significant first in the low 56 bits of a word): each subkey
// word gathers its bits in groups that share one rotation, one rotation
// and mask per group.
constexpr unsigned MAX_GROUPS = 24;
constexpr unsigned SUBKEY_WORDS = 32;

struct bit_groups {
    unsigned count[SUBKEY_WORDS];
    unsigned rotation[SUBKEY_WORDS][MAX_GROUPS];
    uint32_t mask[SUBKEY_WORDS][MAX_GROUPS];
};

constexpr bit_groups make_key_groups()
{
    bit_groups g{};
    unsigned shift = 0;
    for (unsigned round = 0; round < 16; round++) {
        shift += key_shifts[round];
        for (unsigned box = 0; box < 8; box++)
            for (unsigned bit = 0; bit < 6; bit++) {
                // The bit of C or D, rotated left by shift, that PC2 picks.
                unsigned cd = key_choice2[6 * box + bit] - 1u;
                unsigned half = cd / 28;
                unsigned from_cd = 28 * half + (cd % 28 + shift) % 28;
                // The key bit behind it, then its place among the 56.
                unsigned key_bit = key_choice1[from_cd] - 1u;
                unsigned from = 55 - (7 * (key_bit / 8) + key_bit % 8);
                unsigned to = subkey_bit_position(box, bit);
                unsigned w = 2 * round + box % 2;
                unsigned r = (to + 64 - from) % 64;
                unsigned k = 0;
                while (k < g.count[w] && g.rotation[w][k] != r)
                    k++;
                if (k == g.count[w]) {
                    g.rotation[w][k] = r;
                    g.count[w]++;
                }
                g.mask[w][k] |= uint32_t{1} << to;
            }
    }
    return g;
}

constexpr bit_groups key_groups = make_key_groups();

// LIVE marks the key bits that may be set; a group that can only gather
// zero bits is left out (the last key of an MS-CHAP response has 16).
template <uint64_t LIVE, std::size_t W, std::size_t... G>
uint32_t gather_subkey(uint64_t key56, std::index_sequence<G...>)
{
    // Groups beyond the word's count have an empty mask and fold away.
    return (0u | ... |
            ((uint32_t)rotl64(key56, key_groups.rotation[W][G]) &
             (key_groups.mask[W][G] & (uint32_t)rotl64(LIVE, key_groups.rotation[W][G]))));
}

template <uint64_t LIVE, std::size_t... W>
void expand_key(uint64_t key56, uint32_t subkeys[SUBKEY_WORDS], std::index_sequence<W...>)
{
    ((subkeys[W] = gather_subkey<LIVE, W>(key56, std::make_index_sequence<MAX_GROUPS>())), ...);
}

constexpr uint64_t ALL_KEY_BITS = (uint64_t{1} << 56) - 1;
constexpr uint64_t FIRST_16_KEY_BITS = uint64_t{0xffff} << 40;

// The result bits of the S-boxes never overlap, so |, ^ and + all join
// them; alternating the three keeps the compiler from turning the tree of
// joins into one long chain of dependent operations.
template <unsigned BOX>
uint32_t sbox_out(uint32_t input)
{
    unsigned six = input & 63;
    uint32_t b0 = (uint32_t)rotr64(sbox.word[BOX][0], six) & sbox.place[BOX][0];
    uint32_t b1 = (uint32_t)rotr64(sbox.word[BOX][1], six) & sbox.place[BOX][1];
    uint32_t b2 = (uint32_t)rotr64(sbox.word[BOX][2], six) & sbox.place[BOX][2];
    uint32_t b3 = (uint32_t)rotr64(sbox.word[BOX][3], six) & sbox.place[BOX][3];
    return (b0 | b1) ^ (b2 | b3);
}

// P(S(E(r) ^ subkey)).
inline uint32_t feistel(uint32_t r, uint32_t even, uint32_t odd)
{
    uint32_t x = rotl32(r, 29) ^ even;
    uint32_t y = rotl32(r, 1) ^ odd;
    uint32_t s01 = sbox_out<0>(x >> 24) + sbox_out<1>(y >> 24);
    uint32_t s23 = sbox_out<2>(x >> 16) + sbox_out<3>(y >> 16);
    uint32_t s45 = sbox_out<4>(x >> 8) + sbox_out<5>(y >> 8);
    uint32_t s67 = sbox_out<6>(x) + sbox_out<7>(y);
    return (s01 | s23) ^ (s45 | s67);
}

// Exchanges the bits of a selected by mask << shift with the bits of b
// selected by mask.
void delta_swap(uint32_t &a, uint32_t &b, unsigned shift, uint32_t mask)
{
    uint32_t t = ((a >> shift) ^ b) & mask;
    b ^= t;
    a ^= t << shift;
}

// The initial permutation is a transposition of the 8 x 8 bit matrix with
// its rows reordered; five exchanges do it, and the same five in reverse
// order undo it.
void initial_permutation(uint32_t &l, uint32_t &r)
{
    delta_swap(l, r, 4, 0x0f0f0f0f);
    delta_swap(l, r, 16, 0x0000ffff);
    delta_swap(r, l, 2, 0x33333333);
    delta_swap(r, l, 8, 0x00ff00ff);
    delta_swap(l, r, 1, 0x55555555);
}

void final_permutation(uint32_t &l, uint32_t &r)
{
    delta_swap(l, r, 1, 0x55555555);
    delta_swap(r, l, 8, 0x00ff00ff);
    delta_swap(r, l, 2, 0x33333333);
    delta_swap(l, r, 16, 0x0000ffff);
    delta_swap(l, r, 4, 0x0f0f0f0f);
}

template <uint64_t LIVE>
void encrypt_permuted(const des_permuted_block *clear, uint64_t key56, uint8_t out[8])
{
    uint32_t subkeys[SUBKEY_WORDS];
    expand_key<LIVE>(key56, subkeys, std::make_index_sequence<SUBKEY_WORDS>());
    uint32_t l = clear->l, r = clear->r;
    for (unsigned round = 0; round < 16; round += 2) {
        l ^= feistel(r, subkeys[2 * round], subkeys[2 * round + 1]);
        r ^= feistel(l, subkeys[2 * round + 2], subkeys[2 * round + 3]);
    }
    final_permutation(r, l);
    store_be32(out, r);
    store_be32(out + 4, l);
    secure_wipe(subkeys, sizeof subkeys);
}

#if defined(__x86_64__) || defined(__i386__)
#define VARNOK_DES_LANES 1

// Three blocks side by side, one 64-bit lane each (the fourth lane idle),
// on AVX2: the same shifts, masks and rotations as above, the per-lane
// shift counts doing the S-box reads. R and L hold their 32 bits twice, so
// that E is a plain 64-bit shift of them.
#define DES_AVX2 __attribute__((target("avx2")))

typedef uint64_t des_lanes __attribute__((vector_size(32)));

DES_AVX2 inline des_lanes splat(uint64_t x)
{
    return des_lanes{x, x, x, x};
}

template <unsigned ROTATION>
DES_AVX2 inline des_lanes rotl_lanes(des_lanes x)
{
    if constexpr (ROTATION == 0)
        return x;
    else
        return (x << ROTATION) | (x >> (64 - ROTATION));
}

// The group masks as 64-bit words, for loads that broadcast them.
struct key_group_masks {
    uint64_t mask[SUBKEY_WORDS][MAX_GROUPS];
};

constexpr key_group_masks make_key_group_masks()
{
    key_group_masks m{};
    for (unsigned w = 0; w < SUBKEY_WORDS; w++)
        for (unsigned g = 0; g < MAX_GROUPS; g++)
            m.mask[w][g] = key_groups.mask[w][g];
    return m;
}

constexpr key_group_masks key_masks = make_key_group_masks();

template <std::size_t W, std::size_t... G>
DES_AVX2 inline des_lanes gather_subkey_lanes(const key_group_masks *m, des_lanes key56,
                                              std::index_sequence<G...>)
{
    // Groups beyond the word's count are left out at compile time.
    return (des_lanes{} | ... |
            (G < key_groups.count[W]
                 ? rotl_lanes<key_groups.rotation[W][G]>(key56) & splat(m->mask[W][G])
                 : des_lanes{}));
}

template <std::size_t... W>
DES_AVX2 inline void expand_key_lanes(const key_group_masks *m, des_lanes key56,
                                      des_lanes subkeys[SUBKEY_WORDS], std::index_sequence<W...>)
{
    ((subkeys[W] = gather_subkey_lanes<W>(m, key56, std::make_index_sequence<MAX_GROUPS>())), ...);
}

// The plain S-box words in every lane, read as vectors.
struct sbox_lane_words {
    des_lanes word[8][4];
};

constexpr sbox_lane_words make_sbox_lane_words()
{
    sbox_lane_words s{};
    for (unsigned box = 0; box < 8; box++)
        for (unsigned bit = 0; bit < 4; bit++) {
            uint64_t w = sbox.plain[box][bit];
            s.word[box][bit] = des_lanes{w, w, w, w};
        }
    return s;
}

alignas(32) constexpr sbox_lane_words sbox_lanes_words = make_sbox_lane_words();

// Output bit i of a box is bit `six` of its plain word, moved to its place.
template <unsigned BOX, unsigned BIT>
DES_AVX2 inline des_lanes sbox_bit_lanes(const sbox_lane_words *t, des_lanes six)
{
    return ((t->word[BOX][BIT] >> six) & 1) << sbox.to[BOX][BIT];
}

template <unsigned BOX>
DES_AVX2 inline des_lanes sbox_lanes(const sbox_lane_words *t, des_lanes input)
{
    des_lanes six = input & 63;
    return (sbox_bit_lanes<BOX, 0>(t, six) | sbox_bit_lanes<BOX, 1>(t, six)) ^
           (sbox_bit_lanes<BOX, 2>(t, six) | sbox_bit_lanes<BOX, 3>(t, six));
}

// P(S(E(r) ^ subkey)) with r doubled; the result doubled too.
DES_AVX2 inline des_lanes feistel_lanes(const sbox_lane_words *t, des_lanes r, des_lanes even,
                                        des_lanes odd)
{
    des_lanes x = (r >> 3) ^ even;
    des_lanes y = (r >> 31) ^ odd;
    des_lanes s01 = sbox_lanes<0>(t, x >> 24) + sbox_lanes<1>(t, y >> 24);
    des_lanes s23 = sbox_lanes<2>(t, x >> 16) + sbox_lanes<3>(t, y >> 16);
    des_lanes s45 = sbox_lanes<4>(t, x >> 8) + sbox_lanes<5>(t, y >> 8);
    des_lanes s67 = sbox_lanes<6>(t, x) + sbox_lanes<7>(t, y);
    des_lanes f = (s01 | s23) ^ (s45 | s67);
    return f | (f << 32);
}

DES_AVX2 void encrypt_three_lanes(const des_permuted_block *clear, const uint64_t key56[3],
                                  uint8_t out[24])
{
    des_lanes subkeys[SUBKEY_WORDS];
    des_lanes keys = {key56[0], key56[1], key56[2], 0};
    // The constants are loaded from their tables: folded into the code, each
    // 64-bit one would take three instructions to rebuild instead of a load.
    const key_group_masks *m = &key_masks;
    const sbox_lane_words *t = &sbox_lanes_words;
    __asm__("" : "+r"(m), "+r"(t));
    expand_key_lanes(m, keys, subkeys, std::make_index_sequence<SUBKEY_WORDS>());
    des_lanes l = splat((uint64_t)clear->l << 32 | clear->l);
    des_lanes r = splat((uint64_t)clear->r << 32 | clear->r);
    for (unsigned round = 0; round < 16; round += 2) {
        l ^= feistel_lanes(t, r, subkeys[2 * round], subkeys[2 * round + 1]);
        r ^= feistel_lanes(t, l, subkeys[2 * round + 2], subkeys[2 * round + 3]);
    }
    for (int lane = 0; lane < 3; lane++) {
        uint32_t left = (uint32_t)r[lane], right = (uint32_t)l[lane];
        final_permutation(left, right);
        store_be32(out + 8 * lane, left);
        store_be32(out + 8 * lane + 4, right);
    }
    secure_wipe(subkeys, sizeof subkeys);
    secure_wipe(&keys, sizeof keys);
}

cpu_choice g_lanes = CPU_CHOICE(CPU_AVX2);

#endif

uint64_t load_key56(const uint8_t key[7])
{
    uint64_t bits = 0;
    for (int i = 0; i < 7; i++)
        bits = bits << 8 | key[i];
    return bits;
}

} // namespace

void des_permute_block(const uint8_t clear[8], des_permuted_block *out)
{
    uint32_t l = load_be32(clear), r = load_be32(clear + 4);
    initial_permutation(l, r);
    out->l = l;
    out->r = r;
}

void des_encrypt_permuted7(const des_permuted_block *clear, const uint8_t key[7], uint8_t out[8])
{
    encrypt_permuted<ALL_KEY_BITS>(clear, load_key56(key), out);
}

void des_encrypt_permuted2(const des_permuted_block *clear, const uint8_t key[2], uint8_t out[8])
{
    encrypt_permuted<FIRST_16_KEY_BITS>(clear, (uint64_t)key[0] << 48 | (uint64_t)key[1] << 40,
                                        out);
}

void des_encrypt_block(const uint8_t clear[8], const uint8_t key[8], uint8_t out[8])
{
    // The upper seven bits of each byte; the parity bits drop out.
    uint64_t key56 = 0;
    for (int i = 0; i < 8; i++)
        key56 = key56 << 7 | key[i] >> 1;
    des_permuted_block block;
    des_permute_block(clear, &block);
    encrypt_permuted<ALL_KEY_BITS>(&block, key56, out);
}

void des_encrypt_block7(const uint8_t clear[8], const uint8_t key[7], uint8_t out[8])
{
    des_permuted_block block;
    des_permute_block(clear, &block);
    encrypt_permuted<ALL_KEY_BITS>(&block, load_key56(key), out);
}

void des_encrypt_permuted_three(const des_permuted_block *clear, const uint8_t key[16],
                                uint8_t out[24])
{
#ifdef VARNOK_DES_LANES
    if (cpu_choice_active(&g_lanes)) {
        uint64_t keys[3] = {load_key56(key), load_key56(key + 7),
                            (uint64_t)key[14] << 48 | (uint64_t)key[15] << 40};
        encrypt_three_lanes(clear, keys, out);
        secure_wipe(keys, sizeof keys);
        return;
    }
#endif
    des_encrypt_permuted7(clear, key, out);
    des_encrypt_permuted7(clear, key + 7, out + 8);
    des_encrypt_permuted2(clear, key + 14, out + 16);
}

int des_lanes_select(int use)
{
#ifdef VARNOK_DES_LANES
    return cpu_choice_select(&g_lanes, use);
#else
    (void)use;
    return 0;
#endif
}
