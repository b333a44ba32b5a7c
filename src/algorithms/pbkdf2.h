// PBKDF2 (RFC 2898) over any pseudo-random function, and with HMAC-SHA1.
#ifndef VARNOK_ALGORITHMS_PBKDF2_H
#define VARNOK_ALGORITHMS_PBKDF2_H

#include <cstdint>

// A pseudo-random function keyed by the password: writes its fixed-size
// output for the message.
typedef void (*prf_fn)(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len,
                       uint8_t *out);

enum { PBKDF2_SALT_MAX = 128, PBKDF2_SHA1_LEN = 20 };

// hmac_sha1 in the prf_fn shape (20 bytes out).
void hmac_sha1_prf(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out);

// The scratch bytes pbkdf2_block and pbkdf2_derive need for a PRF output of
// prf_len bytes and a salt of salt_len bytes.
inline uint32_t pbkdf2_scratch_len(uint32_t prf_len, int salt_len)
{
    uint32_t msg = static_cast<uint32_t>(salt_len) + 4;
    return 2 * prf_len + (prf_len > msg ? prf_len : msg);
}

// Block `index` (from 1) of the derived key, prf_len bytes into t, which may
// be the last max(prf_len, salt_len + 4) bytes of scratch.  No checks: the
// arguments are those pbkdf2_derive has accepted.
void pbkdf2_block(prf_fn prf, uint32_t prf_len, const uint8_t *password, int pw_len,
                  const uint8_t *salt, int salt_len, int iterations, uint32_t index, uint8_t *t,
                  uint8_t *scratch);

// out_len bytes of derived key into out, using scratch of
// pbkdf2_scratch_len(prf_len, salt_len) bytes, which is wiped afterwards.
// Answers 0, or -1 without writing anything when a pointer is NULL or a
// length or the iteration count is 0 or below.
int pbkdf2_derive(prf_fn prf, uint32_t prf_len, const uint8_t *password, int pw_len,
                  const uint8_t *salt, int salt_len, int iterations, uint8_t *out, uint32_t out_len,
                  uint8_t *scratch);

// PBKDF2-HMAC-SHA1.  Only the first 128 salt bytes count.  Answers 0, or -1
// without writing anything when a pointer is NULL or a length or the
// iteration count is 0 or below: the caller must then not use out.
int pbkdf2_hmac_sha1(const uint8_t *password, int pw_len, const uint8_t *salt, int salt_len,
                     int iterations, uint8_t *out, int out_len);

#endif
