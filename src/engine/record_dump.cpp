// dump_pdata: the token record as debug text on standard output.  Keys
// appear only as length and check value; the PIN and the cached OTP and
// response (live passwords within their reuse lifetime) only as asterisks.
#include "varnok.h"

#include <cstdio>
#include <cstring>

namespace {

// A "%.*s" conversion prints a prefix of this string, so its length is the longest secret that can
// be masked one asterisk per character.
const char stars[] = "********************************";

// Characters of a text field, never past the field.
template <std::size_t N>
int text_len(const char (&field)[N])
{
    // The search stops at N - 1, so a field filled to its end without a NUL is still read within
    // bounds. printf takes a precision as int, hence the cast.
    return static_cast<int>(strnlen(field, N - 1));
}

// Gives the secret's length, so the dump does reveal how long it is. Without the assertion a
// larger field would still compile, but printf would stop at the NUL of stars and show too few
// asterisks.
template <std::size_t N>
int star_count(const char (&field)[N])
{
    static_assert(N - 1 <= sizeof stars - 1, "enough asterisks");
    return text_len(field);
}

unsigned check_value(const uint8_t chk[2])
{
    // The first byte is the high one: bytes 0x12 and 0x34 give 0x1234, printed as 1234.
    return static_cast<unsigned>(chk[0] << 8 | chk[1]);
}

} // namespace

extern "C" void dump_pdata(const pdata *rec)
{
    if (rec == nullptr)
        return;
    // Arguments match conversions by position only, and each "%.*s" consumes two: the int length,
    // then the pointer. A new field must go into the format and the argument list at the same
    // place. The 64-bit counters are cast because %llu requires exactly unsigned long long.
    std::printf(
        "token private data:\n"
        "sn: %.*s, type: %u, uid: %.*s, pin: %.*s\n"
        "st1: %u, st2: %u, st3: %u\n"
        "birth: %u, death: %u\n"
        "algid: %u, otp_len: %u\n"
        "t0: %u, x: %u, drift: %d\n"
        "auth_wnd: %u, medium_wnd: %u, sync_wnd: %u, cr_auth_wnd: %u\n"
        "adj_period: %u\n"
        "login_err: %u, max_repeat: %u\n"
        "lock_time: %u, lock_interval: %u\n"
        "last_succ: %u, auth_base: %llu\n"
        "cr_tmbase: %llu, cr_base: %llu\n"
        "drft_time: %u\n"
        "key: %u %04x\n"
        "k2:  %u %04x\n"
        "st_new: 0x%02x, upresp_len: %u\n"
        "cr_suite:  %.*s\n"
        "sig_suite: %.*s\n"
        "ha_suite:  %.*s\n"
        "puk_itv: 0x%04x, puk2_itv: 0x%04x\n"
        "otp_lifecycle: %u, set_otp: %u, otp: %.*s\n"
        "chp_lifecycle: %u, set_chp: %u, chlg: %.*s, chp: %.*s\n"
        "======== dump pdata end ========\n",
        text_len(rec->sn), rec->sn, rec->type, text_len(rec->uid), rec->uid, star_count(rec->pin),
        stars, rec->st1, rec->st2, rec->st3, rec->birth, rec->death, rec->algid, rec->otp_len,
        rec->t0, rec->x, rec->drift, rec->auth_wnd, rec->medium_wnd, rec->sync_wnd,
        rec->cr_auth_wnd, rec->adj_period, rec->login_err, rec->max_repeat, rec->lock_time,
        rec->lock_interval, rec->last_succ, static_cast<unsigned long long>(rec->auth_base),
        static_cast<unsigned long long>(rec->cr_tmbase),
        static_cast<unsigned long long>(rec->cr_base), rec->drft_time, rec->key_len,
        check_value(rec->key_chk), rec->k2_len, check_value(rec->k2_chk), rec->st_new & 0xffu,
        rec->upresp_len, text_len(rec->cr_suite), rec->cr_suite, text_len(rec->sig_suite),
        rec->sig_suite, text_len(rec->ha_suite), rec->ha_suite, rec->puk_itv, rec->puk2_itv,
        rec->otp_lifecycle, rec->set_otp, star_count(rec->otp), stars, rec->chp_lifecycle,
        rec->set_chp, text_len(rec->chlg), rec->chlg, star_count(rec->chp), stars);
}
