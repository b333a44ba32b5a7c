/*
 * Generates and checks one-time responses to a challenge question, driven by a short suite text.
 * Parsing the suite fills the settings that the rest of the code consults: which of counter and
 * time enter the hash, the question's format and length, and the number of digits. The setters
 * store the inputs in the handle, sm3ocra_compute hashes them once, and sm3ocra_verify searches a
 * window of counters and times for a given response. The suite has to be set before counter, time
 * and a checked question, because their setters depend on it.
 */
#include "algorithms/sm3_challenge_suite.h"

#include "algorithms/challenge_suite.h"
#include "algorithms/hmac_by_id.h"
#include "algorithms/secure_memory.h"
#include "algorithms/sm3_otp.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t SUITE_TOKENS_MAX = 6;
constexpr uint32_t SUITE_TOKENS_MIN = 4;
// Room for a code of up to 10 digits and its terminating NUL.
constexpr uint32_t RESPONSE_TEXT = 11;

// Fields of a parsed suite; all zero for a handle without suite.
struct sm3ocra_suite {
    uint32_t q_format;
    uint32_t q_max;
    uint32_t hash_id;
    uint32_t digits;
    uint32_t time_step;
    uint32_t has_time;
    uint32_t has_counter;
};

// Positions count from 1, and the meaning of the fifth token depends on the fourth. In
// "OTP-SM3-6:C-QN08-T60" the fourth is C, so the fifth must be the question and T60 comes sixth.
// In "OTP-SM3-6:QN08-T60" the fourth is the question, so the fifth is already the time step.
int suite_token_cb(suite_token *t, uint32_t position, void *context)
{
    sm3ocra_suite *s = static_cast<sm3ocra_suite *>(context);
    switch (position) {
    case 1: return suite_token_is(t, "OTP") ? 0 : -1;
    case 2:
        if (!suite_token_is(t, "SM3"))
            return -1;
        s->hash_id = HASH_ID_SM3;
        return 0;
    case 3: return parse_digits_token(t, &s->digits);
    case 4: return parse_counter_or_question(t, &s->has_counter, &s->q_format, &s->q_max);
    case 5:
        if (s->has_counter)
            return parse_question_token(t, &s->q_format, &s->q_max);
        break;
    default: break;
    }
    if (parse_time_token(t, &s->time_step) != 0)
        return -1;
    s->has_time = 1;
    return 0;
}

int parse_suite(const char *text, sm3ocra_suite *s)
{
    std::memset(s, 0, sizeof *s);
    if (split_suite(text, SUITE_TOKENS_MIN, SUITE_TOKENS_MAX, suite_token_cb, s) != 0) {
        // The callback may have filled some fields before a later token was refused. Clearing them
        // brings digits back to 0, the value by which compute and verify recognise a handle
        // without suite.
        std::memset(s, 0, sizeof *s);
        return -1;
    }
    return 0;
}

} // namespace

// question holds q_len raw bytes with no terminator. t is a count of time steps, not seconds, and
// key_len 0 means that no key is set.
struct sm3ocra_handle {
    uint8_t key[CHALLENGE_KEY_MAX];
    uint32_t key_len;
    uint64_t t;
    uint32_t c;
    uint8_t question[CHALLENGE_Q_FIELD];
    uint32_t q_len;
    sm3ocra_suite suite;
};

