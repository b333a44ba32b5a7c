// MD5 (RFC 1321) and HMAC-MD5 (RFC 2104).
#ifndef VARNOK_ALGORITHMS_MD5_H
#define VARNOK_ALGORITHMS_MD5_H

#include <cstdint>

struct md5_context {
    uint64_t total[2];  // bytes absorbed: total[0] mod 2^32, carries in total[1]
    uint64_t state[4];  // chaining words, each below 2^32
    uint8_t buffer[64]; // unfinished block
    uint8_t ipad[64];   // HMAC key ^ 0x36
    uint8_t opad[64];   // HMAC key ^ 0x5c
};

void md5_init(md5_context *ctx);
void md5_update(md5_context *ctx, const uint8_t *data, int len);
// Writes the digest; the context must be initialised again before reuse.
void md5_final(md5_context *ctx, uint8_t out[16]);

// A context that md5_hmac_init has keyed may be copied by value; each copy
// then takes one message and its own final, so a key is set up once for
// many MACs.
void md5_hmac_init(md5_context *ctx, const uint8_t *key, int key_len);
void md5_hmac_update(md5_context *ctx, const uint8_t *data, int len);
// Writes the HMAC and wipes the context.
void md5_hmac_final(md5_context *ctx, uint8_t out[16]);

// One-shot forms; out_len may be NULL, else it receives 16.
void md5(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len);
void hmac_md5(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
              uint32_t *out_len);

#endif
