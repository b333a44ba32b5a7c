// The OTP key of the mobile types and their primitives. The record's key is
// the seed that the activation code carries to the phone; both sides derive
// the OTP key from it under the deployment's mobile password, and the
// common primitives then run with that key.
#ifndef VARNOK_ENGINE_MOBILE_TOKEN_H
#define VARNOK_ENGINE_MOBILE_TOKEN_H

#include "engine/primitives.h"

#include <cstdint>

enum { MOBILE_KEY_LEN = 20 };

// PBKDF2-HMAC-SHA1 (mobile password, seed, 10 iterations, 20 bytes). 0, or
// 14 for a seed length outside 1..64 (nothing written). Wipe the key after
// use.
int mobile_otp_key(const uint8_t *seed, uint32_t seed_len, uint8_t out[MOBILE_KEY_LEN]);

// Slot 1: the OTP of the counter (mbhotp) or of the time step (mbtotp,
// mbrv5; writes the x default back) under the derived key. 14 for a key
// length outside 1..64.
int mobile_event_gen_otp(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out);
int mobile_time_gen_otp(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out);

// Slots 2, 4 and 6: the event and time primitives with the key derived from
// the seed they are handed (the key selection has checked its length).
int mobile_event_verify_otp(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                            const char *input, uint32_t input_len, const token_primitives *p,
                            int method, void *method_args);
int mobile_event_resync_otp(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                            const char *input, uint32_t input_len, const token_primitives *p,
                            int method, void *method_args);
int mobile_event_resync2_otp(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                             const char *otp1, const char *otp2, const token_primitives *p);
int mobile_time_verify_otp(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                           const char *input, uint32_t input_len, const token_primitives *p,
                           int method, void *method_args);
int mobile_time_resync_otp(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                           const char *input, uint32_t input_len, const token_primitives *p,
                           int method, void *method_args);
int mobile_time_resync2_otp(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                            const char *otp1, const char *otp2, const token_primitives *p);

// Slot 9 of mbrv5: the draft OCRA verification under the derived key.
int mobile_verify_response(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                           const char *response, const char *challenge, int purpose);

// Slot 12 of mbrv5: 14 for a key length outside 1..64, 10 for an empty
// suite of purpose, else the kind's gen_response under the derived key.
int mobile_gen_response_keysel(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                               int *digits_out, const char *challenge, int purpose);

#endif
