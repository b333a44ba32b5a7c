#include "engine/challenge_response.h"

#include "algorithms/ocra.h"
#include "algorithms/ocradft.h"
#include "algorithms/sm3ocra.h"
#include "engine/frame.h"
#include "engine/otp_search.h"
#include "engine/response_cache.h"

#include <cstring>

namespace {

constexpr uint32_t DEFAULT_COUNTER_WINDOW = 40;

// The operations of one engine that the forms below use, on an opaque
// handle.
struct cr_engine {
    void *(*make)(const char *suite, const uint8_t *key, uint32_t key_len);
    void (*release)(void *h);
    int (*has_counter)(void *h);
    void (*set_counter)(void *h, uint64_t counter);
    uint64_t (*counter)(void *h);
    int (*has_time)(void *h);
    uint32_t (*time_step)(void *h);
    void (*set_time)(void *h, uint64_t seconds);
    uint64_t (*time)(void *h);
    int (*set_question)(void *h, const char *q, uint32_t len);
    void (*compute)(void *h, char *out, int *digits_out);
    int (*verify)(void *h, uint32_t counter_window, uint32_t time_window, const char *response);
    char *(*gen_question)(void *h, char *out);
};

template <typename H> H *as(void *h)
{
    return static_cast<H *>(h);
}

constexpr cr_engine ocra_engine = {
    [](const char *s, const uint8_t *k, uint32_t n) -> void * { return ocra_new(s, k, n); },
    [](void *h) { ocra_free(as<ocra_handle>(h)); },
    [](void *h) { return ocra_has_counter(as<ocra_handle>(h)); },
    [](void *h, uint64_t c) { ocra_set_counter(as<ocra_handle>(h), c); },
    [](void *h) { return ocra_get_counter(as<ocra_handle>(h)); },
    [](void *h) { return ocra_has_time(as<ocra_handle>(h)); },
    [](void *h) { return ocra_get_time_step(as<ocra_handle>(h)); },
    [](void *h, uint64_t s) { ocra_set_time(as<ocra_handle>(h), s); },
    [](void *h) { return ocra_get_time(as<ocra_handle>(h)); },
    [](void *h, const char *q, uint32_t n) { return ocra_set_question(as<ocra_handle>(h), q, n); },
    [](void *h, char *out, int *d) { ocra_compute(as<ocra_handle>(h), out, d); },
    [](void *h, uint32_t cw, uint32_t tw, const char *r) {
        return ocra_verify(as<ocra_handle>(h), cw, tw, r);
    },
    [](void *h, char *out) { return ocra_gen_question(as<ocra_handle>(h), out, nullptr); },
};

constexpr cr_engine dft_engine = {
    [](const char *s, const uint8_t *k, uint32_t n) -> void * { return ocradft_new(s, k, n); },
    [](void *h) { ocradft_free(as<ocradft_handle>(h)); },
    [](void *h) { return ocradft_has_counter(as<ocradft_handle>(h)); },
    [](void *h, uint64_t c) { ocradft_set_counter(as<ocradft_handle>(h), c); },
    [](void *h) { return ocradft_get_counter(as<ocradft_handle>(h)); },
    [](void *h) { return ocradft_has_time(as<ocradft_handle>(h)); },
    [](void *h) { return ocradft_get_time_step(as<ocradft_handle>(h)); },
    [](void *h, uint64_t s) { ocradft_set_time(as<ocradft_handle>(h), s); },
    [](void *h) { return ocradft_get_time(as<ocradft_handle>(h)); },
    [](void *h, const char *q, uint32_t n) {
        return ocradft_set_question(as<ocradft_handle>(h), q, n);
    },
    [](void *h, char *out, int *d) { ocradft_compute(as<ocradft_handle>(h), out, d); },
    [](void *h, uint32_t cw, uint32_t tw, const char *r) {
        return ocradft_verify(as<ocradft_handle>(h), cw, tw, r);
    },
    [](void *h, char *out) { return ocradft_gen_question(as<ocradft_handle>(h), out, nullptr); },
};

constexpr cr_engine sm3_engine = {
    [](const char *s, const uint8_t *k, uint32_t n) -> void * { return sm3ocra_new(s, k, n); },
    [](void *h) { sm3ocra_free(as<sm3ocra_handle>(h)); },
    [](void *h) { return sm3ocra_has_counter(as<sm3ocra_handle>(h)); },
    [](void *h, uint64_t c) { sm3ocra_set_counter(as<sm3ocra_handle>(h), c); },
    [](void *h) { return static_cast<uint64_t>(sm3ocra_get_counter(as<sm3ocra_handle>(h))); },
    [](void *h) { return sm3ocra_has_time(as<sm3ocra_handle>(h)); },
    [](void *h) { return sm3ocra_get_time_step(as<sm3ocra_handle>(h)); },
    [](void *h, uint64_t s) { sm3ocra_set_time(as<sm3ocra_handle>(h), s); },
    [](void *h) { return sm3ocra_get_time(as<sm3ocra_handle>(h)); },
    [](void *h, const char *q, uint32_t n) {
        return sm3ocra_set_question(as<sm3ocra_handle>(h), q, n);
    },
    [](void *h, char *out, int *d) { sm3ocra_compute(as<sm3ocra_handle>(h), out, d); },
    [](void *h, uint32_t cw, uint32_t tw, const char *r) {
        return sm3ocra_verify(as<sm3ocra_handle>(h), cw, tw, r);
    },
    [](void *h, char *out) { return sm3ocra_gen_question(as<sm3ocra_handle>(h), out, nullptr); },
};

constexpr cr_engine with_unchecked_question(cr_engine e)
{
    e.set_question = [](void *h, const char *q, uint32_t n) {
        return sm3ocra_set_question_unchecked(as<sm3ocra_handle>(h), q, n);
    };
    return e;
}

// Digest questions are hexadecimal whatever the suite's question format.
constexpr cr_engine sm3_unchecked_engine = with_unchecked_question(sm3_engine);

// One engine handle, released when the call ends whatever it answers.
class engine_handle {
public:
    explicit engine_handle(const cr_engine &e) : e_(e), h_(nullptr) {}
    engine_handle(const cr_engine &e, const char *suite, const uint8_t *key, uint32_t key_len)
        : e_(e), h_(e.make(suite, key, key_len))
    {
    }
    ~engine_handle()
    {
        if (h_ != nullptr)
            e_.release(h_);
    }
    engine_handle(const engine_handle &) = delete;
    engine_handle &operator=(const engine_handle &) = delete;

