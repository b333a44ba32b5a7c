#include "algorithms/ocra_search.h"

#include "algorithms/byte_order.h"
#include "algorithms/hmac_by_id.h"
#include "algorithms/hotp.h"
#include "algorithms/otp_digits.h"
#include "algorithms/secure_memory.h"
#include "algorithms/sha1.h"
#include "algorithms/sha256.h"
#include "algorithms/sha512.h"
#include "algorithms/sha_ext.h"

#include <cstring>

namespace {

// The raw compression of each hash and the shape of its padding.
struct sha1_hash {
    using word = uint32_t;
    static constexpr uint32_t BLOCK = 64, WORDS = 5, DIGEST = 20, LENGTH_BYTES = 8;
    static void compress(word *s, const uint8_t *blocks, size_t n) { sha1_compress(s, blocks, n); }
    static void compress_two(word *s0, const uint8_t *b0, word *s1, const uint8_t *b1)
    {
        if (sha_ext_active()) {
            sha1_block_pair_shaext(s0, b0, s1, b1);
        } else {
            compress(s0, b0, 1);
            compress(s1, b1, 1);
        }
    }
    static void inner_state(const hotp_key *k, word *s)
    {
        std::memcpy(s, k->u.sha1.inner, sizeof k->u.sha1.inner);
    }
    static void outer_state(const hotp_key *k, word *s)
    {
        std::memcpy(s, k->u.sha1.outer, sizeof k->u.sha1.outer);
    }
};

struct sha256_hash {
    using word = uint32_t;
    static constexpr uint32_t BLOCK = 64, WORDS = 8, DIGEST = 32, LENGTH_BYTES = 8;
    static void compress(word *s, const uint8_t *blocks, size_t n)
    {
        sha256_compress(s, blocks, n);
    }
    static void compress_two(word *s0, const uint8_t *b0, word *s1, const uint8_t *b1)
    {
        if (sha_ext_active()) {
            sha256_block_pair_shaext(s0, b0, s1, b1);
        } else {
            compress(s0, b0, 1);
            compress(s1, b1, 1);
        }
    }
    static void inner_state(const hotp_key *k, word *s)
    {
        for (uint32_t i = 0; i < WORDS; i++)
            s[i] = static_cast<word>(k->u.sha256.inner.state[i]);
    }
    static void outer_state(const hotp_key *k, word *s)
    {
        for (uint32_t i = 0; i < WORDS; i++)
            s[i] = static_cast<word>(k->u.sha256.outer.state[i]);
    }
};

struct sha512_hash {
    using word = uint64_t;
    static constexpr uint32_t BLOCK = 128, WORDS = 8, DIGEST = 64, LENGTH_BYTES = 16;
    static void compress(word *s, const uint8_t *blocks, size_t n)
    {
        sha512_compress(s, blocks, n);
    }
    // Two independent calls side by side: each runs in the other's latency.
    static void compress_two(word *s0, const uint8_t *b0, word *s1, const uint8_t *b1)
    {
        compress(s0, b0, 1);
        compress(s1, b1, 1);
    }
    static void inner_state(const hotp_key *k, word *s)
    {
        std::memcpy(s, k->u.sha512.inner.state, sizeof k->u.sha512.inner.state);
    }
    static void outer_state(const hotp_key *k, word *s)
    {
        std::memcpy(s, k->u.sha512.outer.state, sizeof k->u.sha512.outer.state);
    }
};

// Longest tail, in blocks, that candidates take from a copy of DataInput
// rather than in place: the message bytes from the kept state on and the
// padding.
constexpr uint32_t TAIL_BLOCKS = 4;

// Everything secret that the search works in, wiped at its end. The tails
// and the outer blocks carry their padding from the start of a run: a
// candidate writes only its C or T and the digests.
template <class H>
struct search_state {
    using word = typename H::word;
    word inner[H::WORDS];      // after the ipad block
    word outer[H::WORDS];      // after the opad block
    word ahead_of_c[H::WORDS]; // after the blocks ahead of C's block
    word ahead_of_t[H::WORDS]; // after the blocks ahead of T's block, for this C
    word work[2][H::WORDS];
    uint8_t tail[2][TAIL_BLOCKS * H::BLOCK];
    uint8_t block[2][H::BLOCK];
};

// The state words big-endian, as the digest. One whole-word store each: a
// block built from narrower pieces would be read back by the compression
// with wide loads that cannot take the pieces from the store buffer.
template <class H>
void store_words(const typename H::word *s, uint8_t *out)
{
    for (uint32_t i = 0; i < H::DIGEST / sizeof(typename H::word); i++) {
        typename H::word v = s[i];
        if (sizeof v == 8)
            v = static_cast<typename H::word>(__builtin_bswap64(v));
        else
            v = static_cast<typename H::word>(__builtin_bswap32(static_cast<uint32_t>(v)));
        std::memcpy(out + sizeof v * i, &v, sizeof v);
    }
}

// Appends to the n message bytes at buf the padding of a message of total
// bytes; answers the number of blocks that buf then holds.
template <class H>
uint32_t pad(uint8_t *buf, uint32_t n, uint64_t total)
{
    uint32_t blocks = (n + 1 + H::LENGTH_BYTES + H::BLOCK - 1) / H::BLOCK;
    uint32_t end = blocks * H::BLOCK;
    buf[n] = 0x80;
    std::memset(buf + n + 1, 0, end - 8 - n - 1);
    store_be64(buf + end - 8, total << 3);
    return blocks;
}

// The inner digest in work[lane] goes into the padded outer block and is
// compressed from the opad state; the truncated value of the HMAC.
template <class H>
uint32_t outer_value(search_state<H> *st, int lane)
{
    typename H::word *s = st->work[lane];
    store_words<H>(s, st->block[lane]);
    std::memcpy(s, st->outer, sizeof st->outer);
    H::compress(s, st->block[lane], 1);
    store_words<H>(s, st->block[lane]);
    return hotp_truncate(st->block[lane], H::DIGEST);
}

// One candidate from the kept state `from`: first direct_blocks whole
// blocks read in place, then the padded blocks of st->tail[lane].
template <class H>
uint32_t candidate_value(search_state<H> *st, int lane, const typename H::word *from,
                         const uint8_t *direct, uint32_t direct_blocks, uint32_t tail_blocks)
{
    typename H::word *s = st->work[lane];
    std::memcpy(s, from, sizeof st->work[lane]);
    if (direct_blocks != 0)
        H::compress(s, direct, direct_blocks);
    H::compress(s, st->tail[lane], tail_blocks);
    return outer_value(st, lane);
}

// Two candidates of the same shape from one kept state, their tails in
// st->tail[0] and st->tail[1], each step of both in one two-way compression.
template <class H>
void candidate_pair(search_state<H> *st, const typename H::word *from, uint32_t tail_blocks,
                    uint32_t value[2])
{
    for (int l = 0; l < 2; l++)
        std::memcpy(st->work[l], from, sizeof st->work[l]);
    for (uint32_t b = 0; b < tail_blocks; b++)
        H::compress_two(st->work[0], st->tail[0] + H::BLOCK * b, st->work[1],
                        st->tail[1] + H::BLOCK * b);
    for (int l = 0; l < 2; l++) {
        store_words<H>(st->work[l], st->block[l]);
        std::memcpy(st->work[l], st->outer, sizeof st->outer);
    }
    H::compress_two(st->work[0], st->block[0], st->work[1], st->block[1]);
    for (int l = 0; l < 2; l++) {
        store_words<H>(st->work[l], st->block[l]);
        value[l] = hotp_truncate(st->block[l], H::DIGEST);
    }
}

// What a candidate's code must equal: the response read as a number when
// it is exactly the code's count of decimal digits. Anything else can
// equal no code, which is below 2^32 - 1.
struct wanted_code {
    uint64_t code;
    uint32_t digits;
    int matches(uint32_t value) const { return otp_finish(value, digits, nullptr) == code; }
};

wanted_code read_response(const char *response, uint32_t digits)
{
    const uint64_t none = UINT64_MAX;
    uint32_t count = otp_digit_count(digits);
    uint64_t code = 0;
    uint32_t i = 0;
    for (; i < count; i++) {
        if (response[i] < '0' || response[i] > '9')
            return {none, digits};
        code = code * 10 + static_cast<uint64_t>(response[i] - '0');
    }
    return {response[i] == '\0' ? code : none, digits};
}

// The candidates of one run share the kept state `from`, which has
// absorbed `absorbed` bytes of the inner message, and the n bytes copied
// into both tails; they differ in one 8-byte field at field_at there,
// taking the values next(0), ..., next(count - 1). The first is tried
// alone (the usual match), the others two at a time. 1 at the first
// match; *last is the value of the last candidate tried.
template <class H, class Next>
int run(search_state<H> *st, const typename H::word *from, uint64_t absorbed, uint32_t n,
        uint32_t field_at, uint64_t count, Next next, const wanted_code &want, uint64_t *last)
{
    uint32_t tail_blocks = pad<H>(st->tail[0], n, absorbed + n);
    pad<H>(st->tail[1], n, absorbed + n);
    uint64_t k = 0;
    for (; k < count; k++) {
        // Alone: the first, and the last one left over from the pairs.
        if (k == 0 || k + 1 == count) {
            *last = next(k);
            store_be64(st->tail[0] + field_at, *last);
            if (want.matches(candidate_value(st, 0, from, nullptr, 0, tail_blocks)))
                return 1;
            continue;
        }
        uint32_t v[2];
        store_be64(st->tail[0] + field_at, next(k));
        store_be64(st->tail[1] + field_at, next(k + 1));
        candidate_pair(st, from, tail_blocks, v);
        *last = next(k);
        if (want.matches(v[0]))
            return 1;
        *last = next(++k);
        if (want.matches(v[1]))
            return 1;
    }
    return 0;
}

template <class H>
int search_with(search_state<H> *st, const ocra_search_input *in, const challenge_window *w,
                const hotp_key *key, const wanted_code &want)
{
    constexpr uint32_t B = H::BLOCK;
    H::inner_state(key, st->inner);
    H::outer_state(key, st->outer);
    for (int l = 0; l < 2; l++)
        pad<H>(st->block[l], H::DIGEST, uint64_t{B} + H::DIGEST);
    uint8_t *data = in->data;
    const uint64_t counters = w->has_counter ? uint64_t{w->counter_window} + 1 : 1;
    const uint32_t half = w->has_time ? w->time_window / 2 : 0;

    // The blocks ahead of the first field that the search changes.
    uint32_t fixed = w->has_counter ? in->counter_at : w->has_time ? in->time_at : in->len;
    uint32_t fixed_blocks = fixed / B;
    std::memcpy(st->ahead_of_c, st->inner, sizeof st->inner);
    if (fixed_blocks != 0)
        H::compress(st->ahead_of_c, data, fixed_blocks);
    const uint64_t after_c = uint64_t{B} + uint64_t{fixed_blocks} * B;

    if (!w->has_time) {
        // C alone moves (or nothing): from its block on, every block is
        // hashed again for each candidate.
        const uint32_t rest = in->len - fixed_blocks * B;
        if (rest + 1 + H::LENGTH_BYTES > TAIL_BLOCKS * B) {
            // Too long to copy: C written in place, blocks read from there.
            uint64_t c = w->c0;
            for (uint64_t i = 0; i < counters; i++, c++) {
                if (w->has_counter)
                    store_be64(data + in->counter_at, c);
                uint32_t whole = rest / B;
                std::memcpy(st->tail[0], data + fixed_blocks * B + whole * B, rest % B);
                uint32_t tail_blocks = pad<H>(st->tail[0], rest % B, after_c + rest);
                if (want.matches(candidate_value(st, 0, st->ahead_of_c, data + fixed_blocks * B,
                                                 whole, tail_blocks)))
                    return 0;
            }
            return -1;
        }
        for (int l = 0; l < 2; l++)
            std::memcpy(st->tail[l], data + fixed_blocks * B, rest);
        if (!w->has_counter) {
            uint32_t tail_blocks = pad<H>(st->tail[0], rest, after_c + rest);
            return want.matches(candidate_value(st, 0, st->ahead_of_c, nullptr, 0, tail_blocks))
                       ? 0
                       : -1;
        }
        uint64_t c = w->c0;
        auto counter = [w](uint64_t k) { return w->c0 + k; };
        int found = run(st, st->ahead_of_c, after_c, rest, in->counter_at - fixed_blocks * B,
                        counters, counter, want, &c);
        store_be64(data + in->counter_at, c);
        return found ? 0 : -1;
    }

    // T moves within each C: the state ahead of T's block is kept per C.
    const uint32_t t_block = in->time_at / B;
    const uint32_t n = in->len - t_block * B; // T and what follows it: at most B + 7 bytes
    const uint64_t after_t = uint64_t{B} + uint64_t{t_block} * B;
    auto time = [w](uint64_t k) { return k % 2 ? w->t0 - (k + 1) / 2 : w->t0 + k / 2; };
    uint64_t t = w->t0;
    uint64_t c = w->c0;
    int found = 0;
    for (uint64_t i = 0; i < counters && !found; i++, c++) {
        if (w->has_counter)
            store_be64(data + in->counter_at, c);
        std::memcpy(st->ahead_of_t, st->ahead_of_c, sizeof st->ahead_of_c);
        if (t_block > fixed_blocks)
            H::compress(st->ahead_of_t, data + fixed_blocks * B, t_block - fixed_blocks);
        for (int l = 0; l < 2; l++)
            std::memcpy(st->tail[l], data + t_block * B, n);
        found = run(st, st->ahead_of_t, after_t, n, in->time_at - t_block * B,
                    uint64_t{half} * 2 + 1, time, want, &t);
    }
    store_be64(data + in->time_at, t);
    return found ? 0 : -1;
}

template <class H>
int search(const ocra_search_input *in, const challenge_window *w, const hotp_key *key,
           const char *response)
{
    search_state<H> st;
    int r = search_with(&st, in, w, key, read_response(response, in->digits));
    secure_wipe(&st, sizeof st);
    return r;
}

} // namespace

int ocra_search_takes(const hotp_key *key, uint32_t len)
{
    if (key == nullptr || key->digest_len == 0 || len == 0 || len > HMAC_BY_ID_MAX_INPUT)
        return 0;
    return key->hash_id == HASH_ID_SHA1 || key->hash_id == HASH_ID_SHA256 ||
           key->hash_id == HASH_ID_SHA512;
}

int ocra_search(const ocra_search_input *in, const challenge_window *w, const hotp_key *key,
                const char *response)
{
    switch (key->hash_id) {
    case HASH_ID_SHA256: return search<sha256_hash>(in, w, key, response);
    case HASH_ID_SHA512: return search<sha512_hash>(in, w, key, response);
    default: return search<sha1_hash>(in, w, key, response);
    }
}