namespace {

// A field the suite does not name is passed as nullptr, which keeps it out of the hash; a q_len of
// 0 does the same for the question.
void compute_into(const sm3ocra_handle *h, char *out)
{
    sm3_otp(h->key, h->key_len, h->suite.has_time ? &h->t : nullptr,
            h->suite.has_counter ? &h->c : nullptr, h->question, h->q_len, h->suite.digits, out);
}

// The message is the key, then T, C and the question: T, which changes
// fastest, comes straight after the key, so what the candidates share is
// the key's whole blocks, kept compressed in keyed.
struct search_context {
    sm3ocra_handle *h;
    const char *response;
    sm3_context keyed;
    char text[RESPONSE_TEXT];
};

// Writes the candidate into the handle before hashing it, so when the search stops at a match, the
// handle already holds the matching C and T. Counters are cut to 32 bits as in
// sm3ocra_set_counter, so 2^32 is tried as 0.
int try_candidate(void *context, uint64_t counter, uint64_t time)
{
    search_context *sc = static_cast<search_context *>(context);
    sm3ocra_handle *h = sc->h;
    h->c = static_cast<uint32_t>(counter);
    h->t = time;
    sm3_otp_fields(&sc->keyed, h->suite.has_time ? &h->t : nullptr,
                   h->suite.has_counter ? &h->c : nullptr, h->question, h->q_len, h->suite.digits,
                   sc->text);
    return ct_streq(sc->text, sc->response);
}

} // namespace

sm3ocra_handle *sm3ocra_new(const char *suite, const uint8_t *key, uint32_t key_len)
{
    // calloc makes the handle start with no suite, no key and an empty question, since zero stands
    // for each of these.
    sm3ocra_handle *h = static_cast<sm3ocra_handle *>(std::calloc(1, sizeof(sm3ocra_handle)));
    if (h == nullptr)
        return nullptr;
    if (suite != nullptr && sm3ocra_set_suite(h, suite) != 0) {
        sm3ocra_free(h);
        return nullptr;
    }
    if (key != nullptr && key_len > 0)
        challenge_set_key(h->key, &h->key_len, key, key_len);
    return h;
}

void sm3ocra_free(sm3ocra_handle *h)
{
    if (h == nullptr)
        return;
    secure_wipe(h, sizeof *h);
    std::free(h);
}

int sm3ocra_set_key(sm3ocra_handle *h, const uint8_t *key, uint32_t key_len)
{
    return h != nullptr ? challenge_set_key(h->key, &h->key_len, key, key_len) : -1;
}

// Replaces the suite fields alone; the key, counter, time and question already in the handle stay
// as they are.
int sm3ocra_set_suite(sm3ocra_handle *h, const char *suite)
{
    if (h == nullptr)
        return -1;
    // parse_suite leaves every field zero when it refuses the suite.
    return parse_suite(suite, &h->suite);
}

int sm3ocra_reparse_suite(sm3ocra_handle *h, const char *suite)
{
    return sm3ocra_set_suite(h, suite);
}

int sm3ocra_has_counter(const sm3ocra_handle *h)
{
    return h != nullptr && h->suite.has_counter;
}

int sm3ocra_has_time(const sm3ocra_handle *h)
{
    return h != nullptr && h->suite.has_time;
}

uint32_t sm3ocra_get_time_step(const sm3ocra_handle *h)
{
    return h != nullptr ? h->suite.time_step : 0;
}

uint32_t sm3ocra_get_question_format(const sm3ocra_handle *h)
{
    return h != nullptr ? h->suite.q_format : 0;
}

uint32_t sm3ocra_get_digits(const sm3ocra_handle *h)
{
    return h != nullptr ? h->suite.digits : 0;
}

int sm3ocra_set_counter(sm3ocra_handle *h, uint64_t counter)
{
    if (h == nullptr)
        return -1;
    // Without a counter in the suite the value is dropped, yet the call still succeeds.
    if (h->suite.has_counter)
        h->c = static_cast<uint32_t>(counter);
    return 0;
}

uint32_t sm3ocra_get_counter(const sm3ocra_handle *h)
{
    return h != nullptr && h->suite.has_counter ? h->c : 0;
}

int sm3ocra_set_time(sm3ocra_handle *h, uint64_t seconds)
{
    if (h == nullptr)
        return -1;
    // The test also keeps the division away from the zero time_step of a suite without time field.
    // With a step of 60, 125 seconds give T = 2.
    if (h->suite.has_time)
        h->t = seconds / h->suite.time_step;
    return 0;
}

uint64_t sm3ocra_get_time(const sm3ocra_handle *h)
{
    return h != nullptr && h->suite.has_time ? h->t : 0;
}

