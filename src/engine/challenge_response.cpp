#include "engine/challenge_response.h"

#include "algorithms/challenge_suite.h"
#include "algorithms/ocra.h"
#include "algorithms/ocra_draft.h"
#include "algorithms/sm3_challenge_suite.h"
#include "engine/frame.h"
#include "engine/otp_search.h"
#include "engine/record_vocabulary.h"
#include "engine/response_cache.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t DEFAULT_COUNTER_WINDOW = 40;

// The operations of one engine that the forms below use, on an opaque
// handle.
struct cr_engine {
    // Answers NULL when the suite is refused; gen_challenge calls it with a NULL key of length 0.
    void *(*make)(const char *suite, const uint8_t *key, uint32_t key_len);
    void (*release)(void *h);
    int (*has_counter)(void *h);
    int (*set_counter)(void *h, uint64_t counter);
    // The macro below leaves this slot null, so a table is complete only after with_counter has
    // filled it.
    uint64_t (*counter)(void *h);
    int (*has_time)(void *h);
    uint32_t (*time_step)(void *h);
    int (*set_time)(void *h, uint64_t seconds);
    // Answers the time as a step count, although set_time takes seconds; the record's cr_tmbase is
    // compared with this count.
    uint64_t (*time)(void *h);
    int (*set_question)(void *h, const char *q, uint32_t len);
    char *(*compute)(void *h, char *out, int *digits_out);
    // 0 means a match, and the handle then stands at the matching counter and step, which the
    // forms read back through counter and time.
    int (*verify)(void *h, uint32_t counter_window, uint32_t time_window, const char *response);
    char *(*gen_question)(void *h, char *out, uint32_t *len);
};

// opaque<f>::call is the engine function f taking the handle as void *.
template <auto F>
struct opaque;
// Deduces the handle type from the engine function's first parameter, so functions over different
// handle types all fit the same table slots.
template <typename H, typename R, typename... A, R (*F)(H *, A...)>
struct opaque<F> {
    // The cast holds only for a handle made by the same engine, so a handle must stay paired with
    // the table that opened it.
    static R call(void *h, A... a) { return F(static_cast<H *>(h), a...); }
};

// The three engines name their operations alike under their own prefix.
#define CR_ENGINE(prefix)                                                                          \
    {                                                                                              \
        [](const char *s, const uint8_t *k, uint32_t n) -> void * {                                \
            return prefix##_new(s, k, n);                                                          \
        },                                                                                         \
            opaque<prefix##_free>::call, opaque<prefix##_has_counter>::call,                       \
            opaque<prefix##_set_counter>::call, nullptr, opaque<prefix##_has_time>::call,          \
            opaque<prefix##_get_time_step>::call, opaque<prefix##_set_time>::call,                 \
            opaque<prefix##_get_time>::call, opaque<prefix##_set_question>::call,                  \
            opaque<prefix##_compute>::call, opaque<prefix##_verify>::call,                         \
            opaque<prefix##_gen_question>::call,                                                   \
    }

// Works on a by-value copy, which lets each table be completed as a compile-time constant.
constexpr cr_engine with_counter(cr_engine e, uint64_t (*counter)(void *))
{
    e.counter = counter;
    return e;
}

constexpr cr_engine ocra_engine = with_counter(CR_ENGINE(ocra), opaque<ocra_get_counter>::call);
constexpr cr_engine dft_engine =
    with_counter(CR_ENGINE(ocradft), opaque<ocradft_get_counter>::call);
// The SM3 suite keeps a 32-bit counter.
constexpr cr_engine sm3_engine = with_counter(CR_ENGINE(sm3ocra), [](void *h) -> uint64_t {
    // The slot's pointer type demands a uint64_t result, so the value is widened here;
    // matched_counter restores the upper half that such a counter lacks.
    return sm3ocra_get_counter(static_cast<sm3ocra_handle *>(h));
});

#undef CR_ENGINE

// Only the question setter differs from the table passed in, so handles are made, searched and
// released just as before.
constexpr cr_engine with_unchecked_question(cr_engine e)
{
    e.set_question = opaque<sm3ocra_set_question_unchecked>::call;
    return e;
}

// Digest questions are hexadecimal whatever the suite's question format.
constexpr cr_engine sm3_unchecked_engine = with_unchecked_question(sm3_engine);

// One engine handle, released when the call ends whatever it answers.
class engine_handle {
public:
    explicit engine_handle(const cr_engine &e) : e_(e), h_(nullptr) {}
    // Runs on every return path of the functions below, so their early error returns need no
    // release of their own.
    ~engine_handle()
    {
        if (h_ != nullptr)
            e_.release(h_);
    }
    // A copy would release the same handle a second time.
    engine_handle(const engine_handle &) = delete;
    engine_handle &operator=(const engine_handle &) = delete;

