// The one-shot digest and HMAC (RFC 2104), written once for every digest
// family.
#ifndef VARNOK_ALGORITHMS_DIGEST_FAMILY_H
#define VARNOK_ALGORITHMS_DIGEST_FAMILY_H

#include "algorithms/secure_memory.h"

#include <cstddef>
#include <cstdint>

// Fills block bytes of ipad with 0x36 and of opad with 0x5c and XORs the
// key into their start. The caller has already replaced a key longer than
// the block by its digest; key_len <= 0 is the empty key.
void hmac_fill_pads(uint8_t *ipad, uint8_t *opad, size_t block, const uint8_t *key, int key_len);

// A family D describes its digest to the templates below:
//   context             its context type, with ipad and opad of block bytes
//   block, max_out      block size and the largest output, in bytes
//   init(ctx, variant)  start (variant: is224, is384 or hash_id; else unused)
//   update, final       the plain streaming functions
//   out_len(variant)    output length of that variant

// The digest of len bytes; the context on the stack is wiped.
template <class D>
void digest_oneshot(const uint8_t *data, int len, uint8_t *out, int variant)
{
    typename D::context ctx;
    D::init(&ctx, variant);
    D::update(&ctx, data, len);
    D::final(&ctx, out);
    secure_wipe(&ctx, sizeof ctx);
}

// Key set-up: an over-long key is replaced by its digest, the pads are
// filled and the inner pad absorbed.
template <class D>
void hmac_start(typename D::context *ctx, const uint8_t *key, int key_len, int variant)
{
    uint8_t key_sum[D::max_out];
    if (key_len > (int)D::block) {
        digest_oneshot<D>(key, key_len, key_sum, variant);
        key = key_sum;
        key_len = (int)D::out_len(variant);
    }
    hmac_fill_pads(ctx->ipad, ctx->opad, D::block, key, key_len);
    secure_wipe(key_sum, sizeof key_sum);
    D::init(ctx, variant);
    D::update(ctx, ctx->ipad, (int)D::block);
}

// Finishes the inner digest, runs the outer one into out and wipes the
// context, which then holds nothing of the key.
template <class D>
void hmac_finish(typename D::context *ctx, uint8_t *out, int variant)
{
    uint8_t inner[D::max_out];
    D::final(ctx, inner);
    D::init(ctx, variant);
    D::update(ctx, ctx->opad, (int)D::block);
    D::update(ctx, inner, (int)D::out_len(variant));
    D::final(ctx, out);
    secure_wipe(inner, sizeof inner);
    secure_wipe(ctx, sizeof *ctx);
}

template <class D>
void hmac_oneshot(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
                  int variant)
{
    typename D::context ctx;
    hmac_start<D>(&ctx, key, key_len, variant);
    D::update(&ctx, msg, msg_len);
    hmac_finish<D>(&ctx, out, variant);
}

#endif
