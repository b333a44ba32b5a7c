#include "engine/frame.h"

#include "algorithms/secure_memory.h"

#include <cstring>

namespace {

constexpr uint32_t DEFAULT_OTP_LEN = 6;
constexpr uint32_t LOCK_FOREVER = 0xffffffffu;

} // namespace

int check_lock(pdata *rec, uint32_t now32)
{
    if (rec->st2 != ST2_LOCKED)
        return VARNOK_OK;
    // A lock without an interval is made permanent in the record.
    if (rec->lock_interval == 0) {
        rec->lock_interval = LOCK_FOREVER;
        return VARNOK_E_LOCKED;
    }
    // A lock time ahead of the clock keeps the token locked; without that test the unsigned
    // difference would wrap and could unlock it. With lock_time 1000 and interval 300, the token
    // opens at 1300.
    if (rec->lock_interval == LOCK_FOREVER || rec->lock_time > now32 ||
        now32 - rec->lock_time < rec->lock_interval)
        return VARNOK_E_LOCKED;
    rec->login_err = 0;
    rec->st2 = ST2_ENABLED;
    rec->lock_time = now32;
    return VARNOK_OK;
}

namespace {

int check_state(pdata *rec, uint32_t now32, bool for_challenge)
{
    if (!for_challenge && rec->otp_len == 0)
        rec->otp_len = DEFAULT_OTP_LEN;
    if (rec->st1 != 1)
        return VARNOK_E_NOT_ASSIGNED;
    int r = check_validity_period(rec, now32);
    if (r != VARNOK_OK)
        return r;
    switch (rec->st2) {
    case ST2_DISABLED: return VARNOK_E_DISABLED;
    case ST2_HELD: return VARNOK_E_HELD;
    case ST2_LOCKED: return check_lock(rec, now32);
    case ST2_CONFIRM:
        // Any operation but a challenge request uses up the confirm state and leaves st3 for the
        // resync to clear.
        if (!for_challenge) {
            rec->st2 = ST2_ENABLED;
            rec->st3 = ST3_CONFIRM_AWAITED;
        }
        return VARNOK_OK;
    default: return VARNOK_OK;
    }
}

// The stored PIN is read within its field even when it lacks its NUL; the
// time taken tells only the lengths.
bool pin_matches(const pdata *rec, const char *pin)
{
    std::size_t stored = strnlen(rec->pin, PIN_LEN_MAX);
    if (stored == 0)
        return pin == nullptr || pin[0] == '\0';
    if (pin == nullptr)
        return false;
    std::size_t given = strnlen(pin, sizeof rec->pin);
    return given == stored && ct_equal(rec->pin, pin, stored);
}

} // namespace

int check_token_state(pdata *rec, uint32_t now32)
{
    return check_state(rec, now32, false);
}

int check_token_state_for_challenge(pdata *rec, uint32_t now32)
{
    return check_state(rec, now32, true);
}

int check_validity_period(pdata *rec, uint32_t now32)
{
    if (rec->birth != 0 && rec->birth > now32)
        return VARNOK_E_VALIDITY;
    if (rec->death != 0) {
        if (rec->death <= DEATH_LIFETIME_MAX)
            rec->death = rec->birth + rec->death;
        if (rec->death < now32)
            return VARNOK_E_VALIDITY;
    }
    return VARNOK_OK;
}

int count_failure(pdata *rec, uint32_t now32, int code)
{
    if (rec->max_repeat == MAX_REPEAT_NEVER_COUNT)
        return code;
    rec->login_err += 1;
    // With max_repeat 5, four failures return code and the fifth locks.
    if (rec->login_err >= rec->max_repeat) {
        rec->st2 = ST2_LOCKED;
        rec->lock_time = now32;
        return VARNOK_E_LOCKED;
    }
    return code;
}

int check_credentials(pdata *rec, uint32_t now32, const char *password, const char *pin)
{
    // Reading one character past the maximum is enough to tell a password that is too long.
    std::size_t len = password == nullptr ? 0 : strnlen(password, PASSWORD_LEN_MAX + 1);
    if (len < PASSWORD_LEN_MIN || len > PASSWORD_LEN_MAX)
        return count_failure(rec, now32, VARNOK_E_PASSWORD_LENGTH);
    if (!pin_matches(rec, pin))
        return count_failure(rec, now32, VARNOK_E_PIN);
    return VARNOK_OK;
}

int check_with_method(const token_primitives *p, varnok_time_t now, pdata *rec, const char *input,
                      uint32_t input_len, int method, void *method_args)
{
    const password_method &m = p->methods[method];
    int r = m.prepare(input, input_len, method_args);
    // finish is skipped here, so a method whose prepare refuses cannot rely on it for cleaning up.
    if (r != VARNOK_OK)
        return r;
    r = p->verify_otp_keysel(now, rec, input, input_len, p, method, method_args);
    return m.finish(r, method_args);
}
