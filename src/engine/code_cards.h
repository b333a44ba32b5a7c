// Printed code cards: normalcd (numbered codes used in turn), hacd (the
// same with HA codes) and matrixcd (cells addressed by column and row).
// Each card keeps its position in auth_base and is usable while
// t0 <= auth_base < t0 + x; a card used up answers 20.
#ifndef VARNOK_ENGINE_CODE_CARDS_H
#define VARNOK_ENGINE_CODE_CARDS_H

#include "engine/primitives.h"

#include <cstdint>

// gen_otp: the code at the card's current index; the card does not move.
// 14 without a usable key, 20 off the card.
int normalcd_gen_otp(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out);
int hacd_gen_otp(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out);

// verify_otp: only the code at the current index counts; a match moves the
// card on by one. 20 off the card (not counted), 4 counted.
int normalcd_verify_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                        const char *input, uint32_t input_len, const token_primitives *p,
                        int method, void *method_args);
int hacd_verify_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                    const char *input, uint32_t input_len, const token_primitives *p, int method,
                    void *method_args);

// gen_response of hacd: the HA code of the card's current index (upresp_len
// characters of the set in puk_itv, so out needs upresp_len + 1 bytes); the
// challenge and suite are not used. 20 off the card.
int hacd_gen_hacode(varnok_time_t now, pdata *rec, const char *suite, const uint8_t *key,
                    uint32_t key_len, const char *challenge, char *out, int *len_out);
// gen_response_keysel of hacd: only HA codes (purpose 2, else 10); 14
// without a usable key.
int hacd_gen_response_keysel(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                             int *len_out, const char *challenge, int purpose);

// gen_challenge of matrixcd: two random cell coordinates (5 bytes).
int matrixcd_gen_challenge(pdata *rec, const char *suite, char *out);
// verify_response of matrixcd: the response must be the cell codes of the
// challenge's coordinates; 18 for coordinates off the card (not counted).
int matrixcd_verify_response(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                             const char *response, const char *challenge, int purpose);
// gen_response of matrixcd: the first 10 characters of the expected
// response (11 bytes).
int matrixcd_gen_response(varnok_time_t now, pdata *rec, const char *suite, const uint8_t *key,
                          uint32_t key_len, const char *challenge, char *out, int *digits_out);

#endif
