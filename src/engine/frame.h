// The checks every token operation begins with (state, validity, lock,
// password length, PIN), failure counting towards the lock-out, and the run
// of a password method around the kind's OTP search.
#ifndef VARNOK_ENGINE_FRAME_H
#define VARNOK_ENGINE_FRAME_H

#include "engine/primitives.h"
#include "engine/record_vocabulary.h"
#include "varnok.h"

#include <cstdint>

// The state check: otp_len default, assignment, validity period, then st2
// (disabled, held, locked with its expiry, state 4). 0 to go on, else the
// answer. The record keeps what the steps wrote whatever the answer.
int check_token_state(pdata *rec, uint32_t now32);

// The state check of gen_chlg: without the otp_len default, and state 4
// goes on unchanged.
int check_token_state_for_challenge(pdata *rec, uint32_t now32);

// The lock step of the state check: a locked token answers 9 until its lock
// interval has passed, then it is unlocked; 0 for a token that is not locked.
int check_lock(pdata *rec, uint32_t now32);

// Only the validity period with the lifetime rule (update_key).
int check_validity_period(pdata *rec, uint32_t now32);

// Counts a failed attempt unless max_repeat is MAX_REPEAT_NEVER_COUNT; answers 9 when the
// count reaches max_repeat (the token is then locked), else code.
int count_failure(pdata *rec, uint32_t now32, int code);

// Password of 4 to 8 characters and the PIN rule; both failures counted.
int check_credentials(pdata *rec, uint32_t now32, const char *password, const char *pin);

// prepare, the kind's verify_otp_keysel (which calls the method's compare
// for each candidate), then finish. A prepare refusal is not counted.
int check_with_method(const token_primitives *p, varnok_time_t now, pdata *rec, const char *input,
                      uint32_t input_len, int method, void *method_args);

#endif
