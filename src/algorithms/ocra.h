// OCRA challenge-response codes (RFC 6287) over an OCRA suite text.
//
// A handle holds the key and the DataInput of its suite (suite text, 0x00,
// C, Q of 128 bytes, P, S, T). Numeric and hexadecimal questions are kept
// as text and converted to their left-aligned hexadecimal digits at each
// compute and verify; alphanumeric questions are written into Q as they are.
//
// Results are 0 for success and -1 for failure; a NULL handle gives -1 from
// the setters, 0 from the queries and NULL from the functions returning a
// text. A handle is used by one thread at a time.
#ifndef VARNOK_ALGORITHMS_OCRA_H
#define VARNOK_ALGORITHMS_OCRA_H

#include "algorithms/challenge_suite.h"

#include <cstdint>

struct ocra_handle;

// A new handle; suite and key may be NULL (a handle without suite or key).
// NULL when the suite is refused or memory runs out.
ocra_handle *ocra_new(const char *suite, const uint8_t *key, uint32_t key_len);
// Wipes the key and the DataInput and frees the handle; NULL is ignored.
void ocra_free(ocra_handle *h);

// Keeps min(key_len, 128) bytes; -1 for a NULL key or key_len 0.
int ocra_set_key(ocra_handle *h, const uint8_t *key, uint32_t key_len);
// Parses the suite, grows DataInput as needed and writes the suite text and
// 0x00. A refused suite leaves the handle without suite. The key and the
// question text are kept.
int ocra_set_suite(ocra_handle *h, const char *suite);
// Parses the suite without growing or rewriting DataInput; refused (and the
// handle left without suite) when the new layout does not fit the buffer or
// a numeric or hexadecimal suite has no question text buffer yet.
int ocra_reparse_suite(ocra_handle *h, const char *suite);

int ocra_has_counter(const ocra_handle *h);
int ocra_has_pin(const ocra_handle *h);
int ocra_has_session(const ocra_handle *h);
int ocra_has_time(const ocra_handle *h);
uint32_t ocra_get_time_step(const ocra_handle *h);
uint32_t ocra_get_question_format(const ocra_handle *h);
uint32_t ocra_get_digits(const ocra_handle *h);

// The setters write nothing and answer 0 when the suite lacks the field.
int ocra_set_counter(ocra_handle *h, uint64_t counter);
uint64_t ocra_get_counter(const ocra_handle *h);
// T = seconds / time step.
int ocra_set_time(ocra_handle *h, uint64_t seconds);
uint64_t ocra_get_time(const ocra_handle *h);
// P = the suite's PIN hash of the NUL-terminated PIN text; nothing for NULL.
int ocra_set_pin(ocra_handle *h, const char *pin);
// Copies min(len, session length) bytes to the start of S.
int ocra_set_session(ocra_handle *h, const uint8_t *data, uint32_t len);

// Replaces the question: 4 to 64 characters of the suite's format, '.'
// allowed in every format; a suite without question refuses all.
int ocra_set_question(ocra_handle *h, const char *question, uint32_t len);
// Appends min(len, 128 - current length, the suite's maximum) characters of
// a piece of 4 to 64 characters.
int ocra_append_question(ocra_handle *h, const char *piece, uint32_t len);
void ocra_clear_question(ocra_handle *h);

// Writes the response (digits + 1 bytes) into out and returns out; NULL for
// a NULL handle or out, or when the question cannot be converted. Without a
// key the text is empty.
char *ocra_compute(ocra_handle *h, char *out, int *digits_out);
// 0 when a candidate within the windows equals response (its C and T stay
// in DataInput), else -1; always -1 without a key or for an empty response.
int ocra_verify(ocra_handle *h, uint32_t counter_window, uint32_t time_window,
                const char *response);
// A random question in the suite's format, written to out (q_max + 1
// bytes) and made the handle's question. Its length is *len (0 or above the
// maximum meaning the maximum, 1 to 3 meaning 4; written back), or the
// maximum for NULL. NULL when the random generator fails.
char *ocra_gen_question(ocra_handle *h, char *out, uint32_t *len);

#endif
