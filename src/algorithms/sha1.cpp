/*
 * Computes SHA-1 digests and HMACs on top of one block compression, which runs on the SHA
 * extensions when they are active and in portable code otherwise. Streaming calls keep their state
 * in a sha1_context and leave buffering and padding to the md_stream helpers, while the HMAC forms
 * plug SHA-1 into the generic digest helpers through a traits type. For repeated MACs under one
 * key, the chaining states after the two pads are saved and each message resumes from them; short
 * messages bypass the streaming layer.
 */
#include "algorithms/sha1.h"

#include "algorithms/byte_order.h"
#include "algorithms/digest_family.h"
#include "algorithms/md_stream.h"
#include "algorithms/secure_memory.h"
#include "algorithms/sha_ext.h"

#include <cstring>

namespace {

const uint32_t sha1_iv[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};

// Word i of the message schedule, kept in a ring of 16.
inline uint32_t sha1_word(uint32_t w[16], int i)
{
    if (i < 16)
        return w[i];
    // Adding 13, 8 and 2 modulo 16 is the same as going back 3, 8 and 14 words, and slot i & 15
    // still holds the word from 16 back. Word 16 therefore comes from words 13, 8, 2 and 0. Each
    // new word overwrites the oldest, so the words must be asked for once each and in rising
    // order.
    uint32_t v = rotl32(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
    w[i & 15] = v;
    return v;
}

inline void sha1_round(uint32_t &a, uint32_t &b, uint32_t &c, uint32_t &d, uint32_t &e,
                       uint32_t f_plus_k, uint32_t w)
{
    // t needs the old values of a and e, so it is computed before the words shift along. f_plus_k
    // is passed by value and is thus worked out from b, c and d before this round changes them.
    uint32_t t = rotl32(a, 5) + f_plus_k + e + w;
    e = d;
    d = c;
    c = rotl32(b, 30);
    b = a;
    a = t;
}

void sha1_blocks_portable(uint32_t s[5], const uint8_t *p, size_t count)
{
    uint32_t a = s[0], b = s[1], c = s[2], d = s[3], e = s[4];
    for (; count != 0; count--, p += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; i++)
            w[i] = load_be32(p + 4 * i);
        // The state from before the block is added back after the 80 rounds, which is what chains
        // one block to the next.
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e;
        int i = 0;
        // Each group of 20 rounds has its own mixing function and constant; i runs on through all
        // four loops because the message schedule depends on it.
        for (; i < 20; i++)
            sha1_round(a, b, c, d, e, ((b & c) | (~b & d)) + 0x5a827999, sha1_word(w, i));
        for (; i < 40; i++)
            sha1_round(a, b, c, d, e, (b ^ c ^ d) + 0x6ed9eba1, sha1_word(w, i));
        for (; i < 60; i++)
            sha1_round(a, b, c, d, e, ((b & c) | (d & (b | c))) + 0x8f1bbcdc, sha1_word(w, i));
        for (; i < 80; i++)
            sha1_round(a, b, c, d, e, (b ^ c ^ d) + 0xca62c1d6, sha1_word(w, i));
        a += a0;
        b += b0;
        c += c0;
        d += d0;
        e += e0;
    }
    s[0] = a;
    s[1] = b;
    s[2] = c;
    s[3] = d;
    s[4] = e;
}

void sha1_blocks32(uint32_t s[5], const uint8_t *blocks, size_t count)
{
    if (sha_ext_active())
        sha1_blocks_shaext(s, blocks, count);
    else
        sha1_blocks_portable(s, blocks, count);
}

// Adapter for the md_stream helpers, which keep 64-bit state words. The words are narrowed for the
// compression and widened again, so their upper halves stay zero.
void sha1_blocks(uint64_t *state, const uint8_t *blocks, size_t count)
{
    uint32_t s[5];
    for (int i = 0; i < 5; i++)
        s[i] = (uint32_t)state[i];
    sha1_blocks32(s, blocks, count);
    for (int i = 0; i < 5; i++)
        state[i] = s[i];
}

// Compresses the last block of a message of total_len bytes whose final
// tail bytes (at most 55) are in block; the state continues from s.
void sha1_last_block(uint32_t s[5], uint8_t block[64], size_t tail, uint64_t total_len)
{
    // The marker byte, the zeros and the 8 length bytes must share this block, hence the limit of
    // 55: 55 + 1 + 8 = 64. At exactly 55 the memset clears nothing.
    block[tail] = 0x80;
    std::memset(block + tail + 1, 0, 55 - tail);
    // The length field counts bits, and it covers the blocks already absorbed into s as well as
    // the tail.
    store_be64(block + 56, total_len << 3);
    sha1_blocks32(s, block, 1);
}

// Continues from a saved chaining state as if one block had been absorbed.
void sha1_start_from(sha1_context *ctx, const uint32_t state[5])
{
    // The count of 64 stands for the pad block: it makes the final length right and marks the
    // buffer as empty. A 10-byte message then ends with a length of 74 bytes, or 592 bits.
    ctx->total[0] = 64;
    ctx->total[1] = 0;
    for (int i = 0; i < 5; i++)
        ctx->state[i] = state[i];
}

} // namespace

void sha1_init(sha1_context *ctx)
{
    ctx->total[0] = 0;
    ctx->total[1] = 0;
    for (int i = 0; i < 5; i++)
        ctx->state[i] = sha1_iv[i];
}

void sha1_update(sha1_context *ctx, const uint8_t *data, int len)
{
    md_stream_update(ctx->total, ctx->state, ctx->buffer, data, len, sha1_blocks);
}

