// SHA-224 and SHA-256 (FIPS 180-4) and their HMACs (RFC 2104, RFC 4231).
#ifndef VARNOK_ALGORITHMS_SHA256_H
#define VARNOK_ALGORITHMS_SHA256_H

#include <cstddef>
#include <cstdint>

struct sha256_context {
    uint64_t total[2];  // bytes absorbed: total[0] mod 2^32, carries in total[1]
    uint64_t state[8];  // chaining words, each below 2^32
    uint8_t buffer[64]; // unfinished block
    uint8_t ipad[64];   // HMAC key ^ 0x36
    uint8_t opad[64];   // HMAC key ^ 0x5c
    int32_t is224;      // non-zero: SHA-224
};

// is224 non-zero selects SHA-224 (its initial values, 28-byte output).
void sha256_init(sha256_context *ctx, int is224);
void sha256_update(sha256_context *ctx, const uint8_t *data, int len);
// Writes 32 bytes (28 for SHA-224); the context must be initialised again
// before reuse.
void sha256_final(sha256_context *ctx, uint8_t *out);

// A context that sha256_hmac_init has keyed may be copied by value; each copy
// then takes one message and its own final, so a key is set up once for
// many MACs.
void sha256_hmac_init(sha256_context *ctx, const uint8_t *key, int key_len, int is224);
void sha256_hmac_update(sha256_context *ctx, const uint8_t *data, int len);
// Writes the HMAC and wipes the context.
void sha256_hmac_final(sha256_context *ctx, uint8_t *out);

// One-shot forms; out_len may be NULL, else it receives the output length.
void sha256(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len);
void sha256_ex(const uint8_t *data, int len, uint8_t *out, int is224);
void hmac_sha256(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
                 uint32_t *out_len);
void sha256_hmac_ex(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
                    uint32_t *out_len, int is224);

// count consecutive raw 64-byte blocks into the eight chaining words, on
// the SHA extensions where they are in force: for callers that keep a
// state part-way through a message.
void sha256_compress(uint32_t state[8], const uint8_t *blocks, size_t count);

#endif
