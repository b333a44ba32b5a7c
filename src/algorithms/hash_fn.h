// The shape of the one-shot digests that callers hold by pointer.
#ifndef VARNOK_ALGORITHMS_HASH_FN_H
#define VARNOK_ALGORITHMS_HASH_FN_H

#include <cstdint>

// Digest of len bytes (the empty message when len <= 0) into out, which
// must hold the full digest; *out_len, when out_len is not NULL, receives
// the digest length.
typedef void (*hash_fn)(const uint8_t *data, int len, uint8_t *out, uint32_t *out_len);

#endif
