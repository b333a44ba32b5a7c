/*
 * Chooses the key or keys under which a token primitive runs while a key update may be pending,
 * and settles the update by the outcome. The *_run helpers wrap a primitive as a callable that
 * takes only a key; select_both tries the stored key and then k2, while select_derived tries one
 * key derived from the record. An accepted run can commit the new key or cancel the update. The
 * by_method functions pick the plain, both or derived form from the record on each call.
 * Generation has no outcome to judge, so its forms only ask for a refusal first.
 */
#include "engine/key_select.h"

#include "algorithms/secure_memory.h"
#include "engine/challenge_response.h"
#include "engine/frame.h"
#include "engine/key_state.h"
#include "engine/otp_primitives.h"

#include <cstring>

namespace {

// What a verification run under one key changes and the both-keys form
// decides between. The reuse caches belong here too: an OTP or response
// that the stored-key run puts into a cache must not be found there by the
// k2 run, or an old-key OTP would count as accepted by both keys.
struct verification_fields {
    // A field that a primitive changes on success or failure has to be in this list, in save and
    // in restore, or the first run's change leaks into the second. Fields left out, such as
    // sync_wnd, which event_resync_otp fills with its default, keep what a run wrote.
    int32_t drift;
    uint32_t login_err;
    uint32_t st2;
    uint32_t lock_time;
    uint32_t st3;
    uint32_t last_succ;
    uint64_t auth_base;
    uint64_t cr_tmbase;
    uint64_t cr_base;
    uint32_t set_otp;
    char otp[sizeof(pdata::otp)];
    uint32_t set_chp;
    char chlg[sizeof(pdata::chlg)];
    char chp[sizeof(pdata::chp)];

    // The cached passwords are live within their lifetime.
    ~verification_fields() { secure_wipe(this, sizeof *this); }

    // Copies the fields out of the record; restore must mirror it field by field.
    void save(const pdata *rec)
    {
        drift = rec->drift;
        login_err = rec->login_err;
        st2 = rec->st2;
        lock_time = rec->lock_time;
        st3 = rec->st3;
        last_succ = rec->last_succ;
        auth_base = rec->auth_base;
        cr_tmbase = rec->cr_tmbase;
        cr_base = rec->cr_base;
        set_otp = rec->set_otp;
        std::memcpy(otp, rec->otp, sizeof otp);
        set_chp = rec->set_chp;
        std::memcpy(chlg, rec->chlg, sizeof chlg);
        std::memcpy(chp, rec->chp, sizeof chp);
    }

