// The event kinds: a counter that the token and the server advance.
#include "algorithms/secure_memory.h"
#include "engine/frame.h"
#include "engine/otp_cache.h"
#include "engine/otp_primitives.h"
#include "engine/otp_search.h"

#include <utility>

namespace {

// Moves the record past an accepted OTP. next is the first counter still open, so neither the
// accepted counter nor those skipped before it can match in a later forward search.
void accept_counter(pdata *rec, uint32_t now32, uint64_t next)
{
    rec->auth_base = next;
    rec->login_err = 0;
    rec->last_succ = now32;
}

} // namespace

int event_gen_otp(varnok_time_t, pdata *rec, otp_value_fn otp_value, char *out)
{
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    // auth_base is only read, so repeated calls give the same OTP until a verification or resync
    // moves the counter.
    otp_value(rec->key, rec->key_len, rec->auth_base, rec->algid, rec->otp_len, out);
    return VARNOK_OK;
}

int event_verify_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                     const char *input, uint32_t input_len, const token_primitives *p, int method,
                     void *method_args)
{
    uint32_t now32 = now_low32(now);
    // A reuse answers before the search and leaves the counter where it is.
    if (otp_cache_reuse(rec, now32, input, input_len, p, method, method_args))
        return VARNOK_OK;
    verification_defaults(rec, EVENT_WINDOWS);
    uint64_t n = verify_window(rec, now32);
    // Must be read before accept_counter, which sets last_succ and would make a first use look
    // like a later one.
    bool used_before = rec->last_succ != 0;

    otp_candidates c;
    otp_candidates_init(&c, p->otp_value, key, key_len, rec);
    char accepted[OTP_TEXT_SIZE];
    uint64_t i = 0;
    bool found =
        search_forward(&c, rec->auth_base, n,
                       make_method_call(p, method, input, input_len, method_args), &i, accepted);
    otp_candidates_wipe(&c);
    if (!found)
        return count_failure(rec, now32, VARNOK_E_PASSWORD);

    // With auth_base 100 and a match at i = 3, the accepted counter is 103 and the next search
    // starts at 104. This happens even when the answer below is VARNOK_NEXT_REQUIRED, so the
    // confirming OTP is sought from there.
    accept_counter(rec, now32, rec->auth_base + i + 1);
    // Far ahead of the last accepted counter: the next OTP must confirm.
    int r = VARNOK_NEXT_REQUIRED;
    // With n = 20 and medium_wnd = 5, a match up to i = 15 is accepted outright and a later one
    // asks for the next OTP. A token never used before is spared this. Only an outright acceptance
    // enters the reuse cache.
    if (!used_before || i <= n - rec->medium_wnd) {
        otp_cache_store(rec, now32, accepted);
        r = VARNOK_OK;
    }
    secure_wipe(accepted, sizeof accepted);
    return r;
}

int event_resync_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                     const char *input, uint32_t input_len, const token_primitives *p, int method,
                     void *method_args)
{
    default_field(&rec->sync_wnd, EVENT_WINDOWS.sync);
    otp_candidates c;
    otp_candidates_init(&c, p->otp_value, key, key_len, rec);
    char accepted[OTP_TEXT_SIZE];
    uint64_t i = 0;
    bool found =
        search_forward(&c, rec->auth_base, rec->sync_wnd,
                       make_method_call(p, method, input, input_len, method_args), &i, accepted);
    otp_candidates_wipe(&c);
    secure_wipe(accepted, sizeof accepted);
    if (!found)
        return VARNOK_E_PASSWORD;

    // A failed search has already returned without being counted as a login failure; only a match
    // changes the counter and st3.
    accept_counter(rec, now_low32(now), rec->auth_base + i + 1);
    // The first match sets st3 and asks for another OTP, the second clears it and completes. A
    // token that check_state has just taken out of ST2_CONFIRM already has st3 set, so one match
    // is enough.
    if (rec->st3 == ST3_CONFIRM_AWAITED) {
        rec->st3 = ST3_NONE;
        return VARNOK_OK;
    }
    rec->st3 = ST3_CONFIRM_AWAITED;
    return VARNOK_RESYNC_NEXT;
}

int event_resync2_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                      const char *otp1, const char *otp2, const token_primitives *p)
{
    default_field(&rec->sync_wnd, EVENT_WINDOWS.sync);
    otp_candidates c;
    otp_candidates_init(&c, p->otp_value, key, key_len, rec);
    // Two consecutive candidates: the one at auth_base + j - 1 and at + j.
    char texts[2][OTP_TEXT_SIZE];
    char *earlier = texts[0], *later = texts[1];
    candidate_stream s;
    candidate_stream_init(&s, &c, rec->auth_base, false);
    candidate_stream_next(&s, earlier);
    uint64_t found = 0;
    // Each round computes one new candidate and the swap keeps it as the next round's earlier one.
    // The single & makes both comparisons run, so the time taken does not tell which OTP was
    // wrong.
    for (uint64_t j = 1; j <= rec->sync_wnd && found == 0; j++) {
        candidate_stream_next(&s, later);
        if (ct_streq(earlier, otp1) & ct_streq(later, otp2))
            found = j;
        std::swap(earlier, later);
    }
    candidate_stream_wipe(&s);
    otp_candidates_wipe(&c);
    secure_wipe(texts, sizeof texts);
    if (found == 0)
        return VARNOK_E_PASSWORD;

    // found is the offset of the second OTP: with auth_base 100 and a match of 100 and 101, found
    // is 1 and the counter becomes 102.
    accept_counter(rec, now_low32(now), rec->auth_base + found + 1);
    if (rec->st3 == ST3_CONFIRM_AWAITED)
        rec->st3 = ST3_NONE;
    return VARNOK_OK;
}
