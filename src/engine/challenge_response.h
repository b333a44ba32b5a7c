// Challenge-response and signature passwords: the token record bound to the
// three challenge-response engines (OCRA, draft OCRA, SM3 challenge suite).
//
// Each form below is written once over a table of engine operations and
// bound to an engine by its suffix: _ocra (OCRA), _dft (draft OCRA), _sm3
// (SM3 suite), _sm3_unchecked (SM3 suite taking any question characters,
// for digest questions). A handle lives only within one call and is
// released before every answer.
#ifndef VARNOK_ENGINE_CHALLENGE_RESPONSE_H
#define VARNOK_ENGINE_CHALLENGE_RESPONSE_H

#include "engine/primitives.h"

#include <cstdint>

// The suite of a purpose: 1 cr_suite, 2 ha_suite, any other sig_suite.
const char *suite_for_purpose(const pdata *rec, int purpose);

// What every response generator checks before it computes: the token key
// (14 outside 1..64) and the suite of purpose (10 when empty). 0 with
// *suite set, else the answer.
int response_suite(const pdata *rec, int purpose, const char **suite);

// gen_response (slot 11): the response to challenge under key into out
// (digits + 1 bytes; NULL writes nothing). 0; 17 when the engine refuses the
// suite; 18 for a NULL challenge or one the suite's question refuses. The
// record is not changed.
//   cr_gen_response:       counter cr_base
//   cr_gen_response_event: counter auth_base
//   cr_gen_response_step:  counter inside the time step (cr_base, capped at
//                          cr_auth_wnd, in the step cr_tmbase; 0 otherwise)
int cr_gen_response_ocra(varnok_time_t now, pdata *rec, const char *suite, const uint8_t *key,
                         uint32_t key_len, const char *challenge, char *out, int *digits_out);
int cr_gen_response_dft(varnok_time_t now, pdata *rec, const char *suite, const uint8_t *key,
                        uint32_t key_len, const char *challenge, char *out, int *digits_out);
int cr_gen_response_sm3(varnok_time_t now, pdata *rec, const char *suite, const uint8_t *key,
                        uint32_t key_len, const char *challenge, char *out, int *digits_out);
int cr_gen_response_event_ocra(varnok_time_t now, pdata *rec, const char *suite, const uint8_t *key,
                               uint32_t key_len, const char *challenge, char *out, int *digits_out);
int cr_gen_response_event_sm3(varnok_time_t now, pdata *rec, const char *suite, const uint8_t *key,
                              uint32_t key_len, const char *challenge, char *out, int *digits_out);
int cr_gen_response_step_ocra(varnok_time_t now, pdata *rec, const char *suite, const uint8_t *key,
                              uint32_t key_len, const char *challenge, char *out, int *digits_out);
int cr_gen_response_step_sm3(varnok_time_t now, pdata *rec, const char *suite, const uint8_t *key,
                             uint32_t key_len, const char *challenge, char *out, int *digits_out);
int cr_gen_response_step_sm3_unchecked(varnok_time_t now, pdata *rec, const char *suite,
                                       const uint8_t *key, uint32_t key_len, const char *challenge,
                                       char *out, int *digits_out);

// verify_response (slot 9): checks response to challenge under key with the
// suite of purpose. 0 accepted; 4 no match, 13 replay (both counted, 9 when
// the count locks); 10 empty suite; 12 the next response must confirm; 17;
// 18 for a NULL or refused challenge.
//   cr_verify:       counter from cr_base and/or time, as the suite names them
//   cr_verify_event: counter searched from auth_base like an event OTP
//   cr_verify_step:  time step with a counter inside it
int cr_verify_ocra(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                   const char *response, const char *challenge, int purpose);
int cr_verify_dft(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                  const char *response, const char *challenge, int purpose);
int cr_verify_sm3(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                  const char *response, const char *challenge, int purpose);
int cr_verify_event_ocra(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                         const char *response, const char *challenge, int purpose);
int cr_verify_event_sm3(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                        const char *response, const char *challenge, int purpose);
int cr_verify_step_ocra(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                        const char *response, const char *challenge, int purpose);
int cr_verify_step_sm3(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                       const char *response, const char *challenge, int purpose);
int cr_verify_step_sm3_unchecked(varnok_time_t now, const uint8_t *key, uint32_t key_len,
                                 pdata *rec, const char *response, const char *challenge,
                                 int purpose);

// gen_challenge (slot 8): a random question of the suite's format and full
// length into out (at most 65 bytes). 0; 10 NULL or empty suite; 17; 18 when
// no question can be made (a NULL out among others).
int cr_gen_challenge_ocra(pdata *rec, const char *suite, char *out);
int cr_gen_challenge_sm3(pdata *rec, const char *suite, char *out);

// gen_response_keysel without update method: 14 for key_len outside 1..64,
// 10 for an empty suite of purpose, else the kind's gen_response with the
// stored key.
int gen_response_keysel_plain(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                              int *digits_out, const char *challenge, int purpose);

// verify_response_keysel without update method: 14 for key_len outside
// 1..64, else the kind's verify_response with the stored key.
int verify_response_keysel_plain(varnok_time_t now, pdata *rec, const char *response,
                                 const char *challenge, int purpose, const token_primitives *p);

#endif
