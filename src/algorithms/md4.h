// MD4 (RFC 1320) and HMAC-MD4 (RFC 2104).
#ifndef VARNOK_ALGORITHMS_MD4_H
#define VARNOK_ALGORITHMS_MD4_H

#include <cstdint>

struct md4_context {
    uint64_t total[2];  // bytes absorbed: total[0] mod 2^32, carries in total[1]
    uint64_t state[4];  // chaining words, each below 2^32
    uint8_t buffer[64]; // unfinished block
    uint8_t ipad[64];   // HMAC key ^ 0x36
    uint8_t opad[64];   // HMAC key ^ 0x5c
};

void md4_init(md4_context *ctx);
void md4_update(md4_context *ctx, const uint8_t *data, int len);
// Writes the digest; the context must be initialised again before reuse.
void md4_final(md4_context *ctx, uint8_t out[16]);

// A context that md4_hmac_init has keyed may be copied by value; each copy
// then takes one message and its own final, so a key is set up once for
// many MACs.
void md4_hmac_init(md4_context *ctx, const uint8_t *key, int key_len);
void md4_hmac_update(md4_context *ctx, const uint8_t *data, int len);
// Writes the HMAC and wipes the context.
void md4_hmac_final(md4_context *ctx, uint8_t out[16]);

// One-shot forms; out_len may be NULL, else it receives 16.
void md4(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len);
void hmac_md4(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
              uint32_t *out_len);

#endif