    // Meant for one call per object: a second would overwrite h_ without releasing the first
    // handle.
    bool open(const char *suite, const uint8_t *key, uint32_t key_len)
    {
        h_ = e_.make(suite, key, key_len);
        return h_ != nullptr;
    }
    void *get() const { return h_; }

private:
    // Held by reference, so the table must outlive the handle; the tables above are namespace
    // constants and do.
    const cr_engine &e_;
    void *h_;
};

// Questions longer than any suite takes are refused by the engine as well;
// the bound keeps the length scan short on hostile input, one past the
// longest question so that a longer one is still seen as too long.
uint32_t question_length(const char *q)
{
    return static_cast<uint32_t>(strnlen(q, CHALLENGE_Q_MAX + 1));
}

// The engine's time input: now moved by drift whole steps, the product
// taken in 32-bit signed arithmetic.
uint64_t drifted_seconds(varnok_time_t now, uint32_t step, int32_t drift)
{
    int32_t moved = drift_seconds(drift, step);
    // Widening through int64_t keeps the sign, so a negative drift subtracts by wraparound: step
    // 60 and drift -2 give -120, and 1000000 becomes 999880.
    return static_cast<uint64_t>(now) + static_cast<uint64_t>(static_cast<int64_t>(moved));
}

// The step length comes from the opened suite and not from rec->x, so drift counts the suite's own
// steps.
void set_drifted_time(const cr_engine &e, void *h, varnok_time_t now, const pdata *rec)
{
    e.set_time(h, drifted_seconds(now, e.time_step(h), rec->drift));
}

// Both time-based forms run this before verify_window, so that the window is worked out from a
// record with its defaults in place.
void default_time_windows(pdata *rec)
{
    verification_defaults(rec, TIME_WINDOWS);
    default_field(&rec->x, DEFAULT_TIME_STEP);
}

// The default goes into the record itself, so it stays there even if the response is then
// rejected.
uint32_t counter_window(pdata *rec)
{
    default_field(&rec->cr_auth_wnd, DEFAULT_COUNTER_WINDOW);
    return rec->cr_auth_wnd;
}

