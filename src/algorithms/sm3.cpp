/*
 * Computes SM3 digests in three output forms and HMACs over them. A context is set up by sm3_init,
 * fed through sm3_update and closed by sm3_final; the stream helpers take sm3_blocks as the
 * function that compresses 64-byte blocks. The form chosen at init stays in the context as hash_id
 * and digest_len, and sm3_final reads both. The one-shot and HMAC functions run on shared
 * templates that reach the same three functions through sm3_family.
 */
#include "algorithms/sm3.h"

#include "algorithms/byte_order.h"
#include "algorithms/digest_family.h"
#include "algorithms/md_stream.h"

namespace {

const uint32_t sm3_iv[8] = {0x7380166f, 0x4914b2b9, 0x172442d7, 0xda8a0600,
                            0xa96f30bc, 0x163138aa, 0xe38dee4d, 0xb0fb0e4e};

inline uint32_t sm3_p0(uint32_t x)
{
    return x ^ rotl32(x, 9) ^ rotl32(x, 17);
}

inline uint32_t sm3_p1(uint32_t x)
{
    return x ^ rotl32(x, 15) ^ rotl32(x, 23);
}

// Each block starts from the chaining words the previous one left and XORs its result back into
// them, so block order matters. The work is done in 32 bits, where additions wrap modulo 2^32 as
// SM3 requires.
void sm3_blocks(uint64_t *state, const uint8_t *p, size_t count)
{
    uint32_t v[8];
    for (int i = 0; i < 8; i++)
        v[i] = (uint32_t)state[i];
    for (; count != 0; count--, p += 64) {
        // Round j reads w[j + 4], so round 63 needs w[67]: hence 68 words, not 64.
        uint32_t w[68];
        for (int j = 0; j < 16; j++)
            w[j] = load_be32(p + 4 * j);
        for (int j = 16; j < 68; j++)
            w[j] = sm3_p1(w[j - 16] ^ w[j - 9] ^ rotl32(w[j - 3], 15)) ^ rotl32(w[j - 13], 7) ^
                   w[j - 6];
        uint32_t a = v[0], b = v[1], c = v[2], d = v[3];
        uint32_t e = v[4], f = v[5], g = v[6], h = v[7];
        for (int j = 0; j < 64; j++) {
            uint32_t t = j < 16 ? 0x79cc4519u : 0x7a879d8au;
            uint32_t a12 = rotl32(a, 12);
            // j runs up to 63, and rotation counts from 32 up mean the count modulo 32: j = 33
            // turns t by 1 bit.
            uint32_t ss1 = rotl32(a12 + e + rotl32(t, (unsigned)j), 7);
            uint32_t ss2 = ss1 ^ a12;
            uint32_t ff = j < 16 ? a ^ b ^ c : (a & b) | (a & c) | (b & c);
            uint32_t gg = j < 16 ? e ^ f ^ g : (e & f) | (~e & g);
            uint32_t tt1 = ff + d + ss2 + (w[j] ^ w[j + 4]);
            uint32_t tt2 = gg + h + ss1 + w[j];
            // The shift runs from the old end: d must take c before c is replaced by the rotated
            // b, and h must take g before g changes.
            d = c;
            c = rotl32(b, 9);
            b = a;
            a = tt1;
            h = g;
            g = rotl32(f, 19);
            f = e;
            e = sm3_p0(tt2);
        }
        v[0] ^= a;
        v[1] ^= b;
        v[2] ^= c;
        v[3] ^= d;
        v[4] ^= e;
        v[5] ^= f;
        v[6] ^= g;
        v[7] ^= h;
    }
    for (int i = 0; i < 8; i++)
        state[i] = v[i];
}

uint32_t sm3_len_of(uint32_t hash_id)
{
    return hash_id == SM3_FOLD20_ID ? 20 : hash_id == SM3_FOLD24_ID ? 24 : 32;
}

// Adapter for the shared one-shot and HMAC templates. block is the input block size, max_out the
// longest of the three digest lengths.
struct sm3_family {
    using context = sm3_context;
    static const size_t block = 64, max_out = 32;
    static void init(context *ctx, int id) { sm3_init(ctx, (uint32_t)id); }
    static void update(context *ctx, const uint8_t *p, int n) { sm3_update(ctx, p, n); }
    static void final(context *ctx, uint8_t *out) { sm3_final(ctx, out); }
    static uint32_t out_len(int id) { return sm3_len_of((uint32_t)id); }
};

} // namespace

