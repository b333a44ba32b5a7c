// The SM3 one-time password: SM3 of the key followed by the fields given
// (time value T as 8 bytes, counter C as 4 bytes, both big-endian, then the
// question), zero-padded so that the fields take at least 16 bytes; the
// code is the sum of the eight digest words modulo 2^32, reduced by the
// digits rule of otp_digits.h (the top bit is kept).
//
// out takes digits + 1 bytes or is NULL. The *_at forms compute T as
// (now - t0) / step, unsigned, with a step of 0 meaning 60.
#ifndef VARNOK_ALGORITHMS_SM3_OTP_H
#define VARNOK_ALGORITHMS_SM3_OTP_H

#include "algorithms/sm3.h"

#include <cstdint>

// t and c may be NULL (field absent); the question counts only when it is
// not NULL and q_len is not 0. The key is taken whole, at any length.
uint32_t sm3_otp(const uint8_t *key, uint32_t key_len, const uint64_t *t, const uint32_t *c,
                 const uint8_t *question, uint32_t q_len, uint32_t digits, char *out);

// sm3_otp in two steps, for codes that share the key: keyed absorbs the
// key (holding its whole blocks compressed; wipe it after use), then each
// code hashes only its fields on a copy of it.
void sm3_otp_key(sm3_context *keyed, const uint8_t *key, uint32_t key_len);
uint32_t sm3_otp_fields(const sm3_context *keyed, const uint64_t *t, const uint32_t *c,
                        const uint8_t *question, uint32_t q_len, uint32_t digits, char *out);

// otp_value_fn forms; hash_id is not used. sm3_otp_c takes the low 32 bits
// of the counter as C.
uint32_t sm3_otp_t(const uint8_t *key, uint32_t key_len, uint64_t t, uint32_t hash_id,
                   uint32_t digits, char *out);
uint32_t sm3_otp_c(const uint8_t *key, uint32_t key_len, uint64_t counter, uint32_t hash_id,
                   uint32_t digits, char *out);

uint32_t sm3_otp_at(const uint8_t *key, uint32_t key_len, uint64_t now, uint64_t t0, uint32_t step,
                    uint32_t digits, char *out);
uint32_t sm3_otp_counter(const uint8_t *key, uint32_t key_len, uint32_t c, uint32_t digits,
                         char *out);

// RFC 4226 dynamic truncation on the plain SM3 of the key (cut to 128
// bytes) followed by T as 8 bytes big-endian.
uint32_t sm3_totp(const uint8_t *key, uint32_t key_len, uint64_t now, uint64_t t0, uint32_t step,
                  uint32_t digits, char *out);

#endif
