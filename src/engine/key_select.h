// Key selection of the rv5 family: which key each OTP and response
// primitive runs with while a key update is under way, and when the new key
// replaces the stored one.
//
// The _by_method forms are the ones bound to slots 1, 3, 5, 7, 10 and 12;
// they pick by the update method:
//   plain   (no method):           the stored key;
//   both    (mutual-1, token-1):   while pending, the stored key and k2 are
//                                  both tried: only k2 accepting commits it,
//                                  only the stored key cancels, both give 4;
//   derived (server-1, server-2,   while pending, the key derived from k2;
//            token-2):             acceptance commits it; 23 before the
//                                  first update.
// Generation never uses a pending key: 19 while one is pending, and 23 for
// the derived-key methods before their first update.
#ifndef VARNOK_ENGINE_KEY_SELECT_H
#define VARNOK_ENGINE_KEY_SELECT_H

#include "engine/primitives.h"

// Slot 1.
int gen_otp_keysel_time(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out);
int gen_otp_keysel_event(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out);

// Slot 3.
int verify_otp_keysel_both(varnok_time_t now, pdata *rec, const char *input, uint32_t input_len,
                           const token_primitives *p, int method, void *method_args);
int verify_otp_keysel_derived(varnok_time_t now, pdata *rec, const char *input, uint32_t input_len,
                              const token_primitives *p, int method, void *method_args);
int verify_otp_keysel_by_method(varnok_time_t now, pdata *rec, const char *input,
                                uint32_t input_len, const token_primitives *p, int method,
                                void *method_args);

// Slot 5.
int resync_otp_keysel_both(varnok_time_t now, pdata *rec, const char *otp,
                           const token_primitives *p);
int resync_otp_keysel_derived(varnok_time_t now, pdata *rec, const char *otp,
                              const token_primitives *p);
int resync_otp_keysel_by_method(varnok_time_t now, pdata *rec, const char *otp,
                                const token_primitives *p);

// Slot 7.
int resync2_otp_keysel_both(varnok_time_t now, pdata *rec, const char *otp1, const char *otp2,
                            const token_primitives *p);
int resync2_otp_keysel_derived(varnok_time_t now, pdata *rec, const char *otp1, const char *otp2,
                               const token_primitives *p);
int resync2_otp_keysel_by_method(varnok_time_t now, pdata *rec, const char *otp1, const char *otp2,
                                 const token_primitives *p);

// Slot 10.
int verify_response_keysel_both(varnok_time_t now, pdata *rec, const char *response,
                                const char *challenge, int purpose, const token_primitives *p);
int verify_response_keysel_derived(varnok_time_t now, pdata *rec, const char *response,
                                   const char *challenge, int purpose, const token_primitives *p);
int verify_response_keysel_by_method(varnok_time_t now, pdata *rec, const char *response,
                                     const char *challenge, int purpose, const token_primitives *p);

// Slot 12.
int gen_response_keysel_both(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                             int *digits_out, const char *challenge, int purpose);
int gen_response_keysel_derived(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                                int *digits_out, const char *challenge, int purpose);
int gen_response_keysel_by_method(const token_primitives *p, varnok_time_t now, pdata *rec,
                                  char *out, int *digits_out, const char *challenge, int purpose);

#endif
