// What the OTP verifications share: the candidate OTPs of one key, the
// windows with their defaults, the time step, and the searches over a
// window of counters or time steps.
#ifndef VARNOK_ENGINE_OTP_SEARCH_H
#define VARNOK_ENGINE_OTP_SEARCH_H

#include "algorithms/hotp.h"
#include "algorithms/hotp_key.h"
#include "engine/primitives.h"
#include "varnok.h"

#include <cstdint>

// Longest OTP text (10 digits) and its NUL.
constexpr uint32_t OTP_TEXT_SIZE = 11;

// The candidates of one key at the record's hash id and digits. For the
// HMAC-based kinds the key pads are absorbed once (two compressions per
// candidate); the other kinds go through their otp_value. Holds key
// material: end with otp_candidates_wipe.
struct otp_candidates {
    otp_value_fn value; // nullptr while the prepared key is used
    const uint8_t *key;
    uint32_t key_len;
    uint32_t hash_id;
    uint32_t digits;
    hotp_key prepared;
};

void otp_candidates_init(otp_candidates *c, otp_value_fn value, const uint8_t *key,
                         uint32_t key_len, const pdata *rec);
void otp_candidates_wipe(otp_candidates *c);

// The text of the candidate at a counter or time step.
inline void otp_candidate(otp_candidates *c, uint64_t moving_factor, char out[OTP_TEXT_SIZE])
{
    if (c->value == nullptr)
        hotp_key_value(&c->prepared, moving_factor, c->digits, out);
    else
        c->value(c->key, c->key_len, moving_factor, c->hash_id, c->digits, out);
}

// The candidates of a window in its order of moving factors: base, base + 1,
// base + 2, ... forward; base, base + 1, base - 1, base + 2, base - 2, ...
// around. Where the prepared key computes two candidates faster than one
// after the other, each call that computes, after the first, brings the
// following candidate along for the next call (one beyond the last compared is harmless: it is
// never compared). Holds a candidate text: end with candidate_stream_wipe.
struct candidate_stream {
    otp_candidates *c;
    uint64_t base;
    bool around;
    bool paired;
    bool ahead_ready; // ahead holds the text of candidate next
    uint64_t next;    // index in the order of the candidate the next call gives
    char ahead[OTP_TEXT_SIZE];
};

void candidate_stream_init(candidate_stream *s, otp_candidates *c, uint64_t base, bool around);
// The text of the next candidate in the order.
void candidate_stream_next(candidate_stream *s, char out[OTP_TEXT_SIZE]);
void candidate_stream_wipe(candidate_stream *s);

// The password method and what it compares each candidate with.
struct method_call {
    const password_method *method;
    const char *input;
    uint32_t input_len;
    void *args;
};

inline method_call make_method_call(const token_primitives *p, int method, const char *input,
                                    uint32_t input_len, void *args)
{
    return {&p->methods[method], input, input_len, args};
}

// The windows of a family: authentication, medium and synchronisation.
struct window_defaults {
    uint32_t auth;
    uint32_t medium;
    uint32_t sync;
};

constexpr window_defaults EVENT_WINDOWS = {40, 100, 200};
constexpr window_defaults TIME_WINDOWS = {2, 4, 40};
// Fourteen days without a success widen the search.
constexpr uint32_t DEFAULT_ADJ_PERIOD = 1209600;
constexpr uint32_t DEFAULT_TIME_STEP = 60;

// Writes value into a field that is 0.
inline void default_field(uint32_t *field, uint32_t value)
{
    if (*field == 0)
        *field = value;
}

// The defaults of all three windows and adj_period.
void verification_defaults(pdata *rec, const window_defaults &d);

// The search window of a verification (after the defaults), in 64 bits so
// that the sums cannot wrap: sync_wnd for a token never accepted since
// enabling, 2 x medium_wnd after adj_period without a success, else
// medium_wnd + auth_wnd.
uint64_t verify_window(const pdata *rec, uint32_t now32);

// The time step (now + drift * x - t0) / x after the x default; drift * x
// is the 32-bit wrapping product, and the difference wraps unsigned.
uint64_t time_step(pdata *rec, varnok_time_t now);

// drift + d as a 32-bit wrapping sum.
int32_t add_drift(int32_t drift, int64_t d);

// |d| of a step offset, also for the most negative value.
inline uint64_t magnitude(int64_t d)
{
    return d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d);
}

// The first i in 0..n whose candidate at base + i the method accepts; its
// text goes to accepted. false when there is none.
bool search_forward(otp_candidates *c, uint64_t base, uint64_t n, const method_call &m,
                    uint64_t *found, char accepted[OTP_TEXT_SIZE]);

// The first offset d of T, T + 1, T - 1, ..., T + half, T - half whose
// candidate the method accepts; its text goes to accepted.
bool search_around(otp_candidates *c, uint64_t t, uint64_t half, const method_call &m,
                   int64_t *found, char accepted[OTP_TEXT_SIZE]);

#endif
