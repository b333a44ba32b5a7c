// SHA-1 (FIPS 180-4) and HMAC-SHA1 (RFC 2104).
#ifndef VARNOK_ALGORITHMS_SHA1_H
#define VARNOK_ALGORITHMS_SHA1_H

#include <cstddef>
#include <cstdint>

struct sha1_context {
    uint64_t total[2];  // bytes absorbed: total[0] mod 2^32, carries in total[1]
    uint64_t state[5];  // chaining words, each below 2^32
    uint8_t buffer[64]; // unfinished block
    uint8_t ipad[64];   // HMAC key ^ 0x36
    uint8_t opad[64];   // HMAC key ^ 0x5c
};

void sha1_init(sha1_context *ctx);
void sha1_update(sha1_context *ctx, const uint8_t *data, int len);
// Writes the digest; the context must be initialised again before reuse.
void sha1_final(sha1_context *ctx, uint8_t out[20]);

// A context that sha1_hmac_init has keyed may be copied by value; each copy
// then takes one message and its own final, so a key is set up once for
// many MACs.
void sha1_hmac_init(sha1_context *ctx, const uint8_t *key, int key_len);
void sha1_hmac_update(sha1_context *ctx, const uint8_t *data, int len);
// Writes the HMAC and wipes the context.
void sha1_hmac_final(sha1_context *ctx, uint8_t out[20]);

// One-shot forms; out_len may be NULL, else it receives 20.
void sha1(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len);
void hmac_sha1(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
               uint32_t *out_len);

// One SHA-1 compression of a raw 64-byte block from the initial values, no
// padding and no length; out gets the five state words big-endian.
void sha1_compress_block(const uint8_t block[64], uint8_t out[20]);

// count consecutive raw 64-byte blocks into the five chaining words, on the
// SHA extensions where they are in force: for callers that keep a state
// part-way through a message.
void sha1_compress(uint32_t state[5], const uint8_t *blocks, size_t count);

// HMAC-SHA1 under a key prepared once: the chaining states after the inner
// and the outer pad are absorbed. Each MAC then starts from them, which
// saves the two pad compressions per message (a short message costs two
// compressions in all). It holds key material: wipe it after use.
struct sha1_hmac_key {
    uint32_t inner[5];
    uint32_t outer[5];
};

void sha1_hmac_key_init(sha1_hmac_key *key, const uint8_t *secret, int secret_len);
// Sets ctx up as sha1_hmac_init would leave it (without the pads); feed the
// message with sha1_hmac_update and finish with sha1_hmac_key_final.
void sha1_hmac_resume(sha1_context *ctx, const sha1_hmac_key *key);
void sha1_hmac_key_final(sha1_context *ctx, const sha1_hmac_key *key, uint8_t out[20]);
void hmac_sha1_keyed(const sha1_hmac_key *key, const uint8_t *msg, int msg_len, uint8_t out[20]);

#endif
