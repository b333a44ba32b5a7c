/*
 * Encrypts or decrypts in place by XOR with a key stream drawn from a 256-byte permutation. The
 * key schedule shuffles the permutation once, and each later byte swaps two more entries, so the
 * context has to be carried from call to call and applying the same stream twice restores the
 * data.
 */
#include "algorithms/rc4.h"

#include "algorithms/secure_memory.h"

#include <cstring>

void rc4_init(rc4_context *ctx, const uint8_t *key, int key_len)
{
    if (ctx == nullptr)
        return;
    ctx->x = 0;
    ctx->y = 0;
    if (key == nullptr || key_len <= 0) {
        std::memset(ctx->m, 0, sizeof ctx->m);
        return;
    }
    uint8_t *m = ctx->m;
    for (int i = 0; i < 256; i++)
        m[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    int k = 0;
    for (int i = 0; i < 256; i++) {
        uint8_t a = m[i];
        j = static_cast<uint8_t>(j + a + key[k]);
        m[i] = m[j];
        m[j] = a;
        // The key index wraps without a division. Key bytes past the first 256 are never reached.
        if (++k == key_len)
            k = 0;
    }
}

void rc4_crypt(rc4_context *ctx, uint8_t *buf, int len)
{
    if (ctx == nullptr || buf == nullptr || len <= 0)
        return;
    // Kept to 8 bits so that a context the caller damaged cannot index
    // outside the permutation.
    uint8_t x = static_cast<uint8_t>(ctx->x);
    uint8_t y = static_cast<uint8_t>(ctx->y);
    uint8_t *m = ctx->m;
    for (int i = 0; i < len; i++) {
        x = static_cast<uint8_t>(x + 1);
        uint8_t a = m[x];
        y = static_cast<uint8_t>(y + a);
        uint8_t b = m[y];
        m[x] = b;
        m[y] = a;
        // The sum is cut to 8 bits to stay inside the table; a = 200 and b = 100 select entry 44.
        // The swap comes first, since it can change the entry being read.
        buf[i] ^= m[static_cast<uint8_t>(a + b)];
    }
    ctx->x = x;
    ctx->y = y;
}

void rc4(const uint8_t *key, int key_len, uint8_t *buf, int len)
{
    rc4_context ctx;
    rc4_init(&ctx, key, key_len);
    rc4_crypt(&ctx, buf, len);
    secure_wipe(&ctx, sizeof ctx);
}
