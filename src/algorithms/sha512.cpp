/*
 * Computes SHA-512 and SHA-384 over 128-byte blocks, with its own buffering and padding around one
 * portable compression loop. Init sets the starting words, update compresses full blocks at once
 * and keeps the remainder in the context, and final adds padding and length before writing the
 * digest. The byte count in total also tells how full the buffer is, so the two must stay in step.
 * HMAC and one-shot calls go through templates given sha512_family.
 */
#include "algorithms/sha512.h"

#include "algorithms/byte_order.h"
#include "algorithms/digest_family.h"
#include "algorithms/secure_memory.h"

#include <cstring>

namespace {

const uint64_t sha512_k[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

const uint64_t sha512_iv[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                               0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                               0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
const uint64_t sha384_iv[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                               0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                               0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};

void sha512_blocks(uint64_t s[8], const uint8_t *p, size_t count)
{
    for (; count != 0; count--, p += 128) {
        uint64_t w[80];
        for (int i = 0; i < 16; i++)
            w[i] = load_be64(p + 8 * i);
        // Each new word depends on earlier ones only, the last being w[79] from w[63], w[64],
        // w[72] and w[77]; the additions wrap modulo 2^64, as the algorithm needs.
        for (int i = 16; i < 80; i++) {
            uint64_t s0 = rotr64(w[i - 15], 1) ^ rotr64(w[i - 15], 8) ^ (w[i - 15] >> 7);
            uint64_t s1 = rotr64(w[i - 2], 19) ^ rotr64(w[i - 2], 61) ^ (w[i - 2] >> 6);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint64_t a = s[0], b = s[1], c = s[2], d = s[3];
        uint64_t e = s[4], f = s[5], g = s[6], h = s[7];
        for (int i = 0; i < 80; i++) {
            // The term with ~e takes each bit from f where e has a 1 and from g where it has a 0;
            // in t2 the three-way term gives the majority bit of a, b and c.
            uint64_t t1 = h + (rotr64(e, 14) ^ rotr64(e, 18) ^ rotr64(e, 41)) +
                          ((e & f) ^ (~e & g)) + sha512_k[i] + w[i];
            uint64_t t2 =
                (rotr64(a, 28) ^ rotr64(a, 34) ^ rotr64(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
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

struct sha512_family {
    using context = sha512_context;
    static const size_t block = 128, max_out = 64;
    static void init(context *ctx, int is384) { sha512_init(ctx, is384); }
    static void update(context *ctx, const uint8_t *p, int n) { sha512_update(ctx, p, n); }
    static void final(context *ctx, uint8_t *out) { sha512_final(ctx, out); }
    static uint32_t out_len(int is384) { return is384 ? 48 : 64; }
};

} // namespace

void sha512_compress(uint64_t state[8], const uint8_t *blocks, size_t count)
{
    sha512_blocks(state, blocks, count);
}

void sha512_init(sha512_context *ctx, int is384)
{
    const uint64_t *iv = is384 ? sha384_iv : sha512_iv;
    // A zero count also marks the buffer as empty, so its old bytes need no clearing.
    ctx->total[0] = 0;
    ctx->total[1] = 0;
    for (int i = 0; i < 8; i++)
        ctx->state[i] = iv[i];
    ctx->is384 = is384 != 0;
}

void sha512_update(sha512_context *ctx, const uint8_t *data, int len)
{
    if (len <= 0)
        return;
    size_t n = (size_t)len;
    // The fill level must be read before the count moves: after 300 bytes, 300 & 127 gives 44
    // bytes waiting.
    size_t used = (size_t)(ctx->total[0] & 127);
    ctx->total[0] += n;
    // An unsigned sum smaller than what was added has wrapped, so one is carried.
    if (ctx->total[0] < n)
        ctx->total[1]++;

    if (used != 0) {
        size_t fill = 128 - used;
        // The test is strict, so input that exactly fills the block is compressed now and the
        // buffer never stays full between calls. With 100 bytes waiting and 50 arriving, fill is
        // 28: those complete the block and 22 go on to the code below.
        if (n < fill) {
            std::memcpy(ctx->buffer + used, data, n);
            return;
        }
        std::memcpy(ctx->buffer + used, data, fill);
        sha512_blocks(ctx->state, ctx->buffer, 1);
        data += fill;
        n -= fill;
    }
    if (n >= 128) {
        // Full blocks are hashed straight from the caller's memory. For n = 400 that is 3 blocks,
        // data moves on by 384 and 16 bytes remain.
        sha512_blocks(ctx->state, data, n / 128);
        data += n & ~(size_t)127;
        n &= 127;
    }
    // The buffer is empty by now, either from the start or because its block was compressed above,
    // so the rest goes to offset 0.
    if (n != 0)
        std::memcpy(ctx->buffer, data, n);
}

void sha512_final(sha512_context *ctx, uint8_t *out)
{
    // The length field counts bits as a 128-bit number: the byte count times 8, with the top three
    // bits of the low word carried into the high one. 200 bytes give low = 1600 and high = 0.
    uint64_t high = (ctx->total[1] << 3) | (ctx->total[0] >> 61);
    uint64_t low = ctx->total[0] << 3;
    size_t used = (size_t)(ctx->total[0] & 127);

    // used is at most 127 here, so the marker byte fits.
    ctx->buffer[used++] = 0x80;
    // The length needs the last 16 bytes. With 111 message bytes used becomes 112 and one block is
    // enough; with 112 it becomes 113, so this block is zero-filled and compressed and the length
    // goes into a second one.
    if (used > 112) {
        std::memset(ctx->buffer + used, 0, 128 - used);
        sha512_blocks(ctx->state, ctx->buffer, 1);
        used = 0;
    }
    std::memset(ctx->buffer + used, 0, 112 - used);
    store_be64(ctx->buffer + 112, high);
    store_be64(ctx->buffer + 120, low);
    sha512_blocks(ctx->state, ctx->buffer, 1);

    int words = ctx->is384 ? 6 : 8;
    for (int i = 0; i < words; i++)
        store_be64(out + 8 * i, ctx->state[i]);
}

void sha512_ex(const uint8_t *data, int len, uint8_t *out, int is384)
{
    digest_oneshot<sha512_family>(data, len, out, is384);
}

void sha512(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len)
{
    sha512_ex(data, len, out, 0);
    if (out_len)
        *out_len = 64;
}

void sha512_hmac_init(sha512_context *ctx, const uint8_t *key, int key_len, int is384)
{
    hmac_start<sha512_family>(ctx, key, key_len, is384);
}

void sha512_hmac_update(sha512_context *ctx, const uint8_t *data, int len)
{
    sha512_update(ctx, data, len);
}

void sha512_hmac_final(sha512_context *ctx, uint8_t *out)
{
    hmac_finish<sha512_family>(ctx, out, ctx->is384);
}

void sha512_hmac_ex(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
                    uint32_t *out_len, int is384)
{
    hmac_oneshot<sha512_family>(key, key_len, msg, msg_len, out, is384);
    if (out_len)
        *out_len = sha512_family::out_len(is384);
}

void hmac_sha512(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
                 uint32_t *out_len)
{
    sha512_hmac_ex(key, key_len, msg, msg_len, out, out_len, 0);
}
