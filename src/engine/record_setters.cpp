// The exported record and setting functions that need no dispatch.
#include "engine/copy_text_field.h"
#include "engine/otp_cache.h"
#include "engine/record_vocabulary.h"
#include "engine/response_cache.h"

#include "varnok.h"
#include "varnok_settings.h"

namespace {

// Longest reuse lifetime, in units of 30 seconds (two hours).
constexpr uint32_t max_reuse_units = 240;

// Cut to 32 bits because lock_time and the record's other u32 times are kept in that form.
uint32_t clock32()
{
    return now_low32(engine_clock());
}

} // namespace

extern "C" {

// Works from whatever st2 held, locked and held included. Zeroing last_succ also means the next
// time-based success is accepted without a confirming OTP, even far out in the window, because
// time_verify asks for one only when last_succ is nonzero.
int enable_token(pdata *rec)
{
    if (rec == nullptr)
        return VARNOK_E_RECORD;
    rec->st2 = ST2_ENABLED;
    rec->lock_time = clock32();
    rec->login_err = 0;
    rec->last_succ = 0;
    if (rec->st3 == ST3_CONFIRM_AWAITED)
        rec->st3 = ST3_NONE;
    return VARNOK_OK;
}

// Leaves login_err, last_succ and st3 alone; a pending confirmation survives until enable_token
// drops it.
int disable_token(pdata *rec)
{
    if (rec == nullptr)
        return VARNOK_E_RECORD;
    rec->st2 = ST2_DISABLED;
    rec->lock_time = clock32();
    return VARNOK_OK;
}

int set_user_login(pdata *rec, const char *login)
{
    if (rec == nullptr)
        return VARNOK_E_RECORD;
    // Refused before st1 or uid is touched, so the earlier login stays.
    if (login == nullptr || login[0] == '\0')
        return VARNOK_E_NO_LOGIN;
    rec->st1 = 1;
    copy_text_field(rec->uid, sizeof rec->uid, login);
    return VARNOK_OK;
}

// A NULL pin empties the field, and one longer than PIN_LEN_MAX is cut; both answer VARNOK_OK.
int set_pin(pdata *rec, const char *pin)
{
    if (rec == nullptr)
        return VARNOK_E_RECORD;
    copy_text_field(rec->pin, sizeof rec->pin, pin);
    return VARNOK_OK;
}

int set_wnd(pdata *rec, uint32_t auth, uint32_t medium, uint32_t sync)
{
    if (rec == nullptr)
        return VARNOK_E_RECORD;
    rec->auth_wnd = auth;
    rec->medium_wnd = medium;
    rec->sync_wnd = sync;
    return VARNOK_OK;
}

int set_nextmode_threshold(pdata *rec, uint32_t n)
{
    if (rec == nullptr)
        return VARNOK_E_RECORD;
    // 0 to 256 and 0xffff are kept; 257, for example, becomes 10 and the call still succeeds.
    rec->max_repeat = (n == MAX_REPEAT_NEVER_COUNT || n <= 256) ? n : 10;
    return VARNOK_OK;
}

int set_otp_reused(pdata *rec, uint32_t n)
{
    if (rec == nullptr)
        return VARNOK_E_RECORD;
    rec->otp_lifecycle = n <= max_reuse_units ? n * 30 : 0;
    if (rec->otp_lifecycle == 0)
        otp_cache_clear(rec);
    return VARNOK_OK;
}

int set_chpass_reused(pdata *rec, uint32_t n)
{
    if (rec == nullptr)
        return VARNOK_E_RECORD;
    rec->chp_lifecycle = n <= max_reuse_units ? n * 30 : 0;
    if (rec->chp_lifecycle == 0)
        response_cache_clear(rec);
    return VARNOK_OK;
}

varnok_time_t get_passcode_time(void)
{
    return engine_clock();
}

const char *get_version(void)
{
    // Complete before the first call and never written, so concurrent
    // callers race on nothing.
    static const char banner[] = "Varnok 1.1\n"
                                 "Built on Oct 24 2013\n" VARNOK_SETTING_RIGHTS_NOTICE "\n";
    return banner;
}

} // extern "C"
