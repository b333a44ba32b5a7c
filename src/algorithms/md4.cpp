/*
 * Computes MD4 digests and HMAC-MD4 on top of the shared 64-byte block streaming. Message bytes
 * enter through md4_update, which has md4_blocks fold each full block into the four chaining words
 * of the context; md4_final pads the rest and writes those words out. md4_family passes the same
 * three steps to the digest and HMAC templates, so the one-shot and keyed forms run through the
 * same compression. A context has to be initialised, plain or keyed, before its first update.
 */
#include "algorithms/md4.h"

#include "algorithms/byte_order.h"
#include "algorithms/digest_family.h"
#include "algorithms/md_stream.h"
#include "algorithms/secure_memory.h"

namespace {

// One row per round gives the order in which the message words are read: step 1 of the second row
// takes x[4].
const uint8_t md4_index[3][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15},
    {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15},
};
// One row per round; its four shifts repeat every four steps, so step 6 of the last row uses
// column 6 & 3 = 2, a rotation by 11.
const uint8_t md4_shift[3][4] = {{3, 7, 11, 19}, {3, 5, 9, 13}, {3, 9, 11, 15}};

void md4_blocks(uint64_t *state, const uint8_t *p, size_t count)
{
    // The context stores 64-bit words, but the arithmetic must wrap modulo 2^32, hence the
    // narrowing here.
    uint32_t a = (uint32_t)state[0], b = (uint32_t)state[1];
    uint32_t c = (uint32_t)state[2], d = (uint32_t)state[3];
    for (; count != 0; count--, p += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; i++)
            x[i] = load_le32(p + 4 * i);
        // Kept for the addition after the 48 steps; without it the compression could be run
        // backwards.
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
        for (int round = 0; round < 3; round++) {
            for (int i = 0; i < 16; i++) {
                uint32_t f;
                // Round 0 takes c where a bit of b is 1 and d where it is 0, round 1 the majority
                // of the three, round 2 their parity.
                if (round == 0)
                    f = (b & c) | (~b & d);
                else if (round == 1)
                    f = ((b & c) | (b & d) | (c & d)) + 0x5a827999;
                else
                    f = (b ^ c ^ d) + 0x6ed9eba1;
                uint32_t t = rotl32(a + f + x[md4_index[round][i]], md4_shift[round][i & 3]);
                a = d;
                d = c;
                c = b;
                b = t;
            }
        }
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

} // namespace

void md4_init(md4_context *ctx)
{
    ctx->total[0] = 0;
    ctx->total[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
}

void md4_update(md4_context *ctx, const uint8_t *data, int len)
{
    md_stream_update(ctx->total, ctx->state, ctx->buffer, data, len, md4_blocks);
}

void md4_final(md4_context *ctx, uint8_t out[16])
{
    md_stream_finish(ctx->total, ctx->state, ctx->buffer, md4_blocks, 0);
    // Low byte first: the word 0x67452301 would be written as 01 23 45 67.
    for (int i = 0; i < 4; i++)
        store_le32(out + 4 * i, (uint32_t)ctx->state[i]);
}

namespace {

// Adapter for the templates; the int parameters are ignored because MD4 has a single output size.
struct md4_family {
    using context = md4_context;
    static const size_t block = 64, max_out = 16;
    static void init(context *ctx, int) { md4_init(ctx); }
    static void update(context *ctx, const uint8_t *p, int n) { md4_update(ctx, p, n); }
    static void final(context *ctx, uint8_t *out) { md4_final(ctx, out); }
    static uint32_t out_len(int) { return 16; }
};

} // namespace

void md4(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len)
{
    digest_oneshot<md4_family>(data, len, out, 0);
    if (out_len)
        *out_len = 16;
}

void md4_hmac_init(md4_context *ctx, const uint8_t *key, int key_len)
{
    hmac_start<md4_family>(ctx, key, key_len, 0);
}

void md4_hmac_update(md4_context *ctx, const uint8_t *data, int len)
{
    // Message bytes need no keyed handling; the context must come from md4_hmac_init for the
    // result to depend on the key.
    md4_update(ctx, data, len);
}

void md4_hmac_final(md4_context *ctx, uint8_t out[16])
{
    hmac_finish<md4_family>(ctx, out, 0);
}

void hmac_md4(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
              uint32_t *out_len)
{
    hmac_oneshot<md4_family>(key, key_len, msg, msg_len, out, 0);
    if (out_len)
        *out_len = 16;
}