int sm3ocra_set_question(sm3ocra_handle *h, const char *question, uint32_t len)
{
    uint32_t n;
    // The NULL test comes first because the other arguments read the handle. n is used only after
    // question_take has returned 0, so a refused question leaves the stored one unchanged.
    if (h == nullptr ||
        question_take(h->suite.q_format, h->suite.q_max, h->q_len, question, len, 0, &n) != 0)
        return -1;
    std::memcpy(h->question, question, n);
    h->q_len = n;
    return 0;
}

int sm3ocra_set_question_unchecked(sm3ocra_handle *h, const char *question, uint32_t len)
{
    if (h == nullptr || question == nullptr || len < CHALLENGE_Q_MIN || len > CHALLENGE_Q_MAX)
        return -1;
    std::memcpy(h->question, question, len);
    h->q_len = len;
    return 0;
}

int sm3ocra_append_question(sm3ocra_handle *h, const char *piece, uint32_t len)
{
    uint32_t n;
    if (h == nullptr ||
        question_take(h->suite.q_format, h->suite.q_max, h->q_len, piece, len, 1, &n) != 0)
        return -1;
    // The piece goes right behind the stored characters, so q_len may grow only after the copy.
    std::memcpy(h->question + h->q_len, piece, n);
    h->q_len += n;
    return 0;
}

void sm3ocra_clear_question(sm3ocra_handle *h)
{
    if (h != nullptr)
        h->q_len = 0;
}

char *sm3ocra_compute(sm3ocra_handle *h, char *out, int *digits_out)
{
    if (h == nullptr || out == nullptr)
        return nullptr;
    // Without a suite there is no digits setting to size the text by.
    if (h->suite.digits == 0)
        out[0] = '\0';
    else
        compute_into(h, out);
    if (digits_out != nullptr)
        *digits_out = static_cast<int>(h->suite.digits);
    return out;
}

int sm3ocra_verify(sm3ocra_handle *h, uint32_t counter_window, uint32_t time_window,
                   const char *response)
{
    // The SM3 OTP has no key check of its own: without a key anyone could
    // compute the response, so none is accepted.
    if (h == nullptr || response == nullptr || response[0] == '\0' || h->key_len == 0 ||
        h->suite.digits == 0)
        return -1;
    // The key is hashed once here; each candidate then works on a copy of keyed and adds just its
    // own fields.
    search_context sc = {h, response, {}, {}};
    sm3_otp_key(&sc.keyed, h->key, h->key_len);
    // Covers both returns below: keyed holds state derived from the key, and text the last code
    // computed.
    scoped_wipe search_secrets(&sc, sizeof sc);
    challenge_window w = {};
    w.has_counter = static_cast<int>(h->suite.has_counter);
    // The starting values are copied out because try_candidate overwrites h->c and h->t during the
    // search.
    w.c0 = h->c;
    w.counter_window = counter_window;
    w.has_time = static_cast<int>(h->suite.has_time);
    w.t0 = h->t;
    w.time_window = time_window;
    if (challenge_search(&w, try_candidate, &sc) == 0)
        return 0;
    // Counts from w.c0, as h->c now holds a tried candidate. Starting at 10 with a window of 5,
    // counters 10 to 15 have missed and C becomes 16, so the next call does not try them again.
    if (h->suite.has_counter)
        h->c = static_cast<uint32_t>(w.c0 + counter_window + 1);
    return -1;
}

char *sm3ocra_gen_question(sm3ocra_handle *h, char *out, uint32_t *len)
{
    // A handle without suite has q_max 0 and is refused here.
    if (h == nullptr || out == nullptr || h->suite.q_max < CHALLENGE_Q_MIN ||
        h->suite.q_max > CHALLENGE_Q_MAX)
        return nullptr;
    uint32_t n = random_question_length(h->suite.q_max, len);
    if (random_question(h->suite.q_format, RANDOM_DIGITS_GROUPED, out, n) != 0)
        return nullptr;
    // The stored question changes only once generation has succeeded; a failure keeps the previous
    // one.
    std::memcpy(h->question, out, n);
    h->q_len = n;
    return out;
}
