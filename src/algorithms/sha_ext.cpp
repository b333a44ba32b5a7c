/*
 * Compresses whole 64-byte blocks into SHA-1 and SHA-256 chaining states; padding and length
 * counting are left to the callers. On x86 each compression puts the state words into the lane
 * order the SHA instructions want, byte-swaps the block, runs the rounds, adds the state saved
 * beforehand and stores the words back in plain order. The round macros are written for one chain,
 * and a local macro G binds them either to one chain over many blocks or to two chains interleaved
 * group by group. The sha_ext_ functions share one stored choice, which callers consult before
 * coming here. On other processors the same functions answer 0 and pass their blocks to the
 * portable compressions.
 */
#include "algorithms/sha_ext.h"

#include "algorithms/cpu_features.h"
#include "algorithms/sha256_constants.h"

#if defined(__x86_64__) || defined(__i386__)
// Tests only the target architecture, not whether the build enables the SHA extensions. An x86
// build therefore holds this code even for processors that lack them, and the run-time check
// decides.
#define VARNOK_HAVE_X86 1
#include <immintrin.h>
#endif

#ifdef VARNOK_HAVE_X86

namespace {

// The one record behind the three functions below, so a selection made through one is what the
// others go by. SSSE3 is needed for the byte shuffle and alignr, SSE4.1 for the blend and the lane
// extract, so the SHA flag alone would not be enough.
cpu_choice g_shaext = CPU_CHOICE(CPU_SSSE3 | CPU_SSE41 | CPU_SHA);

} // namespace

// This is the precondition of the block functions, rather than sha_ext_active: with the portable
// code selected they may still be called directly, as long as the processor can run them.
int sha_ext_supported(void)
{
    return cpu_choice_supported(&g_shaext);
}

int sha_ext_active(void)
{
    return cpu_choice_active(&g_shaext);
}

// The choice is shared by the whole process, so a test that changes it should set it back
// afterwards.
int sha_ext_select(int use)
{
    return cpu_choice_select(&g_shaext, use);
}

// Lets a function use these instructions while the rest of the program is built for a plainer
// processor. The small helpers carry it too, since they use the same intrinsics and have to be
// inlined into functions with the same target. Running such a function on a processor without the
// extensions ends in an illegal instruction.
#define SHAEXT_TARGET __attribute__((target("sha,sse4.1")))

// Four SHA-1 rounds (group i of 20) on one chain (abcd, m) with the
// message schedule of later groups interleaved: m[i%4] holds W[4i..4i+3];
// sha1msg1 and the XOR start the words of groups i+3 and i+2, sha1msg2
// finishes group i+1.
#define SHA1_GROUP(i, abcd, m, e_cur, e_next)                                                      \
    do {                                                                                           \
        if ((i) == 0)                                                                              \
            e_cur = _mm_add_epi32(e_cur, m[0]);                                                    \
        else                                                                                       \
            e_cur = _mm_sha1nexte_epu32(e_cur, m[(i) % 4]);                                        \
        e_next = abcd;                                                                             \
        if ((i) >= 3 && (i) <= 18)                                                                 \
            m[((i) + 1) % 4] = _mm_sha1msg2_epu32(m[((i) + 1) % 4], m[(i) % 4]);                   \
        abcd = _mm_sha1rnds4_epu32(abcd, e_cur, (i) / 5);                                          \
        if ((i) >= 1 && (i) <= 16)                                                                 \
            m[((i) + 3) % 4] = _mm_sha1msg1_epu32(m[((i) + 3) % 4], m[(i) % 4]);                   \
        if ((i) >= 2 && (i) <= 17)                                                                 \
            m[((i) + 2) % 4] = _mm_xor_si128(m[((i) + 2) % 4], m[(i) % 4]);                        \
    } while (0)

// The twenty groups, alternating the two E registers.
#define SHA1_ROUNDS(G)                                                                             \
    do {                                                                                           \
        G(0, e0, e1);                                                                              \
        G(1, e1, e0);                                                                              \
        G(2, e0, e1);                                                                              \
        G(3, e1, e0);                                                                              \
        G(4, e0, e1);                                                                              \
        G(5, e1, e0);                                                                              \
        G(6, e0, e1);                                                                              \
        G(7, e1, e0);                                                                              \
        G(8, e0, e1);                                                                              \
        G(9, e1, e0);                                                                              \
        G(10, e0, e1);                                                                             \
        G(11, e1, e0);                                                                             \
        G(12, e0, e1);                                                                             \
        G(13, e1, e0);                                                                             \
        G(14, e0, e1);                                                                             \
        G(15, e1, e0);                                                                             \
        G(16, e0, e1);                                                                             \
        G(17, e1, e0);                                                                             \
        G(18, e0, e1);                                                                             \
        G(19, e1, e0);                                                                             \
    } while (0)