    // Puts back only these fields, so the keys and the update state are not touched by it.
    void restore(pdata *rec) const
    {
        rec->drift = drift;
        rec->login_err = login_err;
        rec->st2 = st2;
        rec->lock_time = lock_time;
        rec->st3 = st3;
        rec->last_succ = last_succ;
        rec->auth_base = auth_base;
        rec->cr_tmbase = cr_tmbase;
        rec->cr_base = cr_base;
        rec->set_otp = set_otp;
        std::memcpy(rec->otp, otp, sizeof otp);
        rec->set_chp = set_chp;
        std::memcpy(rec->chlg, chlg, sizeof chlg);
        std::memcpy(rec->chp, chp, sizeof chp);
    }
};

// run(key, key_len) is the slot's inner primitive under the given key.

template <typename Run>
int with_stored_key(pdata *rec, Run run)
{
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    return run(rec->key, rec->key_len);
}

// Runs the primitive under both keys from the same starting state and keeps the record of the run
// that decided. Unless an update is pending, it is a plain run under the stored key. Both keys
// must have a usable length before either is tried, so a bad k2 refuses the call even if the
// stored key would have matched.
template <typename Run>
int select_both(pdata *rec, Run run)
{
    if (update_state(rec) != UPDATE_PENDING)
        return with_stored_key(rec, run);
    if (!usable_key_length(rec->key_len) || !usable_key_length(rec->k2_len))
        return VARNOK_E_KEY;

    verification_fields before;
    verification_fields after_stored;
    before.save(rec);
    int stored = run(rec->key, rec->key_len);
    after_stored.save(rec);
    // Without this the k2 run would search from a counter the first run had moved and count the
    // same failure twice. With login_err 2 and a wrong OTP, the stored run makes it 3, this sets
    // it back to 2, and the k2 run makes it 3 again. A lock set by the first run is undone in the
    // same way.
    before.restore(rec);
    int pending = run(rec->k2, rec->k2_len);

    bool stored_ok = accepted(stored);
    bool pending_ok = accepted(pending);
    // The record already holds the k2 run's counter and times, so only the key has to be
    // committed.
    if (pending_ok && !stored_ok) {
        commit_new_key(rec, rec->k2, rec->k2_len);
        return pending;
    }
    // The record now holds the failed k2 run, including its counted failure. The stored run's
    // fields must come back, or the accepted OTP would still be open to the next search.
    if (stored_ok && !pending_ok) {
        after_stored.restore(rec);
        cancel_update(rec);
        return stored;
    }
    if (stored_ok && pending_ok) {
        // Nothing tells which key the token holds: decide nothing.
        before.restore(rec);
        return VARNOK_E_PASSWORD;
    }
    // Both runs failed. The record keeps the k2 run's fields, so the attempt counts once, and the
    // update remains pending.
    return pending;
}

// Runs the primitive under the one key derived for the pending update. A committed update goes on
// with the stored key; any other state, or a pending one without k2 data, answers
// VARNOK_E_NO_UPDATE. The stored key is not tried while the update is pending, so an OTP made with
// it fails here.
template <typename Run>
int select_derived(pdata *rec, Run run)
{
    uint32_t state = update_state(rec);
    if (state == UPDATE_COMMITTED)
        return with_stored_key(rec, run);
    if (state != UPDATE_PENDING || rec->k2_len == 0)
        return VARNOK_E_NO_UPDATE;

    wiped_buffer<uint8_t, TOKEN_KEY_MAX> key;
    int r = derive_pending_key(rec, key);
    if (r != VARNOK_OK)
        return r;
    // The derived key has the length of the stored key, not k2_len. One run needs no save and
    // restore.
    r = run(key, rec->key_len);
    // A failed run keeps its counted failure but does not cancel the update, so a later OTP can
    // still commit the key.
    if (accepted(r))
        commit_new_key(rec, key, rec->key_len);
    return r;
}

// Returns one of three functions without calling it. They share the type F, so the forms of a slot
// must keep identical signatures. A selection that is neither both nor derived gets the plain
// form.
template <typename F>
F form_for(const pdata *rec, F plain, F both, F derived)
{
    switch (key_selection_of(rec)) {
    case KEYSEL_BOTH: return both;
    case KEYSEL_DERIVED: return derived;
    default: return plain;
    }
}

auto verify_otp_run(varnok_time_t now, pdata *rec, const char *input, uint32_t input_len,
                    const token_primitives *p, int method, void *method_args)
{
    // The capture copies the pointers, not what they point to, so both runs of select_both work on
    // the caller's record and the same method_args.
    return [=](const uint8_t *key, uint32_t key_len) {
        return p->verify_otp(now, key, key_len, rec, input, input_len, p, method, method_args);
    };
}

auto resync_otp_run(varnok_time_t now, pdata *rec, const char *otp, const token_primitives *p)
{
    return [=](const uint8_t *key, uint32_t key_len) {
        // A resync compares the OTP itself, so the plain method is passed whatever password method
        // the login uses.
        return p->resync_otp(now, key, key_len, rec, otp, 0, p, METHOD_PLAIN, nullptr);
    };
}

auto resync2_otp_run(varnok_time_t now, pdata *rec, const char *otp1, const char *otp2,
                     const token_primitives *p)
{
    return [=](const uint8_t *key, uint32_t key_len) {
        // Both OTPs are checked under the same key within one run; a pair split between the old
        // and new key matches neither.
        return p->resync2_otp(now, key, key_len, rec, otp1, otp2, p);
    };
}

auto verify_response_run(varnok_time_t now, pdata *rec, const char *response, const char *challenge,
                         int purpose, const token_primitives *p)
{
    return [=](const uint8_t *key, uint32_t key_len) {
        return p->verify_response(now, key, key_len, rec, response, challenge, purpose);
    };
}

} // namespace

// ---- Slot 1 ----------------------------------------------------------------

int gen_otp_keysel_time(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out)
{
    return form_for(rec, time_gen_otp, time_gen_otp_a, time_gen_otp_b)(now, rec, otp_value, out);
}

int gen_otp_keysel_event(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out)
{
    // The selection is read from the record at each call, so a change of it takes effect without
    // another table of primitives.
    return form_for(rec, event_gen_otp, event_gen_otp_a, event_gen_otp_b)(now, rec, otp_value, out);
}

// ---- Slot 3 ----------------------------------------------------------------

int verify_otp_keysel_both(varnok_time_t now, pdata *rec, const char *input, uint32_t input_len,
                           const token_primitives *p, int method, void *method_args)
{
    // The run may happen twice for one login, so a method's compare must give the same answer for
    // the same candidate both times; prepare and finish stay outside in check_with_method.
    return select_both(rec, verify_otp_run(now, rec, input, input_len, p, method, method_args));
}

