// Every exported token operation on a typical record of each kind: a token
// fresh from enrolment, assigned and enabled, given the password, response
// or text that it accepts. One row per kind and operation, named
// "<operation>/<kind>"; each iteration works on a fresh copy of the record.
#include "algorithms/md5.h"
#include "algorithms/mschap.h"
#include "varnok.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr varnok_time_t NOW = 1700000000;
const char CHALLENGE[] = "12345678";
const uint8_t CHAP_CHALLENGE[16] = {0x5a, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

struct Kind {
    const char *name;
    uint32_t type;
    bool event; // the next OTP is the next counter, not the next time step
};

const Kind kinds[] = {
    {"hotp", 0, true},
    {"totp", 1, false},
    {"rv5", 2, false},
    {"rv5sm3", 5, false},
    {"totpsm3", 6, false},
    {"mbhotp", 7, true},
    {"mbtotp", 8, false},
    {"mbrv5", 9, false},
    {"rv5h", 10, true},
    {"rv5hsm3", 11, true},
    {"rv5th", 12, false},
    {"rv5th_sm3", 13, false},
    {"rv5th_sm3_kdz", 14, false},
    {"vxtotp", 17, false},
    {"smsotp", 19, true},
    {"normalcd", 20, true},
    {"matrixcd", 21, false},
    {"hacd", 22, false},
};

bool sm3_suites(uint32_t type)
{
    return type == 5 || type == 11 || type == 13 || type == 14;
}

// As an enrolled token is used: assigned, enabled, keyed, with the suites
// and PUK words of its kind; mobile tokens carry a 10-byte seed that fits
// an activation profile.
pdata typical_record(const Kind &k)
{
    pdata rec;
    std::memset(&rec, 0, sizeof rec);
    rec.type = k.type;
    rec.otp_len = 6;
    rec.max_repeat = 10;
    rec.lock_interval = 0xffffffff;
    rec.key_len = 20;
    std::memcpy(rec.key, "12345678901234567890", 20);
    std::strcpy(rec.sn, "SN0001");
    set_user_login(&rec, "alice");
    enable_token(&rec);
    if (k.type >= 7 && k.type <= 9) {
        rec.key_len = 10;
        std::memcpy(rec.key, "ABCDEFGHIJ", 10);
        rec.x = k.type == 7 ? 0 : 60;
    }
    if (k.type == 9) {
        std::strcpy(rec.cr_suite, "OCRA-1:HOTP-SHA1-6:QN06-T1M");
        std::strcpy(rec.sig_suite, "OCRA-1:HOTP-SHA1-6:QN64-T1M");
        std::strcpy(rec.ha_suite, "OCRA-1:HOTP-SHA1-6:QN06");
    } else if (k.type == 2 || k.type == 5 || (k.type >= 10 && k.type <= 14)) {
        // The event form verifies without time, so its suites name none.
        const char *suite =
            sm3_suites(k.type)
                ? (k.event ? "OTP-SM3-6:C-QN08" : "OTP-SM3-6:C-QN08-T1M")
                : (k.event ? "OCRA-1:HOTP-SHA1-6:C-QN08" : "OCRA-1:HOTP-SHA1-6:C-QN08-T1M");
        std::strcpy(rec.cr_suite, suite);
        std::strcpy(rec.sig_suite, suite);
        std::strcpy(rec.ha_suite, suite);
        rec.puk_itv = 0x1605;  // time-based, 6 digits, 5 minutes
        rec.puk2_itv = 0x2800; // challenge-based, 8 digits
    } else if (k.type == 21) {
        std::strcpy(rec.cr_suite, "matrix");
        rec.otp_len = 4; // two cells fit a password of 8 characters
    } else if (k.type == 22) {
        rec.upresp_len = 6;
        rec.puk_itv = 1;
    }
    return rec;
}

struct Case {
    pdata base;
    std::function<int(pdata *)> call;
    int expected;
};

void run_case(benchmark::State &state, const Case &c)
{
    int rc = 0;
    for (auto _ : state) {
        pdata rec = c.base;
        rc = c.call(&rec);
        benchmark::DoNotOptimize(rc);
        benchmark::ClobberMemory();
    }
    if (rc != c.expected)
        state.SkipWithError(("answered " + std::to_string(rc)).c_str());
}

std::string chap_response(const std::string &otp)
{
    uint8_t msg[1 + 10 + sizeof CHAP_CHALLENGE];
    msg[0] = 7; // identifier; no PIN
    std::memcpy(msg + 1, otp.data(), otp.size());
    std::memcpy(msg + 1 + otp.size(), CHAP_CHALLENGE, sizeof CHAP_CHALLENGE);
    std::string response(17, '\7');
    md5(msg, static_cast<int>(1 + otp.size() + sizeof CHAP_CHALLENGE),
        reinterpret_cast<uint8_t *>(&response[1]), nullptr);
    return response;
}

std::string mschap_response(const std::string &otp)
{
    std::string response(50, '\0');
    response[1] = 1; // NT response
    nt_challenge_response(CHAP_CHALLENGE, reinterpret_cast<const uint8_t *>(otp.data()),
                          static_cast<int>(otp.size()), reinterpret_cast<uint8_t *>(&response[26]));
    return response;
}

std::string generated(const pdata &base, std::function<int(pdata *, char *)> gen)
{
    pdata rec = base;
    char out[128] = "";
    gen(&rec, out);
    return out;
}

// The cases of one kind; an operation that the kind lacks answers 10 to a
// trial call and gets no row.
void register_kind(const Kind &k)
{
    pdata base = typical_record(k);
    char otp_text[16] = "";
    genotp(NOW, &base, otp_text); // writes the defaults it needs, issues SMS codes
    const std::string otp = otp_text;

    pdata next = base;
    varnok_time_t next_time = NOW;
    if (k.event)
        next.auth_base++;
    else
        next_time += base.x;
    const std::string otp2 =
        generated(next, [&](pdata *r, char *o) { return genotp(next_time, r, o); });

    const std::string chlg = k.type == 21
                                 ? generated(base, [](pdata *r, char *o) { return gen_chlg(r, o); })
                                 : CHALLENGE;
    const std::string chpass =
        generated(base, [&](pdata *r, char *o) { return gen_chpass(NOW, r, o, chlg.c_str()); });
    const std::string sigpass =
        generated(base, [&](pdata *r, char *o) { return gen_sigpass(NOW, r, o, CHALLENGE); });
    const std::string chap = chap_response(otp), mschap = mschap_response(otp);
    pdata update_base = base;
    update_base.st_new = 0x30; // server-1: a fresh update code on every call

    static char out[128];
    static uint8_t pw_hash[16], session_key[16];
    const struct {
        const char *op;
        const pdata &record;
        std::function<int(pdata *)> call;
        int expected;
    } ops[] = {
        {"check_password", base, [=](pdata *r) { return check_password(NOW, r, otp.c_str(), ""); },
         0},
        {"genotp", base, [](pdata *r) { return genotp(NOW, r, out); }, 0},
        {"resynch_token", base, [=](pdata *r) { return resynch_token(NOW, r, otp.c_str()); },
         VARNOK_RESYNC_NEXT},
        {"resynch2_token", base,
         [=](pdata *r) { return resynch2_token(NOW, r, otp.c_str(), otp2.c_str()); }, 0},
        {"check_chpass", base,
         [=](pdata *r) { return check_chpass(NOW, r, chpass.c_str(), "", chlg.c_str()); }, 0},
        {"gen_chpass", base, [=](pdata *r) { return gen_chpass(NOW, r, out, chlg.c_str()); }, 0},
        {"get_puk", base, [](pdata *r) { return get_puk(r, CHALLENGE, out); }, 0},
        {"get_puk2", base, [](pdata *r) { return get_puk2(r, CHALLENGE, out); }, 0},
        {"gen_hacode", base, [](pdata *r) { return gen_hacode(r, CHALLENGE, out); }, 0},
        {"gen_chlg", base, [](pdata *r) { return gen_chlg(r, out); }, 0},
        {"check_sigpass", base,
         [=](pdata *r) { return check_sigpass(NOW, r, sigpass.c_str(), "", CHALLENGE); }, 0},
        {"gen_sigpass", base, [](pdata *r) { return gen_sigpass(NOW, r, out, CHALLENGE); }, 0},
        {"update_key", update_base, [](pdata *r) { return update_key(r, nullptr, nullptr, out); },
         0},
        {"check_chap_pass", base,
         [=](pdata *r) {
             return check_chap_pass(NOW, r, CHAP_CHALLENGE, sizeof CHAP_CHALLENGE,
                                    reinterpret_cast<const unsigned char *>(chap.data()), 17);
         },
         0},
        {"check_mschap_pass", base,
         [=](pdata *r) {
             return check_mschap_pass(NOW, r, 0, CHAP_CHALLENGE, 8,
                                      reinterpret_cast<const unsigned char *>(mschap.data()), 50,
                                      pw_hash, session_key);
         },
         0},
        {"gen_ac", base, [](pdata *r) { return gen_ac(r, nullptr, "K3y", out); }, 0},
        {"gen_ac_cipher", base,
         [](pdata *r) { return gen_ac_cipher(r, nullptr, "K3y", "salt", out); }, 0},
    };
    for (const auto &op : ops) {
        pdata trial = op.record;
        if (op.call(&trial) == VARNOK_E_UNSUPPORTED)
            continue;
        Case c{op.record, op.call, op.expected};
        benchmark::RegisterBenchmark((std::string(op.op) + "/" + k.name).c_str(),
                                     [c](benchmark::State &state) { run_case(state, c); });
    }
}

const bool registered = [] {
    for (const Kind &k : kinds)
        register_kind(k);
    return true;
}();

} // namespace
