#include "engine/otp_search.h"

#include "algorithms/secure_memory.h"
#include "engine/otp_primitives.h"

#include <cstring>

namespace {

// Update state in bits 0-2 of st_new: 0 none, 1 pending, 2 committed.
constexpr uint32_t UPDATE_STATE_MASK = 7;
constexpr uint32_t UPDATE_NONE = 0;
constexpr uint32_t UPDATE_PENDING = 1;

bool accepts(const method_call &m, const char *candidate)
{
    return m.method->compare(candidate, m.input, m.input_len, m.args) == 0;
}

} // namespace

void otp_candidates_init(otp_candidates *c, otp_value_fn value, const uint8_t *key,
                         uint32_t key_len, const pdata *rec)
{
    c->key = key;
    c->key_len = key_len;
    c->hash_id = rec->algid;
    c->digits = rec->otp_len;
    // hotp_generate is HMAC over the 8-byte moving factor: the prepared key
    // gives exactly its values, refusals included.
    if (value == hotp_generate) {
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

void verification_defaults(pdata *rec, const window_defaults &d)
{
    default_field(&rec->auth_wnd, d.auth);
    default_field(&rec->medium_wnd, d.medium);
    default_field(&rec->sync_wnd, d.sync);
    default_field(&rec->adj_period, DEFAULT_ADJ_PERIOD);
}

uint64_t verify_window(const pdata *rec, uint32_t now32)
{
    if (rec->last_succ == 0)
        return rec->sync_wnd;
    if (rec->last_succ < now32 && now32 - rec->last_succ > rec->adj_period)
        return 2 * static_cast<uint64_t>(rec->medium_wnd);
    return static_cast<uint64_t>(rec->medium_wnd) + rec->auth_wnd;
}

uint64_t time_step(pdata *rec, varnok_time_t now)
{
    default_field(&rec->x, DEFAULT_TIME_STEP);
    uint32_t product = static_cast<uint32_t>(rec->drift) * rec->x;
    int64_t offset = static_cast<int32_t>(product);
    uint64_t t = static_cast<uint64_t>(now) + static_cast<uint64_t>(offset) - rec->t0;
    return t / rec->x;
}

int key_update_generation_refusal(const pdata *rec, bool derived_key)
{
    uint32_t state = rec->st_new & UPDATE_STATE_MASK;
    if (derived_key && state == UPDATE_NONE)
        return VARNOK_E_NO_UPDATE;
    if (state == UPDATE_PENDING)
        return VARNOK_E_KEY_PENDING;
    return VARNOK_OK;
}

int32_t add_drift(int32_t drift, int64_t d)
{
    return static_cast<int32_t>(static_cast<uint32_t>(drift) + static_cast<uint32_t>(d));
}

bool search_forward(otp_candidates *c, uint64_t base, uint64_t n, const method_call &m,
                    uint64_t *found, char accepted[OTP_TEXT_SIZE])
{
    for (uint64_t i = 0; i <= n; i++) {
        otp_candidate(c, base + i, accepted);
        if (accepts(m, accepted)) {
            *found = i;
            return true;
        }
    }
    secure_wipe(accepted, OTP_TEXT_SIZE);
    return false;
}

bool search_around(otp_candidates *c, uint64_t t, uint64_t half, const method_call &m,
                   int64_t *found, char accepted[OTP_TEXT_SIZE])
{
    otp_candidate(c, t, accepted);
    if (accepts(m, accepted)) {
        *found = 0;
        return true;
    }
    for (uint64_t j = 1; j <= half; j++) {
        otp_candidate(c, t + j, accepted);
        if (accepts(m, accepted)) {
            *found = static_cast<int64_t>(j);
            return true;
        }
        otp_candidate(c, t - j, accepted);
        if (accepts(m, accepted)) {
            *found = -static_cast<int64_t>(j);
            return true;
        }
    }
    secure_wipe(accepted, OTP_TEXT_SIZE);
    return false;
}
