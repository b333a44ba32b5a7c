// The token operations, each written once: the frame's steps, then the
// kind's primitives. A kind's descriptor binds these to its slots.
#ifndef VARNOK_ENGINE_OPERATIONS_H
#define VARNOK_ENGINE_OPERATIONS_H

#include "engine/primitives.h"
#include "varnok.h"

// Returns VARNOK_OK or the code of the first step that refused. rec is not const, as verification
// updates the record, so the caller has to keep it afterwards.
int check_password_op(const token_primitives *p, varnok_time_t now, pdata *rec, const char *otp,
                      const char *pin);
// out is written only after the token state has passed.
int genotp_op(const token_primitives *p, varnok_time_t now, pdata *rec, char *out);
// Takes no PIN: the state and the OTP's length are the only checks before the search.
int resynch_token_op(const token_primitives *p, varnok_time_t now, pdata *rec, const char *otp);
int resynch2_token_op(const token_primitives *p, varnok_time_t now, pdata *rec, const char *otp1,
                      const char *otp2);
int check_chpass_op(const token_primitives *p, varnok_time_t now, pdata *rec, const char *response,
                    const char *pin, const char *challenge);
int gen_chpass_op(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                  const char *challenge);
// Neither PUK operation takes a time or reads the clock.
int get_puk_op(const token_primitives *p, pdata *rec, const char *challenge, char *out);
int get_puk2_op(const token_primitives *p, pdata *rec, const char *challenge, char *out);
// This operation, gen_chlg_op and update_key_op take no now and read the engine clock, so a time
// chosen by the caller for other operations has no effect on them.
int gen_hacode_op(const token_primitives *p, pdata *rec, const char *challenge, char *out);
int gen_chlg_op(const token_primitives *p, pdata *rec, char *out);
int check_sigpass_op(const token_primitives *p, varnok_time_t now, pdata *rec, const char *response,
                     const char *pin, const char *data);
int gen_sigpass_op(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                   const char *data);
// Both texts are handed on without a length check.
int update_key_op(const token_primitives *p, pdata *rec, const char *challenge_or_otp,
                  const char *data, char *out);
// Lengths count bytes. A negative length, or any length with a NULL buffer, is taken as 0.
int check_chap_pass_op(const token_primitives *p, varnok_time_t now, pdata *rec,
                       const unsigned char *challenge, int challenge_len,
                       const unsigned char *response, int response_len);
// As for CHAP, with use_lm and both output buffers carried inside the method arguments.
int check_mschap_pass_op(const token_primitives *p, varnok_time_t now, pdata *rec, int use_lm,
                         const unsigned char *challenge, int challenge_len,
                         const unsigned char *response, int response_len, unsigned char *pw_hash,
                         unsigned char *session_key);

#endif
