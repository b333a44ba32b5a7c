// The state the two OCRA engines share: the parsed suite, the key and the
// DataInput buffer (suite, 0x00, C, Q, P, S, T) with its setters, compute
// and verification search, and the handle itself. The engines differ only
// in how a question gets into Q: the draft engine's handle is an OCRA
// handle with draft set.
#ifndef VARNOK_ALGORITHMS_OCRA_INPUT_H
#define VARNOK_ALGORITHMS_OCRA_INPUT_H

#include "algorithms/challenge_suite.h"

#include <cstdint>

// Fields of a parsed suite; all zero for a handle without suite.
struct ocra_suite {
    uint32_t suite_len;
    uint32_t data_input_len;
    uint32_t q_format;
    uint32_t q_max;
    uint32_t pin_hash; // HASH_ID_SHA1, HASH_ID_SHA256 or HASH_ID_SHA512
    uint32_t hash_id;  // HASH_ID_SHA1, HASH_ID_SHA256 or HASH_ID_SHA512
    uint32_t digits;   // 4 to 10
    uint32_t has_counter;
    uint32_t has_pin;
    uint32_t has_session;
    uint32_t session_len;
    uint32_t has_time;
    uint32_t time_step;
};

struct ocra_input {
    uint8_t key[CHALLENGE_KEY_MAX];
    uint32_t key_len;
    uint8_t *data;     // DataInput, zero-filled when allocated or grown
    uint32_t capacity; // a power of two from 256, or 0 before the first suite
    uint32_t q_len;
    ocra_suite suite;
};

struct ocra_handle {
    ocra_input in;
    // Text of numeric and hexadecimal questions, converted into Q at each
    // compute; allocated at the first such suite and kept. Never used by
    // the draft engine.
    char *question_text;
    // Questions of every format enter Q as their characters.
    int draft;
};

// Sets up a zero-filled handle (draft already chosen) from an optional
// suite and key, as ocra_new; -1 when the suite is refused or memory runs
// out, with nothing left to release.
int ocra_setup(ocra_handle *h, const char *suite, const uint8_t *key, uint32_t key_len);
// Wipes and frees what the handle owns, not the handle itself.
void ocra_release(ocra_handle *h);

// Parses an OCRA suite text into *s: 6 to 10 tokens cut at '-' and ':'.
// -1 (and *s all zero) when the suite is refused.
int ocra_parse_suite(const char *text, ocra_suite *s);

// Offsets of the DataInput fields of a suite.
uint32_t ocra_offset_counter(const ocra_suite *s);
uint32_t ocra_offset_question(const ocra_suite *s);
uint32_t ocra_offset_pin(const ocra_suite *s);
uint32_t ocra_offset_session(const ocra_suite *s);
uint32_t ocra_offset_time(const ocra_suite *s);

// Grows DataInput to the smallest power of two from 256 that holds len
// (new bytes zero); it never shrinks. -1 when memory runs out, leaving the
// old buffer.
int ocra_input_expand(ocra_input *in, uint32_t len);
// Takes over a parsed suite; with write_text also writes its text and the
// 0x00 separator. The layout must fit the capacity.
void ocra_input_install(ocra_input *in, const ocra_suite *s, const char *text, int write_text);
// Resets every suite field: the handle has no suite afterwards.
void ocra_input_clear_suite(ocra_input *in);
// Wipes key and DataInput and releases the buffer.
void ocra_input_release(ocra_input *in);

// Copies n bytes to DataInput at off; -1, writing nothing, when they do not
// lie inside the current layout.
int ocra_input_write(ocra_input *in, uint32_t off, const void *src, uint32_t n);
// Clears the 128 bytes of Q.
void ocra_input_clear_question(ocra_input *in);

// question_take (challenge_suite.h) for the handle's suite and question.
int ocra_input_take_question(const ocra_input *in, const char *q, uint32_t len, int append,
                             uint32_t *take);

int ocra_input_set_counter(ocra_input *in, uint64_t counter);
uint64_t ocra_input_get_counter(const ocra_input *in);
int ocra_input_set_time(ocra_input *in, uint64_t seconds);
uint64_t ocra_input_get_time(const ocra_input *in);
int ocra_input_set_pin(ocra_input *in, const char *pin);
int ocra_input_set_session(ocra_input *in, const uint8_t *data, uint32_t len);

// The response over DataInput as it stands.
void ocra_input_compute(const ocra_input *in, char *out);
// The search of both engines over DataInput as it stands, under one
// prepared key; 0 on a match, which stays in DataInput.
int ocra_input_verify(ocra_input *in, uint32_t counter_window, uint32_t time_window,
                      const char *response);

#endif