// The engines take 32-bit windows.
uint32_t engine_window(uint64_t n)
{
    // A plain cast would keep only the low half and turn a window of 0x100000001 into 1.
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

// ---- gen_response ------------------------------------------------------

enum counter_source { COUNTER_CR_BASE, COUNTER_AUTH_BASE, COUNTER_IN_STEP };

int gen_response(const cr_engine &e, counter_source source, varnok_time_t now, const pdata *rec,
                 const char *suite, const uint8_t *key, uint32_t key_len, const char *challenge,
                 char *out, int *digits_out)
{
    engine_handle h(e);
    if (!h.open(suite, key, key_len))
        return VARNOK_E_SUITE;
    switch (source) {
    case COUNTER_CR_BASE:
    case COUNTER_AUTH_BASE:
        e.set_counter(h.get(), source == COUNTER_CR_BASE ? rec->cr_base : rec->auth_base);
        if (e.has_time(h.get()))
            set_drifted_time(e, h.get(), now, rec);
        break;
    case COUNTER_IN_STEP: {
        // The time must be set before the comparison below, which reads the step back from the
        // handle.
        set_drifted_time(e, h.get(), now, rec);
        uint64_t counter = 0;
        // Continues where verify_step left off in this step: with cr_auth_wnd 40, a cr_base of 3
        // gives counter 3 and a cr_base of 50 gives 40. In another step the count starts again at
        // 0.
        if (e.time(h.get()) == rec->cr_tmbase)
            counter = rec->cr_base < rec->cr_auth_wnd ? rec->cr_base : rec->cr_auth_wnd;
        e.set_counter(h.get(), counter);
        break;
    }
    }
    if (challenge == nullptr || e.set_question(h.get(), challenge, question_length(challenge)) != 0)
        return VARNOK_E_INPUT;
    // Leaves an empty string in out should compute write nothing.
    if (out != nullptr)
        out[0] = '\0';
    e.compute(h.get(), out, digits_out);
    return VARNOK_OK;
}

// ---- verify_response -----------------------------------------------------

// What a form passes to the common end of a time-based match.
struct time_match {
    uint64_t step;      // the matching time-step count T
    int32_t offset;     // T - T0
    uint64_t reference; // the later of auth_base and cr_tmbase before the call
    // Kept in 64 bits, before engine_window caps it for the engine.
    uint64_t window;    // the search window n
};

// The call a verifying form continues once the question is set.
struct verify_call {
    const cr_engine &e;
    // Borrowed from the engine_handle in verify_response and valid only until the form returns.
    void *h;
    varnok_time_t now;
    uint32_t now32;
    pdata *rec;
    const char *response;
    const char *challenge;
};

typedef int (*verify_form)(const verify_call &c);

// A match at step T of a search that started at t0, taken against the
// record as it was before the call.
time_match time_match_at(const pdata *rec, uint64_t step, uint64_t t0, uint64_t window)
{
    // The difference wraps and is read back as signed, so step 100 against t0 103 gives -3. The
    // reference has to be taken here, because accept_time_match overwrites cr_tmbase.
    return {step, static_cast<int32_t>(static_cast<uint32_t>(step - t0)),
            rec->auth_base > rec->cr_tmbase ? rec->auth_base : rec->cr_tmbase, window};
}

// Next-response mode, drift and success of a time-based match that passed
// the replay check.
int accept_time_match(const verify_call &c, const time_match &m)
{
    pdata *rec = c.rec;
    // Stored before either early return, so a response answered with VARNOK_NEXT_REQUIRED is used
    // up too.
    rec->cr_tmbase = m.step;
    // Not the OTP verification's rule (n / 2 - medium_wnd / 2), on purpose:
    // the difference is halved, so with an even window and an odd medium_wnd
    // the inner part is one step narrower here. Each keeps the answers its
    // stored tokens have always had.
    bool outer = rec->last_succ != 0 && (m.window - rec->medium_wnd) / 2 < magnitude(m.offset);
    if (rec->st3 == ST3_CONFIRM_AWAITED) {
        // The confirming response must lie at most auth_wnd steps past the reference: from 100
        // with auth_wnd 5, step 105 confirms and 106 does not. In that case st3 stays set, and the
        // next try is measured from the step just stored.
        if (m.reference + rec->auth_wnd < m.step)
            return VARNOK_NEXT_REQUIRED;
        rec->st3 = ST3_NONE;
    } else if (outer) {
        rec->st3 = ST3_CONFIRM_AWAITED;
        return VARNOK_NEXT_REQUIRED;
    }
    // The search started from a time already moved by the old drift, so the offset is a correction
    // to add to it and not a new drift. An exact hit leaves drift and drft_time alone.
    if (m.offset != 0) {
        rec->drift = add_drift(rec->drift, m.offset);
        rec->drft_time = c.now32;
    }
    rec->login_err = 0;
    rec->last_succ = c.now32;
    // Reached only on full acceptance, so a response still awaiting confirmation is not put in the
    // reuse cache.
    response_cache_store(rec, c.now32, c.challenge, c.response);
    return VARNOK_OK;
}

// The counter of a match, taken as an offset from where the search began so
// that an engine keeping only 32 bits of it cannot move a counter back; a
// suite without counter had only c0 to try.
uint64_t matched_counter(const verify_call &c, uint64_t c0)
{
    if (!c.e.has_counter(c.h))
        return c0;
    // With c0 0x100000005 and an engine reporting 8, the low 32 bits of the difference are 3,
    // which gives 0x100000008.
    return c0 + static_cast<uint32_t>(c.e.counter(c.h) - c0);
}

// Counter from cr_base and/or time, as the suite names them.
int verify_general(const verify_call &c)
{
    pdata *rec = c.rec;
    bool has_counter = c.e.has_counter(c.h) != 0;
    bool has_time = c.e.has_time(c.h) != 0;
    uint32_t cw = 0;
    uint64_t c0 = rec->cr_base;
    if (has_counter) {
        cw = counter_window(rec);
        c.e.set_counter(c.h, c0);
    }
    uint64_t window = 0, t0 = 0;
    if (has_time) {
        default_time_windows(rec);
        window = verify_window(rec, c.now32);
        set_drifted_time(c.e, c.h, c.now, rec);
        // Read before verify, which moves the handle's time to the matching step; the offset is
        // measured from this value.
        t0 = c.e.time(c.h);
    }
    if (c.e.verify(c.h, cw, engine_window(window), c.response) != 0)
        return count_failure(rec, c.now32, VARNOK_E_PASSWORD);
    // Built for suites without time as well, but used only when has_time is set.
    time_match m = time_match_at(rec, c.e.time(c.h), t0, window);
    // A counter lets several responses share a step.
    if (has_time && (rec->auth_base > m.step ||
                     (has_counter ? rec->cr_tmbase > m.step : rec->cr_tmbase >= m.step)))
        return count_failure(rec, c.now32, VARNOK_E_REPLAY);
    // One past the match, so the next search starts beyond the counter just used, even when
    // accept_time_match goes on to ask for another response.
    if (has_counter)
        rec->cr_base = matched_counter(c, c0) + 1;
    if (!has_time)
        return VARNOK_OK;
    return accept_time_match(c, m);
}

// The counter searched from auth_base like an event OTP; no time.
int verify_event(const verify_call &c)
{
    pdata *rec = c.rec;
    verification_defaults(rec, EVENT_WINDOWS);
    // Saved because the field is overwritten before the test that needs the earlier value.
    uint32_t last_succ = rec->last_succ;
    uint64_t n = verify_window(rec, c.now32);
    uint64_t c0 = rec->auth_base;
    c.e.set_counter(c.h, c0);
    if (c.e.verify(c.h, engine_window(n), 0, c.response) != 0)
        return count_failure(rec, c.now32, VARNOK_E_PASSWORD);
    uint64_t counter = matched_counter(c, c0);
    // The record moves on before the window test, so after VARNOK_NEXT_REQUIRED the very next
    // counter is found at offset 0.
    rec->auth_base = counter + 1;
    rec->login_err = 0;
    rec->last_succ = c.now32;
    // Only the far end of the window needs a second response: with n 20 and medium_wnd 5, offsets
    // up to 15 are accepted at once and 16 is not. A first success skips the test.
    if (last_succ != 0 && counter - c0 > n - rec->medium_wnd)
        return VARNOK_NEXT_REQUIRED;
    response_cache_store(rec, c.now32, c.challenge, c.response);
    return VARNOK_OK;
}

// The time step with a counter inside it, counted from 0 in each step.
int verify_step(const verify_call &c)
{
    pdata *rec = c.rec;
    uint32_t cw = counter_window(rec);
    c.e.set_counter(c.h, 0);
    default_time_windows(rec);
    uint64_t window = verify_window(rec, c.now32);
    set_drifted_time(c.e, c.h, c.now, rec);
    uint64_t t0 = c.e.time(c.h);
    if (c.e.verify(c.h, cw, engine_window(window), c.response) != 0)
        return count_failure(rec, c.now32, VARNOK_E_PASSWORD);
    time_match m = time_match_at(rec, c.e.time(c.h), t0, window);
    uint64_t counter = matched_counter(c, 0);
    // Step and counter are ordered as a pair. After a match at step 500 with counter 2, cr_base is
    // 3, so step 500 refuses counter 2 but takes 3, and step 501 may begin at 0 again.
    if (rec->auth_base > m.step || rec->cr_tmbase > m.step ||
        (m.step == rec->cr_tmbase && counter < rec->cr_base))
        return count_failure(rec, c.now32, VARNOK_E_REPLAY);
    // Has meaning only together with cr_tmbase, which accept_time_match sets to the matching step
    // next.
    rec->cr_base = counter + 1;
    return accept_time_match(c, m);
}

// The start every form shares: the suite, the challenge, the reuse cache,
// the x default and the handle with its question; then the form.
int verify_response(const cr_engine &e, verify_form form, varnok_time_t now, const uint8_t *key,
                    uint32_t key_len, pdata *rec, const char *response, const char *challenge,
                    int purpose)
{
    uint32_t now32 = now_low32(now);
    const char *suite = suite_for_purpose(rec, purpose);
    if (suite[0] == '\0')
        return VARNOK_E_UNSUPPORTED;
    if (challenge == nullptr)
        return VARNOK_E_INPUT;
    // Comes before any engine work: a repeat accepted here leaves counters and steps alone,
    // whereas the forms would look for it beyond its own position or count it as a replay.
    if (response_cache_reuse(rec, now32, challenge, response))
        return VARNOK_OK;
    default_field(&rec->x, DEFAULT_TIME_STEP);
    engine_handle h(e);
    if (!h.open(suite, key, key_len))
        return VARNOK_E_SUITE;
    if (e.set_question(h.get(), challenge, question_length(challenge)) != 0)
        return VARNOK_E_INPUT;
    // The handle outlives the form's call and is released once its answer has been worked out.
    return form({e, h.get(), now, now32, rec, response, challenge});
}

// Needs no token key, since the suite alone determines the question's format; the handle is
// therefore opened without one.
int gen_challenge(const cr_engine &e, const char *suite, char *out)
{
    if (suite == nullptr || suite[0] == '\0')
        return VARNOK_E_UNSUPPORTED;
    engine_handle h(e);
    if (!h.open(suite, nullptr, 0))
        return VARNOK_E_SUITE;
    if (e.gen_question(h.get(), out, nullptr) == nullptr)
        return VARNOK_E_INPUT;
    return VARNOK_OK;
}

} // namespace