namespace {

// Reverses all 16 bytes, which turns each big-endian word into a native one and also reverses the
// word order. W[0] lands in the highest lane, where sha1rnds4 looks for the first word: bytes 00
// 01 02 03 at the start of a block become 0x00010203 in lane 3.
SHAEXT_TARGET inline __m128i sha1_swap_mask()
{
    return _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
}

// Shuffle 0x1b reverses the four lanes, putting A in the highest. E goes alone into the highest
// lane with zeros below, because group 0 adds m[0] with a plain addition: W[0] must gain E while
// W[1] to W[3] stay as they are.
SHAEXT_TARGET inline void sha1_load_state(const uint32_t state[5], __m128i *abcd, __m128i *e)
{
    *abcd = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i *)state), 0x1b);
    *e = _mm_set_epi32((int)state[4], 0, 0, 0);
}

SHAEXT_TARGET inline void sha1_store_state(uint32_t state[5], __m128i abcd, __m128i e)
{
    // Reversing the lanes is its own inverse, so the shuffle of the load serves here too. The
    // unaligned store is needed because a uint32_t array promises only 4-byte alignment.
    _mm_storeu_si128((__m128i *)state, _mm_shuffle_epi32(abcd, 0x1b));
    state[4] = (uint32_t)_mm_extract_epi32(e, 3);
}

SHAEXT_TARGET inline void sha1_load_block(__m128i m[4], const uint8_t *block, __m128i swap)
{
    // Reads exactly 64 bytes, the last load covering bytes 48 to 63; the block may lie at any
    // address.
    for (int w = 0; w < 4; w++)
        m[w] = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(block + 16 * w)), swap);
}

} // namespace

// The state stays in registers from block to block and is written once after the last one. With a
// count of 0 the loop is skipped and the same words are written back.
SHAEXT_TARGET
void sha1_blocks_shaext(uint32_t state[5], const uint8_t *blocks, size_t count)
{
    const __m128i byte_swap = sha1_swap_mask();
    __m128i abcd, e0, e1;
    // A ring of four schedule groups, each overwritten once its words are used. The words
    // W[16..19] of group 4, for example, grow in m[0]: group 1 applies sha1msg1, group 2 the XOR
    // with m[2], and group 3 finishes them with sha1msg2.
    __m128i m[4];
    sha1_load_state(state, &abcd, &e0);

    for (; count != 0; count--, blocks += 64) {
        const __m128i abcd_saved = abcd;
        const __m128i e_saved = e0;
        sha1_load_block(m, blocks, byte_swap);
#define G(i, e_cur, e_next) SHA1_GROUP(i, abcd, m, e_cur, e_next)
        // The group numbers have to be literals, as sha1rnds4 takes (i) / 5 as an immediate that
        // picks the round function and constant. Group 7, rounds 28 to 31, gives 1, the second set
        // of twenty rounds.
        SHA1_ROUNDS(G);
#undef G
        // After group 19, e0 holds ABCD as it was before the last four rounds, and its A rotated
        // left by 30 is the final E. sha1nexte does that rotation and adds the saved E in one
        // step. The lower lanes come from e_saved and stay zero, as group 0 of the next block
        // needs.
        e0 = _mm_sha1nexte_epu32(e0, e_saved);
        abcd = _mm_add_epi32(abcd, abcd_saved);
    }
    sha1_store_state(state, abcd, e0);
}

