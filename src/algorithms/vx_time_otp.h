// The vendor time OTP: one plain hash of the key (at most its first 128
// bytes) and the time-step count rounded down to a block serves the whole
// block of steps; step i of a block reads digest word i (big-endian, top bit
// cleared). Blocks are 8 steps under SM3 and 4 under SHA-1.
//
// T is a time-step count; the *_at forms compute it as (now - t0) / step,
// unsigned, with a step of 0 meaning 60. Codes follow otp_digits.h; out
// takes digits + 1 bytes or is NULL.
#ifndef VARNOK_ALGORITHMS_VX_TIME_OTP_H
#define VARNOK_ALGORITHMS_VX_TIME_OTP_H

#include <cstdint>

// Stride of the texts written by the block forms.
constexpr uint32_t VX_BLOCK_STRIDE = 11;

// Longest key part of the message; the rest of a key is ignored.
constexpr uint32_t VX_MAX_KEY = 128;

// Writes the key (cut to 128 bytes; NULL is the empty key) and t as 8 bytes
// big-endian into msg; returns the message length. Also the message of
// sm3_totp.
uint32_t vx_message(const uint8_t *key, uint32_t key_len, uint64_t t, uint8_t msg[VX_MAX_KEY + 8]);

// An otp_value_fn: hash_id 66 selects the SM3 form, every other the SHA-1 form.
uint32_t vx_time_otp(const uint8_t *key, uint32_t key_len, uint64_t t, uint32_t hash_id,
                     uint32_t digits, char *out);
uint32_t vx_time_otp_sm3(const uint8_t *key, uint32_t key_len, uint64_t t, uint32_t digits,
                         char *out);
uint32_t vx_time_otp_sha1(const uint8_t *key, uint32_t key_len, uint64_t t, uint32_t digits,
                          char *out);

uint32_t vx_time_otp_sm3_at(const uint8_t *key, uint32_t key_len, uint64_t now, uint64_t t0,
                            uint32_t step, uint32_t digits, char *out);
uint32_t vx_time_otp_sha1_at(const uint8_t *key, uint32_t key_len, uint64_t now, uint64_t t0,
                             uint32_t step, uint32_t digits, char *out);

// The texts of every code of the block that holds T, code i at out + 11 * i
// (8 codes for SM3, 4 for SHA-1); nothing when out is NULL.
void vx_time_otp_sm3_block(const uint8_t *key, uint32_t key_len, uint64_t t, uint32_t digits,
                           char *out);
void vx_time_otp_sha1_block(const uint8_t *key, uint32_t key_len, uint64_t t, uint32_t digits,
                            char *out);
void vx_time_otp_sm3_block_at(const uint8_t *key, uint32_t key_len, uint64_t now, uint64_t t0,
                              uint32_t step, uint32_t digits, char *out);
void vx_time_otp_sha1_block_at(const uint8_t *key, uint32_t key_len, uint64_t now, uint64_t t0,
                               uint32_t step, uint32_t digits, char *out);

#endif