// Leaves buffer, ipad and opad untouched, so restarting the hash keeps HMAC pads held in the same
// context.
void sm3_init(sm3_context *ctx, uint32_t hash_id)
{
    ctx->total[0] = 0;
    ctx->total[1] = 0;
    for (int i = 0; i < 8; i++)
        ctx->state[i] = sm3_iv[i];
    // Keeps hash_id and digest_len in agreement: an id of 5 is stored as 66 with length 32, and
    // sm3_final then applies no fold.
    if (hash_id != SM3_FOLD20_ID && hash_id != SM3_FOLD24_ID)
        hash_id = SM3_PLAIN_ID;
    ctx->hash_id = hash_id;
    ctx->digest_len = sm3_len_of(hash_id);
}

void sm3_update(sm3_context *ctx, const uint8_t *data, int len)
{
    md_stream_update(ctx->total, ctx->state, ctx->buffer, data, len, sm3_blocks);
}

void sm3_final(sm3_context *ctx, uint8_t *out)
{
    md_stream_finish(ctx->total, ctx->state, ctx->buffer, sm3_blocks, 1);
    uint64_t *v = ctx->state;
    // The folds rewrite the words in this order, each step seeing the words
    // rewritten before it.
    if (ctx->hash_id == SM3_FOLD20_ID) {
        v[0] = v[0] ^ v[1] ^ v[4];
        v[1] = v[1] ^ v[5] ^ v[2];
        v[2] = v[2] ^ v[6];
        v[3] = v[3] ^ v[7];
        // v[3] already holds v3 ^ v7, so v7 cancels and v[4] becomes the old v3 ^ v6.
        v[4] = v[3] ^ v[7] ^ v[6];
    } else if (ctx->hash_id == SM3_FOLD24_ID) {
        v[0] = v[0] ^ v[1] ^ v[4];
        v[1] = v[1] ^ v[5];
        v[2] = v[2] ^ v[6];
        v[3] = v[3] ^ v[7];
        // v[2] and v[3] are already folded, so v6 and v7 cancel: v[4] becomes the old v2 ^ v5, and
        // v[5] the old v3 ^ v6.
        v[4] = v[2] ^ v[5] ^ v[6];
        v[5] = v[3] ^ v[7] ^ v[6];
    }
    for (uint32_t i = 0; i < ctx->digest_len / 4; i++)
        store_be32(out + 4 * i, (uint32_t)v[i]);
}

void sm3_ex(const uint8_t *data, int len, uint32_t hash_id, uint8_t *out, uint32_t *out_len)
{
    digest_oneshot<sm3_family>(data, len, out, (int)hash_id);
    if (out_len)
        *out_len = sm3_len_of(hash_id);
}

void sm3(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len)
{
    sm3_ex(data, len, SM3_PLAIN_ID, out, out_len);
}

void sm3_20(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len)
{
    sm3_ex(data, len, SM3_FOLD20_ID, out, out_len);
}

void sm3_24(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len)
{
    sm3_ex(data, len, SM3_FOLD24_ID, out, out_len);
}

void sm3_hmac_init(sm3_context *ctx, const uint8_t *key, int key_len, uint32_t hash_id)
{
    hmac_start<sm3_family>(ctx, key, key_len, (int)hash_id);
}

void sm3_hmac_update(sm3_context *ctx, const uint8_t *data, int len)
{
    sm3_update(ctx, data, len);
}

void sm3_hmac_final(sm3_context *ctx, uint8_t *out)
{
    // hash_id is read before the call starts, as hmac_finish wipes the context.
    hmac_finish<sm3_family>(ctx, out, (int)ctx->hash_id);
}

void sm3_hmac_ex(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
                 uint32_t *out_len, uint32_t hash_id)
{
    hmac_oneshot<sm3_family>(key, key_len, msg, msg_len, out, (int)hash_id);
    if (out_len)
        *out_len = sm3_len_of(hash_id);
}

void hmac_sm3(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
              uint32_t *out_len)
{
    sm3_hmac_ex(key, key_len, msg, msg_len, out, out_len, SM3_PLAIN_ID);
}
