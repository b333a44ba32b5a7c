/*
 * Computes MD5 digests and HMAC-MD5 with the same structure as the MD4 code: streaming and padding
 * are shared, and md5_blocks supplies the compression. Updates fold full blocks into the chaining
 * words and leave the remainder in the context's buffer, which md5_final pads and compresses
 * before writing the digest. md5_family lets the digest and HMAC templates drive these same
 * functions. Each message needs a freshly initialised or freshly keyed context.
 */
#include "algorithms/md5.h"

#include "algorithms/byte_order.h"
#include "algorithms/digest_family.h"
#include "algorithms/md_stream.h"
#include "algorithms/secure_memory.h"

namespace {

// One additive constant per step, indexed by the step number over all 64 steps, where MD4 has one
// constant for a whole round.
const uint32_t md5_k[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// The row is the round, i >> 4, and the column i & 3: step 21 uses row 1, column 1, a rotation by
// 9.
const uint8_t md5_shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void md5_blocks(uint64_t *state, const uint8_t *p, size_t count)
{
    uint32_t a = (uint32_t)state[0], b = (uint32_t)state[1];
    uint32_t c = (uint32_t)state[2], d = (uint32_t)state[3];
    for (; count != 0; count--, p += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; i++)
            x[i] = load_le32(p + 4 * i);
        // The chaining input is added back after the 64 steps, which keeps the compression from
        // being inverted step by step.
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
        for (int i = 0; i < 64; i++) {
            uint32_t f;
            int g;
            // The word index g is computed instead of read from a table. The multipliers 5, 3 and
            // 7 are odd, so each round visits all 16 words once. Step 17 reads (5 * 17 + 1) & 15 =
            // 6, step 33 reads (3 * 33 + 5) & 15 = 8 and step 49 reads (7 * 49) & 15 = 7.
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                // The selection of the first round with d as the selector: b where a bit of d is
                // 1, c where it is 0.
                f = (d & b) | (~d & c);
                g = (5 * i + 1) & 15;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) & 15;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) & 15;
            }
            // The rotated sum is added to b, a step MD4 does not have; t is needed because the old
            // b must still move into c.
            uint32_t t = b + rotl32(a + f + md5_k[i] + x[g], md5_shift[i >> 4][i & 3]);
            a = d;
            d = c;
            c = b;
            b = t;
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

void md5_init(md5_context *ctx)
{
    ctx->total[0] = 0;
    ctx->total[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
}

void md5_update(md5_context *ctx, const uint8_t *data, int len)
{
    md_stream_update(ctx->total, ctx->state, ctx->buffer, data, len, md5_blocks);
}

void md5_final(md5_context *ctx, uint8_t out[16])
{
    // The final 0 selects the little-endian length field that MD5 padding requires.
    md_stream_finish(ctx->total, ctx->state, ctx->buffer, md5_blocks, 0);
    for (int i = 0; i < 4; i++)
        store_le32(out + 4 * i, (uint32_t)ctx->state[i]);
}

namespace {

// Binds MD5 to the templates; the int arguments carry no information here, since the digest is 16
// bytes in every case.
struct md5_family {
    using context = md5_context;
    static const size_t block = 64, max_out = 16;
    static void init(context *ctx, int) { md5_init(ctx); }
    static void update(context *ctx, const uint8_t *p, int n) { md5_update(ctx, p, n); }
    static void final(context *ctx, uint8_t *out) { md5_final(ctx, out); }
    static uint32_t out_len(int) { return 16; }
};

} // namespace

void md5(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len)
{
    digest_oneshot<md5_family>(data, len, out, 0);
    if (out_len)
        *out_len = 16;
}

void md5_hmac_init(md5_context *ctx, const uint8_t *key, int key_len)
{
    hmac_start<md5_family>(ctx, key, key_len, 0);
}

void md5_hmac_update(md5_context *ctx, const uint8_t *data, int len)
{
    // Identical to the plain update, so a keyed message may arrive in pieces of any size.
    md5_update(ctx, data, len);
}

void md5_hmac_final(md5_context *ctx, uint8_t out[16])
{
    hmac_finish<md5_family>(ctx, out, 0);
}

void hmac_md5(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
              uint32_t *out_len)
{
    hmac_oneshot<md5_family>(key, key_len, msg, msg_len, out, 0);
    if (out_len)
        *out_len = 16;
}
