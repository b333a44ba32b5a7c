// SM3 (GB/T 32905, GM/T 0004-2012), its outputs folded to 20 and 24 bytes,
// and HMAC (RFC 2104) over all three.
#ifndef VARNOK_ALGORITHMS_SM3_H
#define VARNOK_ALGORITHMS_SM3_H

#include <cstdint>

// hash_id values that select the output.
enum {
    SM3_FOLD20_ID = 64, // 20 bytes
    SM3_FOLD24_ID = 65, // 24 bytes
    SM3_PLAIN_ID = 66,  // the plain 32-byte digest; any other value means this too
};

struct sm3_context {
    uint64_t total[2];   // bytes absorbed: total[0] mod 2^32, carries in total[1]
    uint64_t state[8];   // chaining words, each below 2^32
    uint8_t buffer[64];  // unfinished block
    uint8_t ipad[64];    // HMAC key ^ 0x36
    uint8_t opad[64];    // HMAC key ^ 0x5c
    uint32_t hash_id;    // 64, 65 or 66
    uint32_t digest_len; // 20, 24 or 32
};

// Stores hash_id 64 with length 20, 65 with 24, anything else as 66 with 32.
void sm3_init(sm3_context *ctx, uint32_t hash_id);
void sm3_update(sm3_context *ctx, const uint8_t *data, int len);
// Folds the final state in place as hash_id says and writes digest_len
// bytes; the context must be initialised again before reuse.
void sm3_final(sm3_context *ctx, uint8_t *out);

// A context that sm3_hmac_init has keyed may be copied by value; each copy
// then takes one message and its own final, so a key is set up once for
// many MACs.
void sm3_hmac_init(sm3_context *ctx, const uint8_t *key, int key_len, uint32_t hash_id);
void sm3_hmac_update(sm3_context *ctx, const uint8_t *data, int len);
// Writes the HMAC (digest_len bytes) and wipes the context.
void sm3_hmac_final(sm3_context *ctx, uint8_t *out);

// One-shot forms; out_len may be NULL, else it receives the output length.
void sm3(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len);
void sm3_20(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len);
void sm3_24(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len);
void sm3_ex(const uint8_t *data, int len, uint32_t hash_id, uint8_t *out, uint32_t *out_len);
void hmac_sm3(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
              uint32_t *out_len);
void sm3_hmac_ex(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
                 uint32_t *out_len, uint32_t hash_id);

#endif
