// The SM3 challenge suite: suites "OTP-SM3-digits:[C-]Qfnn[-Tstep]" (also
// "OTP-SM3-digits:C" without question), answered by the SM3 one-time
// password (sm3_otp.h) of the key followed by T, C and the question's
// characters. The handle keeps T, C and the question itself; the suite text
// does not enter the hash.
//
// Results are 0 for success and -1 for failure; a NULL handle gives -1 from
// the setters, 0 from the queries and NULL from the functions returning a
// text. A handle is used by one thread at a time.
#ifndef VARNOK_ALGORITHMS_SM3_CHALLENGE_SUITE_H
#define VARNOK_ALGORITHMS_SM3_CHALLENGE_SUITE_H

#include <cstdint>

struct sm3ocra_handle;

// A new handle; suite and key may be NULL. NULL when the suite is refused
// or memory runs out.
sm3ocra_handle *sm3ocra_new(const char *suite, const uint8_t *key, uint32_t key_len);
// Wipes the key and frees the handle; NULL is ignored.
void sm3ocra_free(sm3ocra_handle *h);

int sm3ocra_set_key(sm3ocra_handle *h, const uint8_t *key, uint32_t key_len);
// A refused suite leaves the handle without suite.
int sm3ocra_set_suite(sm3ocra_handle *h, const char *suite);
int sm3ocra_reparse_suite(sm3ocra_handle *h, const char *suite);

int sm3ocra_has_counter(const sm3ocra_handle *h);
int sm3ocra_has_time(const sm3ocra_handle *h);
uint32_t sm3ocra_get_time_step(const sm3ocra_handle *h);
uint32_t sm3ocra_get_question_format(const sm3ocra_handle *h);
uint32_t sm3ocra_get_digits(const sm3ocra_handle *h);

// C keeps the low 32 bits of counter.
int sm3ocra_set_counter(sm3ocra_handle *h, uint64_t counter);
uint32_t sm3ocra_get_counter(const sm3ocra_handle *h);
// T = seconds / time step.
int sm3ocra_set_time(sm3ocra_handle *h, uint64_t seconds);
uint64_t sm3ocra_get_time(const sm3ocra_handle *h);

// 4 to 64 characters of the suite's format ('.' allowed); the unchecked
// form takes any bytes whatever the format.
int sm3ocra_set_question(sm3ocra_handle *h, const char *question, uint32_t len);
int sm3ocra_set_question_unchecked(sm3ocra_handle *h, const char *question, uint32_t len);
int sm3ocra_append_question(sm3ocra_handle *h, const char *piece, uint32_t len);
void sm3ocra_clear_question(sm3ocra_handle *h);

// The response (digits + 1 bytes) into out; without a key it is the SM3
// OTP of the other fields alone, without a suite the empty text.
char *sm3ocra_compute(sm3ocra_handle *h, char *out, int *digits_out);
// 0 at the first candidate equal to response (its C and T stay in the
// handle); -1 otherwise, and always without a key or for an empty
// response. After a miss C is one past the last counter tried.
int sm3ocra_verify(sm3ocra_handle *h, uint32_t counter_window, uint32_t time_window,
                   const char *response);
char *sm3ocra_gen_question(sm3ocra_handle *h, char *out, uint32_t *len);

#endif