// The result is the record's own suite and not a copy, so it follows later changes to the record.
const char *suite_for_purpose(const pdata *rec, int purpose)
{
    if (purpose == PURPOSE_CHALLENGE)
        return rec->cr_suite;
    if (purpose == PURPOSE_HA)
        return rec->ha_suite;
    return rec->sig_suite;
}

int response_suite(const pdata *rec, int purpose, const char **suite)
{
    // The key is judged first, so a record lacking both a usable key and a suite answers
    // VARNOK_E_KEY, with *suite left unset.
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    *suite = suite_for_purpose(rec, purpose);
    return (*suite)[0] == '\0' ? VARNOK_E_UNSUPPORTED : VARNOK_OK;
}

int gen_response_keysel_plain(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                              int *digits_out, const char *challenge, int purpose)
{
    const char *suite;
    int r = response_suite(rec, purpose, &suite);
    if (r != VARNOK_OK)
        return r;
    // The generator is taken from p, which lets one function serve every type whose table supplies
    // its own gen_response.
    return p->gen_response(now, rec, suite, rec->key, rec->key_len, challenge, out, digits_out);
}

int verify_response_keysel_plain(varnok_time_t now, pdata *rec, const char *response,
                                 const char *challenge, int purpose, const token_primitives *p)
{
    // The suite is not checked here, because verify_response above answers for an empty one
    // itself.
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    return p->verify_response(now, rec->key, rec->key_len, rec, response, challenge, purpose);
}