int verify_otp_keysel_derived(varnok_time_t now, pdata *rec, const char *input, uint32_t input_len,
                              const token_primitives *p, int method, void *method_args)
{
    return select_derived(rec, verify_otp_run(now, rec, input, input_len, p, method, method_args));
}

int verify_otp_keysel_by_method(varnok_time_t now, pdata *rec, const char *input,
                                uint32_t input_len, const token_primitives *p, int method,
                                void *method_args)
{
    return form_for(rec, verify_otp_keysel_plain, verify_otp_keysel_both,
                    verify_otp_keysel_derived)(now, rec, input, input_len, p, method, method_args);
}

// ---- Slot 5 ----------------------------------------------------------------

int resync_otp_keysel_both(varnok_time_t now, pdata *rec, const char *otp,
                           const token_primitives *p)
{
    // A first resync match that asks for a further OTP changes st3 and the counter, which is why
    // both are among the saved fields.
    return select_both(rec, resync_otp_run(now, rec, otp, p));
}

int resync_otp_keysel_derived(varnok_time_t now, pdata *rec, const char *otp,
                              const token_primitives *p)
{
    return select_derived(rec, resync_otp_run(now, rec, otp, p));
}

int resync_otp_keysel_by_method(varnok_time_t now, pdata *rec, const char *otp,
                                const token_primitives *p)
{
    return form_for(rec, resync_otp_keysel_plain, resync_otp_keysel_both,
                    resync_otp_keysel_derived)(now, rec, otp, p);
}

// ---- Slot 7 ----------------------------------------------------------------

int resync2_otp_keysel_both(varnok_time_t now, pdata *rec, const char *otp1, const char *otp2,
                            const token_primitives *p)
{
    // Two OTPs in a row are checked in one call, under the stored key and then under k2.
    return select_both(rec, resync2_otp_run(now, rec, otp1, otp2, p));
}

int resync2_otp_keysel_derived(varnok_time_t now, pdata *rec, const char *otp1, const char *otp2,
                               const token_primitives *p)
{
    return select_derived(rec, resync2_otp_run(now, rec, otp1, otp2, p));
}

int resync2_otp_keysel_by_method(varnok_time_t now, pdata *rec, const char *otp1, const char *otp2,
                                 const token_primitives *p)
{
    return form_for(rec, resync2_otp_keysel_plain, resync2_otp_keysel_both,
                    resync2_otp_keysel_derived)(now, rec, otp1, otp2, p);
}

// ---- Slot 10 ---------------------------------------------------------------

int verify_response_keysel_both(varnok_time_t now, pdata *rec, const char *response,
                                const char *challenge, int purpose, const token_primitives *p)
{
    // The response cache is saved and restored with the other fields, so the k2 run starts without
    // what the stored run put there.
    return select_both(rec, verify_response_run(now, rec, response, challenge, purpose, p));
}

int verify_response_keysel_derived(varnok_time_t now, pdata *rec, const char *response,
                                   const char *challenge, int purpose, const token_primitives *p)
{
    return select_derived(rec, verify_response_run(now, rec, response, challenge, purpose, p));
}

int verify_response_keysel_by_method(varnok_time_t now, pdata *rec, const char *response,
                                     const char *challenge, int purpose, const token_primitives *p)
{
    return form_for(rec, verify_response_keysel_plain, verify_response_keysel_both,
                    verify_response_keysel_derived)(now, rec, response, challenge, purpose, p);
}

// ---- Slot 12 ---------------------------------------------------------------

int gen_response_keysel_both(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                             int *digits_out, const char *challenge, int purpose)
{
    // Generation makes no second run and has no commit or cancel step of its own; a refusal
    // returns before out and digits_out are passed on.
    int r = generation_refusal(rec, KEYSEL_BOTH);
    if (r != VARNOK_OK)
        return r;
    return gen_response_keysel_plain(p, now, rec, out, digits_out, challenge, purpose);
}

int gen_response_keysel_derived(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                                int *digits_out, const char *challenge, int purpose)
{
    // As in the both form, but the refusal is judged for the derived selection.
    int r = generation_refusal(rec, KEYSEL_DERIVED);
    if (r != VARNOK_OK)
        return r;
    return gen_response_keysel_plain(p, now, rec, out, digits_out, challenge, purpose);
}

int gen_response_keysel_by_method(const token_primitives *p, varnok_time_t now, pdata *rec,
                                  char *out, int *digits_out, const char *challenge, int purpose)
{
    return form_for(rec, gen_response_keysel_plain, gen_response_keysel_both,
                    gen_response_keysel_derived)(p, now, rec, out, digits_out, challenge, purpose);
}
