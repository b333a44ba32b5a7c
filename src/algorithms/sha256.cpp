#include "algorithms/sha256.h"

#include "algorithms/byte_order.h"
#include "algorithms/digest_family.h"
#include "algorithms/md_stream.h"
#include "algorithms/secure_memory.h"
#include "algorithms/sha256_constants.h"
#include "algorithms/sha_ext.h"

namespace {

// n must be 1 to 31: for 0 the left shift would be by 32, which is undefined for a 32-bit value.
// The calls here pass constants from 2 to 25.
inline uint32_t rotr32(uint32_t x, unsigned n)
{
    return (x >> n) | (x << (32 - n));
}

void sha256_blocks_portable(uint32_t s[8], const uint8_t *p, size_t count)
{
    for (; count != 0; count--, p += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; i++)
            w[i] = load_be32(p + 4 * i);
        // Word i mixes the words 16, 15, 7 and 2 places back, so the loop must run upwards: w[16]
        // comes from w[0], w[1], w[9] and w[14]. The last term of s0 and of s1 is a plain shift,
        // not a rotation.
        for (int i = 16; i < 64; i++) {
            uint32_t s0 = rotr32(w[i - 15], 7) ^ rotr32(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = rotr32(w[i - 2], 17) ^ rotr32(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = s[0], b = s[1], c = s[2], d = s[3];
        uint32_t e = s[4], f = s[5], g = s[6], h = s[7];
        for (int i = 0; i < 64; i++) {
            uint32_t t1 = h + (rotr32(e, 6) ^ rotr32(e, 11) ^ rotr32(e, 25)) +
                          ((e & f) ^ (~e & g)) + sha256_k[i] + w[i];
            uint32_t t2 =
                (rotr32(a, 2) ^ rotr32(a, 13) ^ rotr32(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The shift runs from h down to a so that each variable is copied before it is
            // overwritten; e takes the old d, and a is set last because b needs its old value.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        s[0] += a;
        s[1] += b;
        s[2] += c;
        s[3] += d;
        s[4] += e;
        s[5] += f;
        s[6] += g;
        s[7] += h;
    }
}

// Adapter between the 64-bit state words of the context and the 32-bit words of the compression.
// The narrowing loses nothing while each word is below 2^32, and the write-back keeps it so.
void sha256_blocks(uint64_t *state, const uint8_t *blocks, size_t count)
{
    uint32_t s[8];
    for (int i = 0; i < 8; i++)
        s[i] = (uint32_t)state[i];
    sha256_compress(s, blocks, count);
    for (int i = 0; i < 8; i++)
        state[i] = s[i];
}

struct sha256_family {
    using context = sha256_context;
    static const size_t block = 64, max_out = 32;
    static void init(context *ctx, int is224) { sha256_init(ctx, is224); }
    static void update(context *ctx, const uint8_t *p, int n) { sha256_update(ctx, p, n); }
    static void final(context *ctx, uint8_t *out) { sha256_final(ctx, out); }
    static uint32_t out_len(int is224) { return is224 ? 28 : 32; }
};

} // namespace

void sha256_compress(uint32_t state[8], const uint8_t *blocks, size_t count)
{
    if (sha_ext_active())
        sha256_blocks_shaext(state, blocks, count);
    else
        sha256_blocks_portable(state, blocks, count);
}

void sha256_init(sha256_context *ctx, int is224)
{
    const uint32_t *iv = is224 ? sha224_iv : sha256_iv;
    ctx->total[0] = 0;
    ctx->total[1] = 0;
    for (int i = 0; i < 8; i++)
        ctx->state[i] = iv[i];
    ctx->is224 = is224 != 0;
}

void sha256_update(sha256_context *ctx, const uint8_t *data, int len)
{
    md_stream_update(ctx->total, ctx->state, ctx->buffer, data, len, sha256_blocks);
}

void sha256_final(sha256_context *ctx, uint8_t *out)
{
    md_stream_finish(ctx->total, ctx->state, ctx->buffer, sha256_blocks, 1);
    // SHA-224 leaves out the eighth word: 7 words of 4 bytes give 28.
    int words = ctx->is224 ? 7 : 8;
    for (int i = 0; i < words; i++)
        store_be32(out + 4 * i, (uint32_t)ctx->state[i]);
}

void sha256_ex(const uint8_t *data, int len, uint8_t *out, int is224)
{
    digest_oneshot<sha256_family>(data, len, out, is224);
}

void sha256(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len)
{
    sha256_ex(data, len, out, 0);
    if (out_len)
        *out_len = 32;
}

void sha256_hmac_init(sha256_context *ctx, const uint8_t *key, int key_len, int is224)
{
    hmac_start<sha256_family>(ctx, key, key_len, is224);
}

void sha256_hmac_update(sha256_context *ctx, const uint8_t *data, int len)
{
    sha256_update(ctx, data, len);
}

void sha256_hmac_final(sha256_context *ctx, uint8_t *out)
{
    // is224 is read out of the context as the argument is evaluated, before the template wipes it.
    hmac_finish<sha256_family>(ctx, out, ctx->is224);
}

void sha256_hmac_ex(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
                    uint32_t *out_len, int is224)
{
    hmac_oneshot<sha256_family>(key, key_len, msg, msg_len, out, is224);
    if (out_len)
        *out_len = sha256_family::out_len(is224);
}

void hmac_sha256(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
                 uint32_t *out_len)
{
    sha256_hmac_ex(key, key_len, msg, msg_len, out, out_len, 0);
}