// Gives each pairing a plain function of the slot's signature; the record arrives as a mutable
// pointer but is handed on as const.
#define CR_GEN_RESPONSE(name, engine, source)                                                      \
    int name(varnok_time_t now, pdata *rec, const char *suite, const uint8_t *key,                 \
             uint32_t key_len, const char *challenge, char *out, int *digits_out)                  \
    {                                                                                              \
        return gen_response(engine, source, now, rec, suite, key, key_len, challenge, out,         \
                            digits_out);                                                           \
    }

CR_GEN_RESPONSE(cr_gen_response_ocra, ocra_engine, COUNTER_CR_BASE)
CR_GEN_RESPONSE(cr_gen_response_dft, dft_engine, COUNTER_CR_BASE)
CR_GEN_RESPONSE(cr_gen_response_sm3, sm3_engine, COUNTER_CR_BASE)
CR_GEN_RESPONSE(cr_gen_response_event_ocra, ocra_engine, COUNTER_AUTH_BASE)
CR_GEN_RESPONSE(cr_gen_response_event_sm3, sm3_engine, COUNTER_AUTH_BASE)
CR_GEN_RESPONSE(cr_gen_response_step_ocra, ocra_engine, COUNTER_IN_STEP)
CR_GEN_RESPONSE(cr_gen_response_step_sm3, sm3_engine, COUNTER_IN_STEP)
CR_GEN_RESPONSE(cr_gen_response_step_sm3_unchecked, sm3_unchecked_engine, COUNTER_IN_STEP)

#undef CR_GEN_RESPONSE

#define CR_VERIFY(name, form, engine)                                                              \
    int name(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,                  \
             const char *response, const char *challenge, int purpose)                             \
    {                                                                                              \
        return verify_response(engine, form, now, key, key_len, rec, response, challenge,          \
                               purpose);                                                           \
    }

CR_VERIFY(cr_verify_ocra, verify_general, ocra_engine)
CR_VERIFY(cr_verify_dft, verify_general, dft_engine)
CR_VERIFY(cr_verify_sm3, verify_general, sm3_engine)
CR_VERIFY(cr_verify_event_ocra, verify_event, ocra_engine)
CR_VERIFY(cr_verify_event_sm3, verify_event, sm3_engine)
CR_VERIFY(cr_verify_step_ocra, verify_step, ocra_engine)
CR_VERIFY(cr_verify_step_sm3, verify_step, sm3_engine)
CR_VERIFY(cr_verify_step_sm3_unchecked, verify_step, sm3_unchecked_engine)

#undef CR_VERIFY

int cr_gen_challenge_ocra(pdata *, const char *suite, char *out)
{
    // The record parameter is unnamed because the question depends on the suite alone.
    return gen_challenge(ocra_engine, suite, out);
}

int cr_gen_challenge_sm3(pdata *, const char *suite, char *out)
{
    return gen_challenge(sm3_engine, suite, out);
}
