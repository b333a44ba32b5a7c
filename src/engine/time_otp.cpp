// The time kinds: a time step of x seconds from t0, corrected by the
// token's drift; auth_base holds the last accepted step.
#include "algorithms/secure_memory.h"
#include "engine/frame.h"
#include "engine/otp_cache.h"
#include "engine/otp_primitives.h"
#include "engine/otp_search.h"

#include <cstring>
#include <utility>

namespace {

// The step a confirming OTP is measured from; the challenge-response kinds
// also count the step of their last response.
uint64_t reference_step(const pdata *rec, bool cr)
{
    // With auth_base 100 and cr_tmbase 105, the challenge-response kinds measure from 105 and the
    // others from 100.
    if (cr && rec->cr_tmbase > rec->auth_base)
        return rec->cr_tmbase;
    return rec->auth_base;
}

// A step that is not after the last accepted one, or lies before the last
// challenge-response, was used already.
bool replayed(const pdata *rec, uint64_t step)
{
    // The two bounds differ: after an accepted step 100, step 100 is refused and 101 passes, while
    // a step equal to cr_tmbase is still allowed if it is above auth_base.
    return step <= rec->auth_base || step < rec->cr_tmbase;
}

// The single place where a success is written to the record. d is measured from a step that
// already includes the drift, so it is added to the stored drift, and the next search centres on
// the token's own clock. An exact hit leaves drift and drft_time as they were.
void accept_step(pdata *rec, uint32_t now32, uint64_t step, int64_t d)
{
    rec->auth_base = step;
    if (d != 0) {
        rec->drift = add_drift(rec->drift, d);
        rec->drft_time = now32;
    }
    rec->login_err = 0;
    rec->last_succ = now32;
}

int time_verify(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                const char *input, uint32_t input_len, const token_primitives *p, int method,
                void *method_args, bool cr)
{
    uint32_t now32 = now_low32(now);
    // Has to come before the search: a repeated OTP belongs to a step already accepted, which
    // replayed would refuse.
    if (otp_cache_reuse(rec, now32, input, input_len, p, method, method_args))
        return VARNOK_OK;
    verification_defaults(rec, TIME_WINDOWS);
    // The search reaches this many steps to either side, so a window of 20 covers offsets -10 to
    // 10.
    uint64_t half = verify_window(rec, now32) / 2;
    uint64_t t = time_step(rec, now);

    otp_candidates c;
    otp_candidates_init(&c, p->otp_value, key, key_len, rec);
    char accepted[OTP_TEXT_SIZE];
    int64_t d = 0;
    bool found = search_around(
        &c, t, half, make_method_call(p, method, input, input_len, method_args), &d, accepted);
    otp_candidates_wipe(&c);
    if (!found)
        return count_failure(rec, now32, VARNOK_E_PASSWORD);
    // A negative d wraps as unsigned and the sum comes out right: t = 100 and d = -3 give 97.
    uint64_t step = t + static_cast<uint64_t>(d);
    // The default for the paths below that want another OTP; the others overwrite it.
    int r = VARNOK_NEXT_REQUIRED;
    // Checked before the confirmation state, so the OTP that caused the request can't confirm
    // itself.
    if (replayed(rec, step)) {
        r = count_failure(rec, now32, VARNOK_E_REPLAY);
    } else if (rec->st3 == ST3_CONFIRM_AWAITED) {
        // A confirming OTP must follow the reference step closely.
        if (step > reference_step(rec, cr) + rec->auth_wnd) {
            // Too far ahead to confirm, so this step becomes the new reference and st3 stays set.
            // With reference 100 and auth_wnd 20, step 120 confirms, while 121 asks for yet
            // another OTP.
            rec->auth_base = step;
        } else {
            rec->st3 = ST3_NONE;
            r = VARNOK_OK;
        }
    } else {
        // Offsets beyond the inner part of the window need a confirmation;
        // when the medium half exceeds the window's half, every offset is
        // inner.
        uint64_t medium_half = rec->medium_wnd / 2;
        // With half 10 and medium_wnd 6, medium_half is 3, so offsets up to 7 either way are inner
        // and 8 to 10 are outer. The comparison with half must precede the subtraction, which
        // would otherwise wrap. A token with no recorded success is never asked to confirm here.
        bool outer =
            rec->last_succ != 0 && medium_half <= half && magnitude(d) > half - medium_half;
        if (outer) {
            rec->st3 = ST3_CONFIRM_AWAITED;
            // Uses the step up, so that the confirming OTP must come from a later one. Drift and
            // last_succ wait for the confirmation.
            rec->auth_base = step;
        } else {
            r = VARNOK_OK;
        }
    }
    // Only a final acceptance corrects the drift and fills the cache; a request for another OTP
    // leaves login_err as it was.
    if (r == VARNOK_OK) {
        accept_step(rec, now32, step, d);
        otp_cache_store(rec, now32, accepted);
    }
    secure_wipe(accepted, sizeof accepted);
    return r;
}

// Resynchronises over two calls: the first records the step it found and asks for the next OTP,
// the second must find a later step close to it and only then corrects the drift. Unlike
// time_verify, it doesn't pass its failures to count_failure and doesn't use the OTP cache.
int time_resync(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                const char *input, uint32_t input_len, const token_primitives *p, int method,
                void *method_args, bool cr)
{
    default_field(&rec->auth_wnd, TIME_WINDOWS.auth);
    default_field(&rec->sync_wnd, TIME_WINDOWS.sync);
    uint64_t t = time_step(rec, now);

    otp_candidates c;
    otp_candidates_init(&c, p->otp_value, key, key_len, rec);
    char accepted[OTP_TEXT_SIZE];
    int64_t d = 0;
    bool found =
        search_around(&c, t, rec->sync_wnd / 2,
                      make_method_call(p, method, input, input_len, method_args), &d, accepted);
    otp_candidates_wipe(&c);
    // Only the offset matters here, so the matched text is wiped at once.
    secure_wipe(accepted, sizeof accepted);
    if (!found)
        return VARNOK_E_PASSWORD;
    uint64_t step = t + static_cast<uint64_t>(d);
    if (replayed(rec, step))
        return VARNOK_E_REPLAY;

    if (rec->st3 == ST3_NONE) {
        rec->st3 = ST3_CONFIRM_AWAITED;
        rec->auth_base = step;
        return VARNOK_RESYNC_NEXT;
    }
    if (rec->st3 != ST3_CONFIRM_AWAITED)
        return VARNOK_OK;
    // A second OTP too far from the first takes its place as the reference, and the caller is
    // asked again.
    if (step > reference_step(rec, cr) + rec->auth_wnd) {
        rec->auth_base = step;
        return VARNOK_RESYNC_NEXT;
    }
    rec->st3 = ST3_NONE;
    accept_step(rec, now_low32(now), step, d);
    return VARNOK_OK;
}

} // namespace

