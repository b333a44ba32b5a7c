// RC4 stream cipher.
#ifndef VARNOK_ALGORITHMS_RC4_H
#define VARNOK_ALGORITHMS_RC4_H

#include <cstdint>

struct rc4_context {
    int32_t x; // key stream position, carried across rc4_crypt calls
    int32_t y;
    uint8_t m[256]; // the permutation
};

// Key schedule; the key bytes are used cyclically over the 256 steps.  A
// NULL key or a key_len of 0 or below gives a context whose key stream is
// all zeros, so rc4_crypt then leaves the data as it is.
void rc4_init(rc4_context *ctx, const uint8_t *key, int key_len);

// XORs the next len key stream bytes into buf in place; two calls of 13 and
// 27 bytes equal one of 40.  len of 0 or below does nothing.
void rc4_crypt(rc4_context *ctx, uint8_t *buf, int len);

// rc4_init on a local context (wiped afterwards), then rc4_crypt over buf.
void rc4(const uint8_t *key, int key_len, uint8_t *buf, int len);

#endif
