// Hash selection by the library's hash id, and HMAC (RFC 2104) over the
// selected hash.
//
// hash_id: 0 SHA-1, 1 SHA-256, 2 SHA-512, 64 SM3 folded to 20 bytes, 65 SM3
// folded to 24 bytes, 66 SM3; every other value selects SHA-1.
#ifndef VARNOK_ALGORITHMS_HMAC_BY_ID_H
#define VARNOK_ALGORITHMS_HMAC_BY_ID_H

#include "algorithms/hash_fn.h"

#include <cstdint>

enum : uint32_t {
    HASH_ID_SHA1 = 0,
    HASH_ID_SHA256 = 1,
    HASH_ID_SHA512 = 2,
    HASH_ID_SM3_20 = 64,
    HASH_ID_SM3_24 = 65,
    HASH_ID_SM3 = 66,
};

// Longest key and message hmac_by_id accepts.
constexpr uint32_t HMAC_BY_ID_MAX_INPUT = 4096;
// Largest digest of the selectable hashes.
constexpr uint32_t HASH_MAX_DIGEST = 64;

struct hash_selection {
    uint32_t digest_len;
    uint32_t block_len;
    hash_fn hash;
};

void hash_select(uint32_t hash_id, hash_selection *sel);

// Digest length of a listed hash id; 0 for any other value (no fallback).
uint32_t digest_length(uint32_t hash_id);

// HMAC (RFC 2104) of msg under key with the hash of hash_id into out (64
// bytes suffice); *out_len, when given, receives the digest length. Refuses,
// writing neither out nor *out_len, a NULL key, msg or out and a key or
// message length of 0 or above 4096.
void hmac_by_id(const uint8_t *key, uint32_t key_len, const uint8_t *msg, uint32_t msg_len,
                uint32_t hash_id, uint8_t *out, uint32_t *out_len);

#endif
