// PUK codes of the rv5 family (primitive 13): two unlock codes that the
// server computes as the token does. Each PUK word (puk_itv for which 0,
// puk2_itv for which 1; low 16 bits) holds the kind in bits 12-15 (1 time,
// 2 challenge), the digits in bits 8-11 and, for a time code, its interval
// in minutes in bits 0-7.
//
// No frame runs and nothing in the record changes: a PUK is a function of
// the record, the clock and the challenge. The key follows the key
// selection of the token's update method (a pending mutual-1 or token-1 key
// is used; a derived-key method needs its first update).
#ifndef VARNOK_ENGINE_PUK_CODES_H
#define VARNOK_ENGINE_PUK_CODES_H

#include "engine/primitives.h"

// Writes the response of digits to the challenge under key into out.
typedef int (*puk_suite_fn)(pdata *rec, const uint8_t *key, uint32_t key_len, uint32_t digits,
                            const char *challenge, char *out);

// The OCRA and SM3 suites of challenge PUKs: digits-long responses to
// questions of up to digits decimal digits. 0; 17 for digits outside 4..10;
// 18 for a question the suite refuses.
int puk_suite_response_ocra(pdata *rec, const uint8_t *key, uint32_t key_len, uint32_t digits,
                            const char *challenge, char *out);
int puk_suite_response_sm3(pdata *rec, const uint8_t *key, uint32_t key_len, uint32_t digits,
                           const char *challenge, char *out);

// The kind's OTP function over the interval count since t0, shifted by the
// token's drift, at the clock read here. 10 for interval or digits 0.
int puk_time_code(const pdata *rec, const uint8_t *key, uint32_t key_len, uint32_t digits,
                  uint32_t interval_seconds, otp_value_fn otp_value, char *out);

// 18 for a NULL challenge, 10 for digits 0, else the suite's result.
int puk_challenge_code(pdata *rec, const uint8_t *key, uint32_t key_len, uint32_t digits,
                       const char *challenge, puk_suite_fn suite, char *out);

// gen_puk (slot 13): the code of one PUK word under the key that the
// token's update method selects: the stored key, the pending key of
// mutual-1 and token-1, or the key derived from the pending update material
// of the other methods (23 before their first update). 0, 10, 14, 17, 18, 23.
int gen_puk_by_method_ocra(const token_primitives *p, pdata *rec, const char *challenge, char *out,
                           int which);
int gen_puk_by_method_sm3(const token_primitives *p, pdata *rec, const char *challenge, char *out,
                          int which);

#endif
