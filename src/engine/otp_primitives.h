// The OTP primitives of the event kinds (a counter), the time kinds (a time
// step with drift) and SMS codes, and the plain key selection that hands
// them the token key. Shapes and slots as in engine/primitives.h.
//
// Results: 0 accepted; 12 accepted, the next OTP must confirm; 4 not found
// and 13 replayed (both counted by verifications, 9 when the count locks;
// never counted by resynchronisations); 400 resynchronised, the next OTP
// completes; 14 a key length outside 1..64.
#ifndef VARNOK_ENGINE_OTP_PRIMITIVES_H
#define VARNOK_ENGINE_OTP_PRIMITIVES_H

#include "engine/key_state.h"
#include "engine/primitives.h"

// A gen_otp that first applies the generation refusal of its key selection
// (engine/key_state.h): the _a forms serve the methods with both keys, the
// _b forms those with a derived key.
template <gen_otp_fn generate, key_selection form>
int gen_otp_under_update(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out)
{
    int r = generation_refusal(rec, form);
    return r != VARNOK_OK ? r : generate(now, rec, otp_value, out);
}

// Event kinds: auth_base is the next counter to try.
int event_gen_otp(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out);
int event_verify_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                     const char *input, uint32_t input_len, const token_primitives *p, int method,
                     void *method_args);
int event_resync_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                     const char *input, uint32_t input_len, const token_primitives *p, int method,
                     void *method_args);
int event_resync2_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                      const char *otp1, const char *otp2, const token_primitives *p);

// Time kinds: auth_base is the last accepted step. The _cr forms also keep
// clear of cr_tmbase, the step of the last challenge-response.
int time_gen_otp(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out);
int time_verify_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                    const char *input, uint32_t input_len, const token_primitives *p, int method,
                    void *method_args);
int time_verify_otp_cr(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                       const char *input, uint32_t input_len, const token_primitives *p, int method,
                       void *method_args);
int time_resync_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                    const char *input, uint32_t input_len, const token_primitives *p, int method,
                    void *method_args);
int time_resync_otp_cr(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                       const char *input, uint32_t input_len, const token_primitives *p, int method,
                       void *method_args);
int time_resync2_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                     const char *otp1, const char *otp2, const token_primitives *p);

// SMS codes: the HOTP at auth_base, issued at t0 and valid for x seconds.
int smsotp_gen_otp(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out);
int smsotp_verify_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                      const char *input, uint32_t input_len, const token_primitives *p, int method,
                      void *method_args);

constexpr gen_otp_fn event_gen_otp_a = gen_otp_under_update<event_gen_otp, KEYSEL_BOTH>;
constexpr gen_otp_fn event_gen_otp_b = gen_otp_under_update<event_gen_otp, KEYSEL_DERIVED>;
constexpr gen_otp_fn time_gen_otp_a = gen_otp_under_update<time_gen_otp, KEYSEL_BOTH>;
constexpr gen_otp_fn time_gen_otp_b = gen_otp_under_update<time_gen_otp, KEYSEL_DERIVED>;

// Key selection of the kinds without key update: 14 for a key_len outside
// 1..64, else the inner primitive with the token key.
int verify_otp_keysel_plain(varnok_time_t now, pdata *rec, const char *input, uint32_t input_len,
                            const token_primitives *p, int method, void *method_args);
int resync_otp_keysel_plain(varnok_time_t now, pdata *rec, const char *otp,
                            const token_primitives *p);
int resync2_otp_keysel_plain(varnok_time_t now, pdata *rec, const char *otp1, const char *otp2,
                             const token_primitives *p);

#endif
