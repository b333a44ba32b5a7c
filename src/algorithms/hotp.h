// HOTP (RFC 4226) and TOTP (RFC 6238) over the hashes selected by hash id.
//
// Codes follow the digits rule of otp_digits.h. An input that hmac_by_id
// refuses (NULL key, key or message length 0 or above 4096) gives
// OTP_REFUSED and the empty text, never a code.
#ifndef VARNOK_ALGORITHMS_HOTP_H
#define VARNOK_ALGORITHMS_HOTP_H

#include "algorithms/byte_order.h"

#include <cstdint>

// The per-type OTP value function of the token engine: the numeric code of
// key at the moving factor (counter or time step); its text goes to out
// (digits + 1 bytes, 7 for the six-digit default) unless out is NULL.
typedef uint32_t (*otp_value_fn)(const uint8_t *key, uint32_t key_len, uint64_t moving_factor,
                                 uint32_t hash_id, uint32_t digits, char *out);

struct hotp_params {
    uint64_t counter;
    uint32_t hash_id;
    uint32_t digits;
};

struct totp_params {
    uint64_t t0;
    uint32_t step;
    uint32_t hash_id;
    uint32_t digits;
};

// "1.0.4-alpha(Oct 24 2013)"
const char *otp_library_version();

// RFC 4226 dynamic truncation of a digest of len >= 4 bytes: the offset
// from the low nibble of the last byte (clamped to len - 4), and the 31-bit
// big-endian value there. Inline: every candidate of a window runs them.
inline uint32_t hotp_truncation_offset(const uint8_t *digest, uint32_t len)
{
    uint32_t offset = digest[len - 1] & 0x0F;
    return offset + 3 >= len ? len - 4 : offset;
}

inline uint32_t hotp_truncate(const uint8_t *digest, uint32_t len)
{
    return load_be32(digest + hotp_truncation_offset(digest, len)) & 0x7FFFFFFFu;
}

// Truncated HMAC of an arbitrary message (the OCRA DataInput).
uint32_t hotp_value(const uint8_t *key, uint32_t key_len, const uint8_t *msg, uint32_t msg_len,
                    uint32_t hash_id, uint32_t digits, char *out);

// HOTP of the counter as 8 bytes big-endian; an otp_value_fn.
uint32_t hotp_generate(const uint8_t *key, uint32_t key_len, uint64_t counter, uint32_t hash_id,
                       uint32_t digits, char *out);

// HOTP of the step count (now - t0) / step, unsigned; a step of 0 means 60.
uint32_t totp_generate(const uint8_t *key, uint32_t key_len, uint64_t now, uint64_t t0,
                       uint32_t step, uint32_t hash_id, uint32_t digits, char *out);

uint32_t hotp_generate_with_params(const uint8_t *key, uint32_t key_len, const hotp_params *p,
                                   char *out);
uint32_t totp_generate_with_params(const uint8_t *key, uint32_t key_len, uint64_t now,
                                   const totp_params *p, char *out);

// The time-step count of a TOTP-like routine: step 0 means 60.
uint64_t otp_time_steps(uint64_t now, uint64_t t0, uint32_t step);

#endif