// Takes the step from time_step, as verification does, so both work from the same centre.
int time_gen_otp(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out)
{
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    otp_value(rec->key, rec->key_len, time_step(rec, now), rec->algid, rec->otp_len, out);
    return VARNOK_OK;
}

int time_verify_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                    const char *input, uint32_t input_len, const token_primitives *p, int method,
                    void *method_args)
{
    return time_verify(now, key, key_len, rec, input, input_len, p, method, method_args, false);
}

// Differs from time_verify_otp only in the last flag, which lets a later cr_tmbase serve as the
// reference for a confirming OTP.
int time_verify_otp_cr(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                       const char *input, uint32_t input_len, const token_primitives *p, int method,
                       void *method_args)
{
    return time_verify(now, key, key_len, rec, input, input_len, p, method, method_args, true);
}

int time_resync_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                    const char *input, uint32_t input_len, const token_primitives *p, int method,
                    void *method_args)
{
    return time_resync(now, key, key_len, rec, input, input_len, p, method, method_args, false);
}

int time_resync_otp_cr(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                       const char *input, uint32_t input_len, const token_primitives *p, int method,
                       void *method_args)
{
    return time_resync(now, key, key_len, rec, input, input_len, p, method, method_args, true);
}

// Resynchronises in one call from two OTPs of consecutive steps. Since the pair is its own
// confirmation, st3 isn't needed as a first stage, and a pending one is cleared on success.
int time_resync2_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                     const char *otp1, const char *otp2, const token_primitives *p)
{
    default_field(&rec->auth_wnd, TIME_WINDOWS.auth);
    default_field(&rec->sync_wnd, TIME_WINDOWS.sync);
    uint64_t t = time_step(rec, now);

    otp_candidates c;
    otp_candidates_init(&c, p->otp_value, key, key_len, rec);
    // Pairs of consecutive steps moving out from T both ways: forward
    // (T + j - 1, T + j), backward (T - j, T - j + 1).
    char texts[4][OTP_TEXT_SIZE];
    char *fwd_first = texts[0], *fwd_second = texts[1];
    char *bwd_first = texts[2], *bwd_second = texts[3];
    // The loop relies on the order in which the stream yields texts: t, t + 1, t - 1, t + 2, t - 2
    // and so on. Each call must therefore keep its place, and an extra or skipped one would shift
    // every later text.
    candidate_stream s;
    candidate_stream_init(&s, &c, t, true);
    candidate_stream_next(&s, fwd_first);
    // The text of t starts both directions: it is the earlier half of the first forward pair and
    // the later half of the first backward pair.
    std::memcpy(bwd_second, fwd_first, OTP_TEXT_SIZE);
    bool found = false;
    int64_t d = 0;
    for (uint64_t j = 1; j <= rec->sync_wnd / 2; j++) {
        candidate_stream_next(&s, fwd_second); // t + j
        // The single & makes both comparisons run, whichever fails.
        if (ct_streq(fwd_first, otp1) & ct_streq(fwd_second, otp2)) {
            found = true;
            d = static_cast<int64_t>(j);
            break;
        }
        candidate_stream_next(&s, bwd_first); // t - j
        if (ct_streq(bwd_first, otp1) & ct_streq(bwd_second, otp2)) {
            found = true;
            // d is the offset of the pair's later step. For j = 1 the backward pair is (t - 1, t)
            // and d is 0; for j = 3 it is (t - 3, t - 2) and d is -2.
            d = 1 - static_cast<int64_t>(j);
            break;
        }
        // Neighbouring pairs share a step, so the text just read moves into the shared place and
        // the next read overwrites the older one. Each step's text is thus computed once.
        std::swap(fwd_first, fwd_second);
        std::swap(bwd_first, bwd_second);
    }
    candidate_stream_wipe(&s);
    otp_candidates_wipe(&c);
    secure_wipe(texts, sizeof texts);
    if (!found)
        return VARNOK_E_PASSWORD;
    uint64_t step = t + static_cast<uint64_t>(d);
    // Both steps of the pair must be new.
    if (replayed(rec, step - 1))
        return VARNOK_E_REPLAY;
    accept_step(rec, now_low32(now), step, d);
    if (rec->st3 == ST3_CONFIRM_AWAITED)
        rec->st3 = ST3_NONE;
    return VARNOK_OK;
}
