// The draft OCRA engine: the suites, DataInput, setters and search of the
// OCRA engine (ocra.h), except that every question, numeric and hexadecimal
// ones included, enters Q as its characters, dots and letter case kept,
// with no conversion to a number. Tokens of the earlier OCRA draft compute
// their responses this way.
//
// Results and failure values are those of the ocra_ functions.
#ifndef VARNOK_ALGORITHMS_OCRA_DRAFT_H
#define VARNOK_ALGORITHMS_OCRA_DRAFT_H

#include <cstdint>

struct ocradft_handle;

ocradft_handle *ocradft_new(const char *suite, const uint8_t *key, uint32_t key_len);
void ocradft_free(ocradft_handle *h);

int ocradft_set_key(ocradft_handle *h, const uint8_t *key, uint32_t key_len);
int ocradft_set_suite(ocradft_handle *h, const char *suite);
// Refused (and the handle left without suite) when the new layout does not
// fit the buffer.
int ocradft_reparse_suite(ocradft_handle *h, const char *suite);

int ocradft_has_counter(const ocradft_handle *h);
int ocradft_has_pin(const ocradft_handle *h);
int ocradft_has_session(const ocradft_handle *h);
int ocradft_has_time(const ocradft_handle *h);
uint32_t ocradft_get_time_step(const ocradft_handle *h);
uint32_t ocradft_get_question_format(const ocradft_handle *h);
uint32_t ocradft_get_digits(const ocradft_handle *h);

int ocradft_set_counter(ocradft_handle *h, uint64_t counter);
uint64_t ocradft_get_counter(const ocradft_handle *h);
int ocradft_set_time(ocradft_handle *h, uint64_t seconds);
uint64_t ocradft_get_time(const ocradft_handle *h);
int ocradft_set_pin(ocradft_handle *h, const char *pin);
int ocradft_set_session(ocradft_handle *h, const uint8_t *data, uint32_t len);

int ocradft_set_question(ocradft_handle *h, const char *question, uint32_t len);
int ocradft_append_question(ocradft_handle *h, const char *piece, uint32_t len);
void ocradft_clear_question(ocradft_handle *h);

char *ocradft_compute(ocradft_handle *h, char *out, int *digits_out);
int ocradft_verify(ocradft_handle *h, uint32_t counter_window, uint32_t time_window,
                   const char *response);
// Every character is one random byte taken modulo the format's alphabet
// (10 digits, 62 letters and digits, 16 lowercase hexadecimal digits).
char *ocradft_gen_question(ocradft_handle *h, char *out, uint32_t *len);

#endif
