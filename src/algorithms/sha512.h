// SHA-384 and SHA-512 (FIPS 180-4) and their HMACs (RFC 2104, RFC 4231).
#ifndef VARNOK_ALGORITHMS_SHA512_H
#define VARNOK_ALGORITHMS_SHA512_H

#include <cstddef>
#include <cstdint>

struct sha512_context {
    uint64_t total[2];   // bytes absorbed: total[0] full count, carries in total[1]
    uint64_t state[8];   // chaining words
    uint8_t buffer[128]; // unfinished block
    uint8_t ipad[128];   // HMAC key ^ 0x36
    uint8_t opad[128];   // HMAC key ^ 0x5c
    int32_t is384;       // non-zero: SHA-384
};

// is384 non-zero selects SHA-384 (its initial values, 48-byte output).
void sha512_init(sha512_context *ctx, int is384);
void sha512_update(sha512_context *ctx, const uint8_t *data, int len);
// Writes 64 bytes (48 for SHA-384); the context must be initialised again
// before reuse.
void sha512_final(sha512_context *ctx, uint8_t *out);

// A context that sha512_hmac_init has keyed may be copied by value; each copy
// then takes one message and its own final, so a key is set up once for
// many MACs.
void sha512_hmac_init(sha512_context *ctx, const uint8_t *key, int key_len, int is384);
void sha512_hmac_update(sha512_context *ctx, const uint8_t *data, int len);
// Writes the HMAC and wipes the context.
void sha512_hmac_final(sha512_context *ctx, uint8_t *out);

// One-shot forms; out_len may be NULL, else it receives the output length.
void sha512(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len);
void sha512_ex(const uint8_t *data, int len, uint8_t *out, int is384);
void hmac_sha512(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
                 uint32_t *out_len);
// count consecutive raw 128-byte blocks into the eight chaining words: for
// callers that keep a state part-way through a message.
void sha512_compress(uint64_t state[8], const uint8_t *blocks, size_t count);

void sha512_hmac_ex(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
                    uint32_t *out_len, int is384);

#endif