void sha1_final(sha1_context *ctx, uint8_t out[20])
{
    md_stream_finish(ctx->total, ctx->state, ctx->buffer, sha1_blocks, 1);
    for (int i = 0; i < 5; i++)
        store_be32(out + 4 * i, (uint32_t)ctx->state[i]);
}

namespace {

// Tells the generic digest and HMAC templates how to drive SHA-1. The int parameters are ignored,
// since SHA-1 has a single output size.
struct sha1_family {
    using context = sha1_context;
    static const size_t block = 64, max_out = 20;
    static void init(context *ctx, int) { sha1_init(ctx); }
    static void update(context *ctx, const uint8_t *p, int n) { sha1_update(ctx, p, n); }
    static void final(context *ctx, uint8_t *out) { sha1_final(ctx, out); }
    static uint32_t out_len(int) { return 20; }
};

} // namespace

void sha1(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len)
{
    digest_oneshot<sha1_family>(data, len, out, 0);
    if (out_len)
        *out_len = 20;
}

void sha1_hmac_init(sha1_context *ctx, const uint8_t *key, int key_len)
{
    hmac_start<sha1_family>(ctx, key, key_len, 0);
}

void sha1_hmac_update(sha1_context *ctx, const uint8_t *data, int len)
{
    sha1_update(ctx, data, len);
}

void sha1_hmac_final(sha1_context *ctx, uint8_t out[20])
{
    hmac_finish<sha1_family>(ctx, out, 0);
}

void hmac_sha1(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
               uint32_t *out_len)
{
    hmac_oneshot<sha1_family>(key, key_len, msg, msg_len, out, 0);
    if (out_len)
        *out_len = 20;
}

void sha1_compress(uint32_t state[5], const uint8_t *blocks, size_t count)
{
    sha1_blocks32(state, blocks, count);
}

void sha1_compress_block(const uint8_t block[64], uint8_t out[20])
{
    uint64_t state[5];
    for (int i = 0; i < 5; i++)
        state[i] = sha1_iv[i];
    sha1_blocks(state, block, 1);
    for (int i = 0; i < 5; i++)
        store_be32(out + 4 * i, (uint32_t)state[i]);
}

void sha1_hmac_key_init(sha1_hmac_key *key, const uint8_t *secret, int secret_len)
{
    sha1_context ctx;
    // After this the inner pad, one full block, has been compressed, so the state alone describes
    // everything absorbed so far.
    sha1_hmac_init(&ctx, secret, secret_len);
    for (int i = 0; i < 5; i++)
        key->inner[i] = (uint32_t)ctx.state[i];
    // sha1_init resets only the counters and the state, so the outer pad left in ctx by
    // sha1_hmac_init is still there to be absorbed.
    sha1_init(&ctx);
    sha1_update(&ctx, ctx.opad, 64);
    for (int i = 0; i < 5; i++)
        key->outer[i] = (uint32_t)ctx.state[i];
    // The context still holds both pads, from which the key could be recovered.
    secure_wipe(&ctx, sizeof ctx);
}

void sha1_hmac_resume(sha1_context *ctx, const sha1_hmac_key *key)
{
    sha1_start_from(ctx, key->inner);
}

void sha1_hmac_key_final(sha1_context *ctx, const sha1_hmac_key *key, uint8_t out[20])
{
    uint8_t inner[20];
    // The inner digest is taken out first because the same context is then restarted from the
    // outer state. Wiping it at the end means a new message needs another sha1_hmac_resume.
    sha1_final(ctx, inner);
    sha1_start_from(ctx, key->outer);
    sha1_update(ctx, inner, 20);
    sha1_final(ctx, out);
    secure_wipe(inner, sizeof inner);
    secure_wipe(ctx, sizeof *ctx);
}

void hmac_sha1_keyed(const sha1_hmac_key *key, const uint8_t *msg, int msg_len, uint8_t out[20])
{
    // Above 55 bytes the message and its padding no longer fit one block, so the streaming path
    // takes over.
    if (msg_len > 55) {
        sha1_context ctx;
        sha1_hmac_resume(&ctx, key);
        sha1_update(&ctx, msg, msg_len);
        sha1_hmac_key_final(&ctx, key, out);
        return;
    }
    // A short message and the inner digest fit one block each: two
    // compressions and nothing else.
    const size_t n = msg_len > 0 ? (size_t)msg_len : 0;
    uint8_t block[64];
    uint32_t s[5];
    // A length of 0 or below counts as an empty message, and msg is then not read, so it may be
    // null.
    if (n != 0)
        std::memcpy(block, msg, n);
    std::memcpy(s, key->inner, sizeof s);
    // The extra 64 is the pad block already in the saved state.
    sha1_last_block(s, block, n, 64 + n);
    // The inner digest replaces the start of the block. Message bytes beyond the first 20 may
    // still be there, but sha1_last_block overwrites everything after the digest with fresh
    // padding.
    for (int i = 0; i < 5; i++)
        store_be32(block + 4 * i, s[i]);
    std::memcpy(s, key->outer, sizeof s);
    // The outer message is the pad block and the 20-byte digest, 84 bytes, so the length field
    // holds 672 bits.
    sha1_last_block(s, block, 20, 64 + 20);
    for (int i = 0; i < 5; i++)
        store_be32(out + 4 * i, s[i]);
    secure_wipe(block, sizeof block);
    secure_wipe(s, sizeof s);
}
