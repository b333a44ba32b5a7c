// Key update of the rv5 family: the update methods behind update_key
// (primitive 14). The update word, the pending key and the derivation of
// new keys are engine/key_state.h.
#ifndef VARNOK_ENGINE_KEY_UPDATE_H
#define VARNOK_ENGINE_KEY_UPDATE_H

#include "engine/key_state.h"
#include "engine/primitives.h"
#include "varnok.h"

#include <cstdint>

// The OCRA or SM3 challenge suite with which an update code is made:
// numeric_suite takes the response digits and the longest question.
struct update_suites {
    gen_response_fn response;
    gen_challenge_fn challenge;
    const char *numeric_suite;
};

extern const update_suites ocra_update_suites;
extern const update_suites sm3_update_suites;

// The digits-long response to question under key in numeric_suite (no
// counter, no time) into out (digits + 1 bytes): 0, 17, 18.
int numeric_response(const update_suites *s, pdata *rec, const uint8_t *key, uint32_t key_len,
                     uint32_t digits, uint32_t q_max, const char *question, char *out);

// The update methods; out as update_key hands it over.
int update_mutual1(const update_suites *s, pdata *rec, const char *challenge, const char *data,
                   char *out);
int update_token1(const token_primitives *p, varnok_time_t now, pdata *rec, const char *otp,
                  char *out);
// server-1 (server2 false) and server-2 (server2 true).
int update_server(const update_suites *s, pdata *rec, bool server2, char *out);
int update_token2(const update_suites *s, pdata *rec, const char *text, const char *data,
                  char *out);

// key_update (slot 14): 24 once a one-time update is committed, 10 without
// an update method, else the method's result.
int key_update_by_method_ocra(const token_primitives *p, varnok_time_t now, pdata *rec,
                              const char *challenge_or_otp, const char *data, char *out);
int key_update_by_method_sm3(const token_primitives *p, varnok_time_t now, pdata *rec,
                             const char *challenge_or_otp, const char *data, char *out);

#endif