// The two chains depend on nothing of each other: each group of one runs
// while the other waits on the latency of its sha1rnds4.
SHAEXT_TARGET
void sha1_block_pair_shaext(uint32_t state0[5], const uint8_t block0[64], uint32_t state1[5],
                            const uint8_t block1[64])
{
    const __m128i byte_swap = sha1_swap_mask();
    __m128i abcd_a, a_e0, a_e1, abcd_b, b_e0, b_e1;
    __m128i ma[4], mb[4];
    sha1_load_state(state0, &abcd_a, &a_e0);
    sha1_load_state(state1, &abcd_b, &b_e0);
    // Taken before the rounds, which overwrite both registers; the sums at the end need the
    // incoming state.
    const __m128i abcd_a_saved = abcd_a, a_e_saved = a_e0;
    const __m128i abcd_b_saved = abcd_b, b_e_saved = b_e0;
    sha1_load_block(ma, block0, byte_swap);
    sha1_load_block(mb, block1, byte_swap);
// Pasting the prefix turns e0 into a_e0 or b_e0, so one list of groups drives both chains. The
// last statement has no semicolon because SHA1_ROUNDS supplies it.
#define G(i, e_cur, e_next)                                                                        \
    SHA1_GROUP(i, abcd_a, ma, a_##e_cur, a_##e_next);                                              \
    SHA1_GROUP(i, abcd_b, mb, b_##e_cur, b_##e_next)
    SHA1_ROUNDS(G);
#undef G
    // Both states are read before either is written, so state0 and state1 must be different
    // arrays: given the same one twice, the second store would replace the first result instead of
    // chaining on it.
    sha1_store_state(state0, _mm_add_epi32(abcd_a, abcd_a_saved),
                     _mm_sha1nexte_epu32(a_e0, a_e_saved));
    sha1_store_state(state1, _mm_add_epi32(abcd_b, abcd_b_saved),
                     _mm_sha1nexte_epu32(b_e0, b_e_saved));
}

#undef SHA1_ROUNDS
#undef SHA1_GROUP

// Four SHA-256 rounds (group i of 16) on one chain (abef, cdgh, m): two
// sha256rnds2 on m[i%4] + K, with sha256msg2 finishing the words of group
// i+1 and sha256msg1 starting those of group i+3.
#define SHA256_GROUP(i, m, abef, cdgh)                                                             \
    do {                                                                                           \
        __m128i wk =                                                                               \
            _mm_add_epi32(m[(i) % 4], _mm_loadu_si128((const __m128i *)(sha256_k + 4 * (i))));     \
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);                                              \
        if ((i) >= 3 && (i) <= 14) {                                                               \
            __m128i t = _mm_alignr_epi8(m[(i) % 4], m[((i) + 3) % 4], 4);                          \
            m[((i) + 1) % 4] = _mm_add_epi32(m[((i) + 1) % 4], t);                                 \
            m[((i) + 1) % 4] = _mm_sha256msg2_epu32(m[((i) + 1) % 4], m[(i) % 4]);                 \
        }                                                                                          \
        abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0e));                     \
        if ((i) >= 1 && (i) <= 12)                                                                 \
            m[((i) + 3) % 4] = _mm_sha256msg1_epu32(m[((i) + 3) % 4], m[(i) % 4]);                 \
    } while (0)

// Sixteen groups of four make the 64 rounds. G is a parameter so that the same list serves one
// chain or two, and literal numbers let the conditions and ring indices of a group be settled at
// compile time.
#define SHA256_ROUNDS(G)                                                                           \
    do {                                                                                           \
        G(0);                                                                                      \
        G(1);                                                                                      \
        G(2);                                                                                      \
        G(3);                                                                                      \
        G(4);                                                                                      \
        G(5);                                                                                      \
        G(6);                                                                                      \
        G(7);                                                                                      \
        G(8);                                                                                      \
        G(9);                                                                                      \
        G(10);                                                                                     \
        G(11);                                                                                     \
        G(12);                                                                                     \
        G(13);                                                                                     \
        G(14);                                                                                     \
        G(15);                                                                                     \
    } while (0)

namespace {

// Reverses the bytes inside each word but keeps the word order, unlike the SHA-1 mask. W[0] stays
// in the lowest lane because sha256rnds2 takes its two words from the low half.
SHAEXT_TARGET inline __m128i sha256_swap_mask()
{
    return _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
}

// Regroups A..H into the two registers sha256rnds2 works on, ABEF and CDGH, named from the highest
// lane down. The alignr joins the AB half of t to the EF half of efgh; the blend takes CD from t
// and GH from efgh.
SHAEXT_TARGET inline void sha256_load_state(const uint32_t state[8], __m128i *abef, __m128i *cdgh)
{
    __m128i t = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i *)state), 0xb1);          // CDAB
    __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i *)(state + 4)), 0x1b); // EFGH
    *abef = _mm_alignr_epi8(t, efgh, 8);
    *cdgh = _mm_blend_epi16(efgh, t, 0xf0);
}

// Undoes sha256_load_state. The letters beside each step run from the highest lane to the lowest,
// so DCBA puts A at the lowest address, in state[0].
SHAEXT_TARGET inline void sha256_store_state(uint32_t state[8], __m128i abef, __m128i cdgh)
{
    __m128i t = _mm_shuffle_epi32(abef, 0x1b);                             // FEBA
    cdgh = _mm_shuffle_epi32(cdgh, 0xb1);                                  // DCHG
    _mm_storeu_si128((__m128i *)state, _mm_blend_epi16(t, cdgh, 0xf0));    // DCBA
    _mm_storeu_si128((__m128i *)(state + 4), _mm_alignr_epi8(cdgh, t, 8)); // HGFE
}

SHAEXT_TARGET inline void sha256_load_block(__m128i m[4], const uint8_t *block, __m128i swap)
{
    for (int w = 0; w < 4; w++)
        m[w] = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(block + 16 * w)), swap);
}

} // namespace

