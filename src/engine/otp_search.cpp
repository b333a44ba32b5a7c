/*
 * Finds which counter or time step produced an OTP by generating candidates and comparing each
 * through the password method. The caller sets up the candidates for a key, a search walks them
 * through a stream, and the first match ends it with its offset and text. The searches wipe their
 * own stream, but the candidates stay with the caller, who wipes them.
 */
#include "engine/otp_search.h"

#include "algorithms/secure_memory.h"
#include "engine/otp_primitives.h"
#include "engine/record_vocabulary.h"

#include <cstring>

namespace {

bool accepts(const method_call &m, const char *candidate)
{
    return m.method->compare(candidate, m.input, m.input_len, m.args) == 0;
}

// The moving factor of candidate k of a stream.
uint64_t stream_factor(const candidate_stream *s, uint64_t k)
{
    // Around base 100, k = 0, 1, 2, 3, 4 gives 100, 101, 99, 102, 98: odd k goes up, even k goes
    // down.
    if (!s->around)
        return s->base + k;
    if (k % 2 == 1)
        return s->base + (k + 1) / 2;
    return s->base - k / 2;
}

} // namespace

void otp_candidates_init(otp_candidates *c, otp_value_fn value, const uint8_t *key,
                         uint32_t key_len, const pdata *rec)
{
    // Only the pointer is kept, so the key must outlive c.
    c->key = key;
    c->key_len = key_len;
    c->hash_id = rec->algid;
    c->digits = rec->otp_len;
    // hotp_generate is HMAC over the 8-byte moving factor: the prepared key
    // gives exactly its values, refusals included.
    if (value == hotp_generate) {
        // nullptr doubles as the mark that prepared is filled; otp_candidates_wipe relies on it.
        c->value = nullptr;
        hotp_key_prepare(&c->prepared, key, key_len, rec->algid);
    } else {
        c->value = value;
    }
}

void otp_candidates_wipe(otp_candidates *c)
{
    if (c->value == nullptr)
        hotp_key_wipe(&c->prepared);
}

void candidate_stream_init(candidate_stream *s, otp_candidates *c, uint64_t base, bool around)
{
    s->c = c;
    s->base = base;
    s->around = around;
    s->paired = c->value == nullptr && hotp_key_pairs_faster(&c->prepared);
    s->ahead_ready = false;
    s->next = 0;
}

void candidate_stream_next(candidate_stream *s, char out[OTP_TEXT_SIZE])
{
    uint64_t k = s->next++;
    // The text kept ahead belongs to index k, because next moves by one on every call, computed or
    // not.
    if (s->ahead_ready) {
        std::memcpy(out, s->ahead, OTP_TEXT_SIZE);
        s->ahead_ready = false;
        return;
    }
    uint64_t f = stream_factor(s, k);
    // The first candidate alone: the usual login stops there, and the
    // windows (of odd length) then end on a full pair.
    if (s->paired && k != 0) {
        // k = 1 computes 1 and 2, k = 2 is served from ahead, k = 3 computes 3 and 4. A window of
        // 140 has 141 candidates: one alone and 70 pairs.
        hotp_key_value_pair(&s->c->prepared, f, stream_factor(s, k + 1), s->c->digits, out,
                            s->ahead, nullptr);
        s->ahead_ready = true;
    } else {
        otp_candidate(s->c, f, out);
    }
}

void candidate_stream_wipe(candidate_stream *s)
{
    secure_wipe(s->ahead, sizeof s->ahead);
    s->ahead_ready = false;
}

void verification_defaults(pdata *rec, const window_defaults &d)
{
    default_field(&rec->auth_wnd, d.auth);
    default_field(&rec->medium_wnd, d.medium);
    default_field(&rec->sync_wnd, d.sync);
    default_field(&rec->adj_period, DEFAULT_ADJ_PERIOD);
}

uint64_t verify_window(const pdata *rec, uint32_t now32)
{
    // With the event defaults the three results are 200, 200 and 140; with the time defaults 40, 8
    // and 6.
    if (rec->last_succ == 0)
        return rec->sync_wnd;
    // The first test guards the subtraction: a last_succ later than now32 would wrap to a huge age
    // and widen the window.
    if (rec->last_succ < now32 && now32 - rec->last_succ > rec->adj_period)
        return 2 * static_cast<uint64_t>(rec->medium_wnd);
    return static_cast<uint64_t>(rec->medium_wnd) + rec->auth_wnd;
}

uint64_t time_step(pdata *rec, varnok_time_t now)
{
    // Must come first: x is used for the drift and is the divisor, so 0 would divide by zero.
    default_field(&rec->x, DEFAULT_TIME_STEP);
    int64_t offset = drift_seconds(rec->drift, rec->x);
    // A negative offset works through wrapping: now 1000, drift -1, x 60 and t0 0 give 940, which
    // is step 15 instead of 16.
    uint64_t t = static_cast<uint64_t>(now) + static_cast<uint64_t>(offset) - rec->t0;
    return t / rec->x;
}

int32_t add_drift(int32_t drift, int64_t d)
{
    // Adding as unsigned avoids signed overflow, which is undefined: 2147483647 + 1 becomes
    // -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(drift) + static_cast<uint32_t>(d));
}

bool search_forward(otp_candidates *c, uint64_t base, uint64_t n, const method_call &m,
                    uint64_t *found, char accepted[OTP_TEXT_SIZE])
{
    candidate_stream s;
    candidate_stream_init(&s, c, base, false);
    bool ok = false;
    // n is inclusive, so n = 0 still tries base itself.
    for (uint64_t i = 0; i <= n; i++) {
        candidate_stream_next(&s, accepted);
        if (accepts(m, accepted)) {
            *found = i;
            ok = true;
            break;
        }
    }
    candidate_stream_wipe(&s);
    // The buffer holds the last rejected candidate, a real OTP of another counter, which must not
    // reach the caller.
    if (!ok)
        secure_wipe(accepted, OTP_TEXT_SIZE);
    return ok;
}

bool search_around(otp_candidates *c, uint64_t t, uint64_t half, const method_call &m,
                   int64_t *found, char accepted[OTP_TEXT_SIZE])
{
    candidate_stream s;
    candidate_stream_init(&s, c, t, true);
    bool ok = true;
    candidate_stream_next(&s, accepted);
    if (accepts(m, accepted)) {
        *found = 0;
    } else {
        ok = false;
        // Nearest steps come first, and the later before the earlier at equal distance. half = 6
        // compares at most 13 candidates.
        for (uint64_t j = 1; j <= half && !ok; j++) {
            candidate_stream_next(&s, accepted); // t + j
            if (accepts(m, accepted)) {
                *found = static_cast<int64_t>(j);
                ok = true;
                break;
            }
            candidate_stream_next(&s, accepted); // t - j
            if (accepts(m, accepted)) {
                *found = -static_cast<int64_t>(j);
                ok = true;
            }
        }
    }
    candidate_stream_wipe(&s);
    if (!ok)
        secure_wipe(accepted, OTP_TEXT_SIZE);
    return ok;
}
