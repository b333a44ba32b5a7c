// MS-CHAP v1 (RFC 2433): LAN Manager and NT password hashes, the 24-byte
// challenge response, and HashNtPasswordHash of RFC 2759.
#ifndef VARNOK_ALGORITHMS_MSCHAP_H
#define VARNOK_ALGORITHMS_MSCHAP_H

#include <cstdint>

// A password hash over len bytes of password (len >= 0, no terminator).
typedef void (*password_hash_fn)(const uint8_t *password, int len, uint8_t out[16]);

// LmPasswordHash: the first 14 bytes, ASCII letters upper-cased, as two DES
// keys over "KGS!@#$%".
void lm_password_hash(const uint8_t *password, int len, uint8_t out[16]);

// NtPasswordHash: MD4 of the first 256 bytes widened to 16-bit
// little-endian units (each byte read as Latin-1).
void nt_password_hash(const uint8_t *password, int len, uint8_t out[16]);

// ChallengeResponse: the hash and five zero bytes as three DES keys over
// the 8-byte challenge.
void mschap_challenge_response(const uint8_t challenge[8], const uint8_t hash[16], uint8_t out[24]);

void lm_challenge_response(const uint8_t challenge[8], const uint8_t *password, int len,
                           uint8_t out[24]);
void nt_challenge_response(const uint8_t challenge[8], const uint8_t *password, int len,
                           uint8_t out[24]);

// HashNtPasswordHash (RFC 2759): MD4 of the 16-byte NT hash.
void hash_nt_password_hash(const uint8_t hash[16], uint8_t out[16]);

#endif