SHAEXT_TARGET
void sha256_blocks_shaext(uint32_t state[8], const uint8_t *blocks, size_t count)
{
    const __m128i byte_swap = sha256_swap_mask();
    __m128i abef, cdgh;
    sha256_load_state(state, &abef, &cdgh);
    // A ring as for SHA-1, with W[0] to W[15] at the start. For W[16..19], group 1 applies
    // sha256msg1 to m[0]; group 3 adds W[9..12], cut by alignr from m[2] and m[3], and then
    // applies sha256msg2. That addition must come first, since sha256msg2 completes the words.
    __m128i m[4];

    for (; count != 0; count--, blocks += 64) {
        const __m128i abef_saved = abef;
        const __m128i cdgh_saved = cdgh;
        sha256_load_block(m, blocks, byte_swap);
#define G(i) SHA256_GROUP(i, m, abef, cdgh)
        // Within a group each sha256rnds2 writes the new ABEF over the older register, and the old
        // ABEF serves as CDGH. Two such steps swap the roles twice, so abef and cdgh match their
        // names again after each group.
        SHA256_ROUNDS(G);
#undef G
        // The addition of the incoming state that ends each block. It works lane by lane, so it
        // needs no reordering, and the sums are the starting state of the next block.
        abef = _mm_add_epi32(abef, abef_saved);
        cdgh = _mm_add_epi32(cdgh, cdgh_saved);
    }
    sha256_store_state(state, abef, cdgh);
}

// As the SHA-1 pair: each chain's sha256rnds2 runs in the other's latency.
SHAEXT_TARGET
void sha256_block_pair_shaext(uint32_t state0[8], const uint8_t block0[64], uint32_t state1[8],
                              const uint8_t block1[64])
{
    const __m128i byte_swap = sha256_swap_mask();
    __m128i abef_a, cdgh_a, abef_b, cdgh_b;
    __m128i ma[4], mb[4];
    sha256_load_state(state0, &abef_a, &cdgh_a);
    sha256_load_state(state1, &abef_b, &cdgh_b);
    const __m128i abef_a_saved = abef_a, cdgh_a_saved = cdgh_a;
    const __m128i abef_b_saved = abef_b, cdgh_b_saved = cdgh_b;
    sha256_load_block(ma, block0, byte_swap);
    sha256_load_block(mb, block1, byte_swap);
#define G(i)                                                                                       \
    SHA256_GROUP(i, ma, abef_a, cdgh_a);                                                           \
    SHA256_GROUP(i, mb, abef_b, cdgh_b)
    SHA256_ROUNDS(G);
#undef G
    // Written only after both chains are finished, so here too the two states must be different
    // arrays.
    sha256_store_state(state0, _mm_add_epi32(abef_a, abef_a_saved),
                       _mm_add_epi32(cdgh_a, cdgh_a_saved));
    sha256_store_state(state1, _mm_add_epi32(abef_b, abef_b_saved),
                       _mm_add_epi32(cdgh_b, cdgh_b_saved));
}

#undef SHA256_ROUNDS
#undef SHA256_GROUP

#else

#include "algorithms/sha1.h"
#include "algorithms/sha256.h"

// No SHA extensions: callers are told so, and the compressions below run the
// portable code (never reached through the choice, but a caller that comes
// here anyway gets its blocks compressed, not its state left as it was).
int sha_ext_supported(void)
{
    return 0;
}

int sha_ext_active(void)
{
    // Has to stay 0 here: sha256_compress is declared to use the SHA extensions where they are in
    // force, and a 1 could send it back into sha256_blocks_shaext, which calls it.
    return 0;
}

// The request is ignored, and the answer is still the choice in force, the portable code.
int sha_ext_select(int)
{
    return 0;
}

namespace {

// Taking the compression as a template argument lets one body serve both hashes. The first state
// is finished before the second is read, so nothing is interleaved here.
template <void (*Compress)(uint32_t *, const uint8_t *, size_t)>
void compress_pair(uint32_t *state0, const uint8_t *block0, uint32_t *state1, const uint8_t *block1)
{
    Compress(state0, block0, 1);
    Compress(state1, block1, 1);
}

} // namespace

void sha1_blocks_shaext(uint32_t state[5], const uint8_t *blocks, size_t count)
{
    sha1_compress(state, blocks, count);
}

void sha1_block_pair_shaext(uint32_t state0[5], const uint8_t block0[64], uint32_t state1[5],
                            const uint8_t block1[64])
{
    compress_pair<sha1_compress>(state0, block0, state1, block1);
}

void sha256_blocks_shaext(uint32_t state[8], const uint8_t *blocks, size_t count)
{
    sha256_compress(state, blocks, count);
}

void sha256_block_pair_shaext(uint32_t state0[8], const uint8_t block0[64], uint32_t state1[8],
                              const uint8_t block1[64])
{
    compress_pair<sha256_compress>(state0, block0, state1, block1);
}

#endif