    bool open(const char *suite, const uint8_t *key, uint32_t key_len)
    {
        h_ = e_.make(suite, key, key_len);
        return h_ != nullptr;
    }
    bool made() const { return h_ != nullptr; }
    void *get() const { return h_; }

private:
    const cr_engine &e_;
    void *h_;
};

// Questions longer than any suite takes are refused by the engine as well;
// the bound keeps the length scan short on hostile input.
uint32_t question_length(const char *q)
{
    return static_cast<uint32_t>(strnlen(q, 65));
}

// The engine's time input: now moved by drift whole steps, the product
// taken in 32-bit signed arithmetic.
uint64_t drifted_seconds(varnok_time_t now, uint32_t step, int32_t drift)
{
    int32_t moved = static_cast<int32_t>(step * static_cast<uint32_t>(drift));
    return static_cast<uint64_t>(now) + static_cast<uint64_t>(static_cast<int64_t>(moved));
}

void set_drifted_time(const cr_engine &e, void *h, varnok_time_t now, const pdata *rec)
{
    e.set_time(h, drifted_seconds(now, e.time_step(h), rec->drift));
}

void default_time_windows(pdata *rec)
{
    verification_defaults(rec, TIME_WINDOWS);
    default_field(&rec->x, DEFAULT_TIME_STEP);
}

uint32_t counter_window(pdata *rec)
{
    default_field(&rec->cr_auth_wnd, DEFAULT_COUNTER_WINDOW);
    return rec->cr_auth_wnd;
}

// The engines take 32-bit windows.
uint32_t engine_window(uint64_t n)
{
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

// ---- gen_response ------------------------------------------------------

enum counter_source { COUNTER_CR_BASE, COUNTER_AUTH_BASE, COUNTER_IN_STEP };

int gen_response(const cr_engine &e, counter_source source, varnok_time_t now, const pdata *rec,
                 const char *suite, const uint8_t *key, uint32_t key_len, const char *challenge,
                 char *out, int *digits_out)
{
    engine_handle h(e, suite, key, key_len);
    if (!h.made())
        return VARNOK_E_SUITE;
    switch (source) {
    case COUNTER_CR_BASE:
    case COUNTER_AUTH_BASE:
        e.set_counter(h.get(), source == COUNTER_CR_BASE ? rec->cr_base : rec->auth_base);
        if (e.has_time(h.get()))
            set_drifted_time(e, h.get(), now, rec);
        break;
    case COUNTER_IN_STEP: {
        set_drifted_time(e, h.get(), now, rec);
        uint64_t counter = 0;
        if (e.time(h.get()) == rec->cr_tmbase)
            counter = rec->cr_base < rec->cr_auth_wnd ? rec->cr_base : rec->cr_auth_wnd;
        e.set_counter(h.get(), counter);
        break;
    }
    }
    if (challenge == nullptr || e.set_question(h.get(), challenge, question_length(challenge)) != 0)
        return VARNOK_E_INPUT;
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
    uint64_t window;    // the search window n
};

constexpr int GO_ON = -1;

// The steps every verifying form starts with; GO_ON with the handle ready
// and the question set, else the answer.
int verify_start(const cr_engine &e, engine_handle &h, uint32_t now32, pdata *rec,
                 const char *suite, const uint8_t *key, uint32_t key_len, const char *response,
                 const char *challenge)
{
    if (suite[0] == '\0')
        return VARNOK_E_UNSUPPORTED;
    if (challenge == nullptr)
        return VARNOK_E_INPUT;
    if (response_cache_reuse(rec, now32, challenge, response))
        return VARNOK_OK;
    default_field(&rec->x, DEFAULT_TIME_STEP);
    if (!h.open(suite, key, key_len))
        return VARNOK_E_SUITE;
    if (e.set_question(h.get(), challenge, question_length(challenge)) != 0)
        return VARNOK_E_INPUT;
    return GO_ON;
}

uint32_t magnitude(int32_t d)
{
    return d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
}

// Next-response mode, drift and success of a time-based match that passed
// the replay check.
int accept_time_match(uint32_t now32, pdata *rec, const time_match &m, const char *challenge,
                      const char *response)
{
    rec->cr_tmbase = m.step;
    bool outer = rec->last_succ != 0 && (m.window - rec->medium_wnd) / 2 < magnitude(m.offset);
    if (rec->st3 == 1) {
        if (m.reference + rec->auth_wnd < m.step)
            return VARNOK_NEXT_REQUIRED;
        rec->st3 = 0;
    } else if (outer) {
        rec->st3 = 1;
        return VARNOK_NEXT_REQUIRED;
    }
    if (m.offset != 0) {
        rec->drift = add_drift(rec->drift, m.offset);
        rec->drft_time = now32;
    }
    rec->login_err = 0;
    rec->last_succ = now32;
    response_cache_store(rec, now32, challenge, response);
    return VARNOK_OK;
}

// The counter of a match, taken as an offset from where the search began so
// that an engine keeping only 32 bits of it cannot move a counter back; a
// suite without counter had only c0 to try.
uint64_t matched_counter(const cr_engine &e, void *h, uint64_t c0)
{
    if (!e.has_counter(h))
        return c0;
    return c0 + static_cast<uint32_t>(e.counter(h) - c0);
}

int verify_general(const cr_engine &e, varnok_time_t now, const uint8_t *key, uint32_t key_len,
                   pdata *rec, const char *response, const char *challenge, int purpose)
{
    uint32_t now32 = now_low32(now);
    const char *suite = suite_for_purpose(rec, purpose);
    engine_handle h(e);
    int r = verify_start(e, h, now32, rec, suite, key, key_len, response, challenge);
    if (r != GO_ON)
        return r;

    bool has_counter = e.has_counter(h.get()) != 0;
    bool has_time = e.has_time(h.get()) != 0;
    uint32_t cw = 0;
    uint64_t c0 = rec->cr_base;
    if (has_counter) {
        cw = counter_window(rec);
        e.set_counter(h.get(), c0);
    }
    time_match m = {0, 0, 0, 0};
    uint64_t t0 = 0;
    if (has_time) {
        default_time_windows(rec);
        m.window = verify_window(rec, now32);
        set_drifted_time(e, h.get(), now, rec);
        t0 = e.time(h.get());
    }
    if (e.verify(h.get(), cw, engine_window(m.window), response) != 0)
        return count_failure(rec, now32, VARNOK_E_PASSWORD);
    if (has_time) {
        m.step = e.time(h.get());
        // A counter lets several responses share a step.
        bool replay = rec->auth_base > m.step ||
                      (has_counter ? rec->cr_tmbase > m.step : rec->cr_tmbase >= m.step);
        if (replay)
            return count_failure(rec, now32, VARNOK_E_REPLAY);
        m.offset = static_cast<int32_t>(static_cast<uint32_t>(m.step - t0));
        m.reference = rec->auth_base > rec->cr_tmbase ? rec->auth_base : rec->cr_tmbase;
    }
    if (has_counter)
        rec->cr_base = matched_counter(e, h.get(), c0) + 1;
    if (!has_time)
        return VARNOK_OK;
    return accept_time_match(now32, rec, m, challenge, response);
}

int verify_event(const cr_engine &e, varnok_time_t now, const uint8_t *key, uint32_t key_len,
                 pdata *rec, const char *response, const char *challenge, int purpose)
{
    uint32_t now32 = now_low32(now);
    const char *suite = suite_for_purpose(rec, purpose);
    engine_handle h(e);
    int r = verify_start(e, h, now32, rec, suite, key, key_len, response, challenge);
    if (r != GO_ON)
        return r;

    verification_defaults(rec, EVENT_WINDOWS);
    uint32_t last_succ = rec->last_succ;
    uint64_t n = verify_window(rec, now32);
    uint64_t c0 = rec->auth_base;
    e.set_counter(h.get(), c0);
    if (e.verify(h.get(), engine_window(n), 0, response) != 0)
        return count_failure(rec, now32, VARNOK_E_PASSWORD);
    uint64_t c = matched_counter(e, h.get(), c0);
    rec->auth_base = c + 1;
    rec->login_err = 0;
    rec->last_succ = now32;
    if (last_succ != 0 && c - c0 > n - rec->medium_wnd)
        return VARNOK_NEXT_REQUIRED;
    response_cache_store(rec, now32, challenge, response);
    return VARNOK_OK;
}

int verify_step(const cr_engine &e, varnok_time_t now, const uint8_t *key, uint32_t key_len,
                pdata *rec, const char *response, const char *challenge, int purpose)
{
    uint32_t now32 = now_low32(now);
    const char *suite = suite_for_purpose(rec, purpose);
    engine_handle h(e);
    int r = verify_start(e, h, now32, rec, suite, key, key_len, response, challenge);
    if (r != GO_ON)
        return r;

    uint32_t cw = counter_window(rec);
    e.set_counter(h.get(), 0);
    default_time_windows(rec);
    time_match m = {0, 0, 0, verify_window(rec, now32)};
    set_drifted_time(e, h.get(), now, rec);
    uint64_t t0 = e.time(h.get());
    if (e.verify(h.get(), cw, engine_window(m.window), response) != 0)
        return count_failure(rec, now32, VARNOK_E_PASSWORD);
    m.step = e.time(h.get());
    uint64_t c = matched_counter(e, h.get(), 0);
    bool replay = rec->auth_base > m.step || rec->cr_tmbase > m.step ||
                  (m.step == rec->cr_tmbase && c < rec->cr_base);
    if (replay)
        return count_failure(rec, now32, VARNOK_E_REPLAY);
    m.offset = static_cast<int32_t>(static_cast<uint32_t>(m.step - t0));
    m.reference = rec->auth_base > rec->cr_tmbase ? rec->auth_base : rec->cr_tmbase;
    rec->cr_base = c + 1;
    return accept_time_match(now32, rec, m, challenge, response);
}

int gen_challenge(const cr_engine &e, const char *suite, char *out)
{
    if (suite == nullptr || suite[0] == '\0')
        return VARNOK_E_UNSUPPORTED;
    engine_handle h(e, suite, nullptr, 0);
    if (!h.made())
        return VARNOK_E_SUITE;
    if (e.gen_question(h.get(), out) == nullptr)
        return VARNOK_E_INPUT;
    return VARNOK_OK;
}

} // namespace

const char *suite_for_purpose(const pdata *rec, int purpose)
{
    if (purpose == PURPOSE_CHALLENGE)
        return rec->cr_suite;
    if (purpose == PURPOSE_HA)
        return rec->ha_suite;
    return rec->sig_suite;
}

int gen_response_keysel_plain(const token_primitives *p, varnok_time_t now, pdata *rec,
                              char *out, int *digits_out, const char *challenge, int purpose)
{
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    const char *suite = suite_for_purpose(rec, purpose);
    if (suite[0] == '\0')
        return VARNOK_E_UNSUPPORTED;
    return p->gen_response(now, rec, suite, rec->key, rec->key_len, challenge, out, digits_out);
}

int verify_response_keysel_plain(varnok_time_t now, pdata *rec, const char *response,
                                 const char *challenge, int purpose, const token_primitives *p)
{
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    return p->verify_response(now, rec->key, rec->key_len, rec, response, challenge, purpose);
}

#define CR_GEN_RESPONSE(name, engine, source)                                                   \
    int name(varnok_time_t now, pdata *rec, const char *suite, const uint8_t *key,            \
             uint32_t key_len, const char *challenge, char *out, int *digits_out)              \
    {                                                                                           \
        return gen_response(engine, source, now, rec, suite, key, key_len, challenge, out,     \
                            digits_out);                                                        \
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

#define CR_VERIFY(name, form, engine)                                                           \
    int name(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,             \
             const char *response, const char *challenge, int purpose)                         \
    {                                                                                           \
        return form(engine, now, key, key_len, rec, response, challenge, purpose);             \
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
    return gen_challenge(ocra_engine, suite, out);
}

int cr_gen_challenge_sm3(pdata *, const char *suite, char *out)
{
    return gen_challenge(sm3_engine, suite, out);
}
