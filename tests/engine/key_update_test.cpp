// Key update of the rv5 family through the exports: the update methods, the
// key selection while an update is under way, and the derivation of new
// keys. Expected codes and keys are computed with OpenSSL in the test, or
// were computed with Python's hmac and hashlib (tests/support/tools/
// key_update_vectors.py).
#include "algorithms/sm3_challenge_suite.h"
#include "engine/key_update.h"
#include "engine/record_cipher_key.h"
#include "key_update_reference.h"
#include "token_records.h"
#include "varnok.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Values for pdata.type, written out here so that the rows below can name them.
enum : uint32_t { RV5 = 2, RV5SM3 = 5, RV5H = 10, RV5TH = 12 };
// The update method is the high four bits of st_new. The low three bits hold the state and 0x08
// marks an update that may happen once, so M1 | ONE_TIME | COMMITTED is 0x1a.
enum : uint32_t { M1 = 0x10, T1 = 0x20, S1 = 0x30, S2 = 0x40, T2 = 0x50 };
enum : uint32_t { PENDING = 1, COMMITTED = 2, ONE_TIME = 0x08 };

// Twenty bytes, the length of a SHA-1 digest, so a key derived with SHA-1 has the same length as
// the one it replaces.
const std::string OLD_KEY = "12345678901234567890";
const std::string NEW_KEY = "abcdefghijabcdefghij";
// A server code or token-2 question and response held in k2.
const std::string MATERIAL = "123456789012";
const char CR_SUITE[] = "OCRA-1:HOTP-SHA1-6:QN08";
const char QUESTION[] = "12345678";
// Ends in its own Luhn check digit.
const char CHALLENGE[] = "12345674";
// Passing the nonce question in makes the mutual-1 code repeatable; with a null pointer update_key
// picks one at random.
const char NONCE_QUESTION[] = "87654321";
// A multiple of 60: 1700000040 / 60 = 28333334 exactly. A call at NOW + 1 therefore stays in the
// same time step.
constexpr varnok_time_t NOW = 1700000040;

pdata rv5_token(uint32_t type, uint32_t st_new)
{
    pdata r = make_token(type, OLD_KEY.c_str());
    // The check value belongs to the key bytes and must follow them. A stale one would make
    // decode_pdata fail in survives_storage.
    compute_key_check_value(r.key, static_cast<int>(r.key_len), r.key_chk);
    // The step length in seconds. The expected codes divide by the same 60, so the two must change
    // together.
    r.x = 60;
    std::strcpy(r.cr_suite, CR_SUITE);
    r.st_new = st_new;
    return r;
}

void set_k2(pdata *r, const std::string &k2)
{
    // The length is not checked against the field, so the caller has to pass something that fits.
    // The check value comes last because it covers the bytes and the length set before it.
    std::memcpy(r->k2, k2.data(), k2.size());
    r->k2_len = static_cast<uint32_t>(k2.size());
    compute_key_check_value(r->k2, static_cast<int>(r->k2_len), r->k2_chk);
}

// The OTP a token of this type shows now.
std::string otp_under(const pdata &r, const std::string &key, varnok_time_t now)
{
    // The event type counts with auth_base, the others with the minute. The code has to be
    // computed before the call under test, as an accepted event code moves auth_base.
    return r.type == RV5H ? hotp_of(key, r.auth_base) : hotp_of(key, now / 60);
}

// The stored text form decodes again: the key check values are right.
bool survives_storage(pdata r)
{
    // Works on a copy, so the caller's record stays decoded. If encoding fails, decoding is not
    // tried.
    return encode_pdata(&r) == 0 && decode_pdata(&r) == 0;
}

// What the row puts into k2 before the call. K2_OLD_KEY makes the pending key equal to the stored
// one, which is how a code that both keys accept is produced.
enum Pending { NO_K2, K2_NEW_KEY, K2_OLD_KEY, K2_MATERIAL };
enum Action {
    OTP_OLD,
    OTP_NEW,
    OTP_WRONG,
    RESYNC_NEW,
    RESYNC2_NEW,
    RESPONSE_OLD,
    RESPONSE_NEW,
    GEN_OTP,
    GEN_RESPONSE,
    UPDATE_MUTUAL1,
    UPDATE_SERVER,
    UPDATE_TOKEN2,
};

// Separates calls that may fill k2 themselves from calls that have to leave a pending k2 as it
// was.
bool is_update(Action a)
{
    return a == UPDATE_MUTUAL1 || a == UPDATE_SERVER || a == UPDATE_TOKEN2;
}

struct Transition {
    const char *what;
    uint32_t type;
    uint32_t st_new;
    Pending k2;
    Action action;
    // The plain return value. In the rows, 19 meets a call that does not work while an update is
    // pending, 23 a derived-key method that has nothing to derive from, 24 a one-time update
    // already used, 4 a code that was not accepted, and 400 the first half of a resynchronisation.
    int result;
    uint32_t st_new_after;
    bool new_key_after; // the key the update gives has replaced the old one
};

// The key that the pending update of r would give.
std::string new_key_of(const pdata &r, Pending k2)
{
    if (k2 == K2_NEW_KEY)
        return NEW_KEY;
    if (k2 == K2_OLD_KEY)
        return OLD_KEY;
    // The mask drops state and one-time flag, so S2 | PENDING, 0x41, is recognised as 0x40.
    // server-2 hashes the first six of the twelve characters, "123456"; the other methods that
    // store material hash all twelve.
    if ((r.st_new & 0xf0) == S2)
        return sha1_of(OLD_KEY + MATERIAL.substr(0, MATERIAL.size() / 2));
    return sha1_of(OLD_KEY + MATERIAL);
}

int run(Action a, pdata *r, const std::string &new_key, std::string *out)
{
    // A recognisable filling: if a successful call left the buffer alone, the comparison with out
    // would show "unset".
    char text[80] = "unset";
    int rc = 0;
    switch (a) {
    // The verifying actions return at once and leave out empty; the generating and updating ones
    // fall through to the copy at the end.
    case OTP_OLD: return check_password(NOW, r, otp_under(*r, OLD_KEY, NOW).c_str(), "");
    case OTP_NEW: return check_password(NOW, r, otp_under(*r, new_key, NOW).c_str(), "");
    // Counter 12345 is far from the current step 28333334, so the code is out of reach for the old
    // key and should not match the new one either.
    case OTP_WRONG: return check_password(NOW, r, hotp_of(OLD_KEY, 12345).c_str(), "");
    case RESYNC_NEW: return resynch_token(NOW, r, otp_under(*r, new_key, NOW).c_str());
    case RESYNC2_NEW:
        // The resynchronisation with two codes needs neighbours, so it gets this minute and the
        // next.
        return resynch2_token(NOW, r, hotp_of(new_key, NOW / 60).c_str(),
                              hotp_of(new_key, NOW / 60 + 1).c_str());
    case RESPONSE_OLD:
        return check_chpass(NOW, r, ocra_of(OLD_KEY, 6, 8, QUESTION).c_str(), "", QUESTION);
    case RESPONSE_NEW:
        return check_chpass(NOW, r, ocra_of(new_key, 6, 8, QUESTION).c_str(), "", QUESTION);
    case GEN_OTP: rc = genotp(NOW, r, text); break;
    case GEN_RESPONSE: rc = gen_chpass(NOW, r, text, QUESTION); break;
    case UPDATE_MUTUAL1: rc = update_key(r, CHALLENGE, NONCE_QUESTION, text); break;
    case UPDATE_SERVER: rc = update_key(r, nullptr, nullptr, text); break;
    case UPDATE_TOKEN2:
        // The question and its response under "OCRA-1:HOTP-SHA1-6:QN64".
        rc = update_key(r, "12345678740202", nullptr, text);
        break;
    }
    *out = text;
    return rc;
}

TEST(KeyUpdate, StateTransitions)
{
    // A pending update is settled by verification. When both keys are stored, the code is tried
    // under both: acceptance by the old one alone cancels, by the new one alone commits, by both
    // or neither gives 4 and leaves it pending. Derived-key methods try the derived key alone, so
    // there the old key fails and cannot cancel. Starting again while pending depends on the
    // method: mutual-1 refuses, server-1 repeats its code, token-2 takes the new material.
    const Transition cases[] = {
        {"mutual-1 starts an update", RV5, M1, NO_K2, UPDATE_MUTUAL1, 0, M1 | PENDING, false},
        {"mutual-1 again while pending", RV5, M1 | PENDING, K2_NEW_KEY, UPDATE_MUTUAL1, 19,
         M1 | PENDING, false},
        {"mutual-1 after a commit", RV5, M1 | COMMITTED, NO_K2, UPDATE_MUTUAL1, 0, M1 | PENDING,
         false},
        {"one-time update not yet used", RV5, M1 | ONE_TIME, NO_K2, UPDATE_MUTUAL1, 0,
         M1 | ONE_TIME | PENDING, false},
        {"one-time update used", RV5, M1 | ONE_TIME | COMMITTED, NO_K2, UPDATE_MUTUAL1, 24,
         M1 | ONE_TIME | COMMITTED, false},
        {"one-time server-1 update used", RV5, S1 | ONE_TIME | COMMITTED, NO_K2, UPDATE_MUTUAL1, 24,
         S1 | ONE_TIME | COMMITTED, false},
        {"server-1 starts an update", RV5, S1, NO_K2, UPDATE_SERVER, 0, S1 | PENDING, false},
        {"server-2 after a commit", RV5, S2 | COMMITTED, NO_K2, UPDATE_SERVER, 0, S2 | PENDING,
         false},
        {"server-1 pending: the same code again", RV5, S1 | PENDING, K2_MATERIAL, UPDATE_SERVER, 0,
         S1 | PENDING, false},
        {"server-1 pending without code: a new one", RV5, S1 | PENDING, NO_K2, UPDATE_SERVER, 0,
         S1 | PENDING, false},
        {"token-2 starts an update", RV5, T2, NO_K2, UPDATE_TOKEN2, 0, T2 | PENDING, false},
        {"token-2 replaces a pending update", RV5, T2 | PENDING, K2_MATERIAL, UPDATE_TOKEN2, 0,
         T2 | PENDING, false},
        {"no update method", RV5, 0, NO_K2, UPDATE_MUTUAL1, 10, 0, false},
        {"method bits naming no method", RV5, 0x60, NO_K2, UPDATE_MUTUAL1, 10, 0x60, false},

        {"pending: an old-key OTP cancels", RV5, M1 | PENDING, K2_NEW_KEY, OTP_OLD, 0, M1, false},
        {"pending: a new-key OTP commits", RV5, M1 | PENDING, K2_NEW_KEY, OTP_NEW, 0,
         M1 | COMMITTED, true},
        {"token-1 pending: a new-key OTP commits", RV5, T1 | PENDING, K2_NEW_KEY, OTP_NEW, 0,
         T1 | COMMITTED, true},
        {"pending: both keys accept", RV5, M1 | PENDING, K2_OLD_KEY, OTP_OLD, 4, M1 | PENDING,
         false},
        {"pending: neither key accepts", RV5, M1 | PENDING, K2_NEW_KEY, OTP_WRONG, 4, M1 | PENDING,
         false},
        {"pending: resynchronising with the new key commits", RV5, M1 | PENDING, K2_NEW_KEY,
         RESYNC_NEW, 400, M1 | COMMITTED, true},
        {"pending: two new-key OTPs commit", RV5, M1 | PENDING, K2_NEW_KEY, RESYNC2_NEW, 0,
         M1 | COMMITTED, true},
        {"pending: a new-key response commits", RV5, M1 | PENDING, K2_NEW_KEY, RESPONSE_NEW, 0,
         M1 | COMMITTED, true},
        {"pending: an old-key response cancels", RV5, M1 | PENDING, K2_NEW_KEY, RESPONSE_OLD, 0, M1,
         false},
        {"pending: genotp refused", RV5, M1 | PENDING, K2_NEW_KEY, GEN_OTP, 19, M1 | PENDING,
         false},
        {"pending: gen_chpass refused", RV5, T1 | PENDING, K2_NEW_KEY, GEN_RESPONSE, 19,
         T1 | PENDING, false},
        {"committed: the stored key verifies", RV5, M1 | COMMITTED, NO_K2, OTP_OLD, 0,
         M1 | COMMITTED, false},
        {"committed: genotp", RV5, M1 | COMMITTED, NO_K2, GEN_OTP, 0, M1 | COMMITTED, false},
        {"event kind: a new-key OTP commits", RV5H, M1 | PENDING, K2_NEW_KEY, OTP_NEW, 0,
         M1 | COMMITTED, true},
        {"event kind: genotp refused", RV5H, T1 | PENDING, K2_NEW_KEY, GEN_OTP, 19, T1 | PENDING,
         false},
        {"rv5th keeps the key selection", RV5TH, M1 | PENDING, K2_NEW_KEY, OTP_NEW, 0,
         M1 | COMMITTED, true},

        {"server-1 before its first update: check_password", RV5, S1, NO_K2, OTP_OLD, 23, S1,
         false},
        {"server-1 before its first update: genotp", RV5, S1, NO_K2, GEN_OTP, 23, S1, false},
        {"token-2 before its first update: gen_chpass", RV5, T2, NO_K2, GEN_RESPONSE, 23, T2,
         false},
        {"server-2 before its first update: check_chpass", RV5, S2, NO_K2, RESPONSE_OLD, 23, S2,
         false},
        {"server-1 pending: the derived key commits", RV5, S1 | PENDING, K2_MATERIAL, OTP_NEW, 0,
         S1 | COMMITTED, true},
        {"server-1 pending: the old key fails", RV5, S1 | PENDING, K2_MATERIAL, OTP_OLD, 4,
         S1 | PENDING, false},
        {"server-1 pending: genotp refused", RV5, S1 | PENDING, K2_MATERIAL, GEN_OTP, 19,
         S1 | PENDING, false},
        {"server-1 pending without a code", RV5, S1 | PENDING, NO_K2, OTP_OLD, 23, S1 | PENDING,
         false},
        {"server-2 pending: key from the code's first half", RV5, S2 | PENDING, K2_MATERIAL,
         OTP_NEW, 0, S2 | COMMITTED, true},
        {"token-2 pending: a derived-key response commits", RV5, T2 | PENDING, K2_MATERIAL,
         RESPONSE_NEW, 0, T2 | COMMITTED, true},
        {"token-2 committed: the stored key", RV5, T2 | COMMITTED, NO_K2, OTP_OLD, 0,
         T2 | COMMITTED, false},
        {"one-time update used: verification goes on", RV5, S1 | ONE_TIME | COMMITTED, NO_K2,
         OTP_OLD, 0, S1 | ONE_TIME | COMMITTED, false},
        {"one-time update used: generation goes on", RV5, S1 | ONE_TIME | COMMITTED, NO_K2,
         GEN_RESPONSE, 0, S1 | ONE_TIME | COMMITTED, false},
    };
    for (const Transition &c : cases) {
        SCOPED_TRACE(c.what);
        pdata r = rv5_token(c.type, c.st_new);
        if (c.k2 != NO_K2)
            set_k2(&r, c.k2 == K2_NEW_KEY ? NEW_KEY : c.k2 == K2_OLD_KEY ? OLD_KEY : MATERIAL);
        // Taken before the call, because run needs the key to build its code and a commit empties
        // k2.
        std::string new_key = new_key_of(r, c.k2);
        const pdata before = r;

        std::string out;
        EXPECT_EQ(run(c.action, &r, new_key, &out), c.result);
        EXPECT_EQ(r.st_new, c.st_new_after);
        EXPECT_EQ(key_of(r), c.new_key_after ? new_key : OLD_KEY);
        // The mask 7 drops the one-time flag and the method: 0x19 & 7 is 1, pending. In the other
        // states no key material may be left behind, whether the update was cancelled, committed
        // or not begun.
        if ((c.st_new_after & 7) != PENDING) {
            EXPECT_EQ(r.k2_len, 0u);
        } else if (!is_update(c.action) || c.result != 0) {
            // A verification that decides nothing and an update that is refused must not disturb
            // the pending material.
            EXPECT_EQ(k2_of(r), k2_of(before));
        } else if (c.action == UPDATE_SERVER) {
            // The code handed out is what k2 holds.
            EXPECT_EQ(k2_of(r), out);
        } else if (c.action == UPDATE_TOKEN2) {
            EXPECT_EQ(k2_of(r), "12345678740202");
        }
        // The row started with a code already stored, so the call has to return that one and not
        // make another.
        if (c.action == UPDATE_SERVER && c.k2 == K2_MATERIAL) {
            EXPECT_EQ(out, MATERIAL);
        }
        EXPECT_TRUE(survives_storage(r));

        if (c.result == 4 && c.k2 == K2_OLD_KEY) {
            // Nothing decided: the verification's fields are as before.
            EXPECT_EQ(r.auth_base, before.auth_base);
            EXPECT_EQ(r.last_succ, before.last_succ);
            EXPECT_EQ(r.login_err, before.login_err);
        }
        if (c.action == OTP_WRONG) {
            // Two keys were tried, but the user presented one code. Counting per key would reach
            // max_repeat in half the attempts.
            EXPECT_EQ(r.login_err, 1u); // the failure counts once
        }
        if (c.action == GEN_OTP && c.result == 0) {
            // Uses the key found in the record after the call, so the generated code must fit
            // whatever is stored there.
            EXPECT_EQ(out, otp_under(r, key_of(r), NOW));
        }
        if (c.action == GEN_RESPONSE && c.result == 0) {
            EXPECT_EQ(out, ocra_of(key_of(r), 6, 8, QUESTION));
        }
    }
}

// Both reuse caches are decided with the fields: an accepted old-key OTP
// cancels and an accepted new-key OTP commits whether reuse is on or off.
TEST(KeyUpdate, ReuseCachesFollowTheDecidingRun)
{
    struct Case {
        bool response;
        uint32_t reuse;
        bool new_key;
    };
    // The eight combinations of kind, reuse and deciding key. Reuse 2 is the setting under test, 0
    // checks that nothing is cached.
    const Case cases[] = {
        {false, 0, false}, {false, 0, true}, {false, 2, false}, {false, 2, true},
        {true, 0, false},  {true, 0, true},  {true, 2, false},  {true, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.response ? "response" : "otp") + " reuse " +
                     std::to_string(c.reuse) + (c.new_key ? " new key" : " old key"));
        pdata r = rv5_token(RV5, M1 | PENDING);
        // Responses are cached only by suites with a time element.
        std::strcpy(r.cr_suite, "OCRA-1:HOTP-SHA1-6:QN08-T1M");
        set_k2(&r, NEW_KEY);
        set_otp_reused(&r, c.reuse);
        set_chpass_reused(&r, c.reuse);
        // Both operands are const strings, so the reference binds to the constant itself and no
        // copy is made.
        const std::string &key = c.new_key ? NEW_KEY : OLD_KEY;
        std::string otp = hotp_of(key, NOW / 60);
        // The T1M element of the suite counts whole minutes. NOW starts a minute, so the response
        // is still the same one at NOW + 1.
        const uint64_t minutes = NOW / 60;
        std::string response = ocra_of(key, 6, 8, QUESTION, &minutes);

        int rc = c.response ? check_chpass(NOW, &r, response.c_str(), "", QUESTION)
                            : check_password(NOW, &r, otp.c_str(), "");
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(r.st_new, c.new_key ? M1 | COMMITTED : M1);
        EXPECT_EQ(key_of(r), c.new_key ? NEW_KEY : OLD_KEY);
        EXPECT_EQ(r.login_err, 0u);
        // A verification under either key may fill the cache, but only the run that decides may
        // leave its entry. With reuse off the expected time is 0 and the expected text empty.
        uint32_t cached_at = c.reuse != 0 ? static_cast<uint32_t>(NOW) : 0;
        EXPECT_EQ(c.response ? r.set_chp : r.set_otp, cached_at);
        EXPECT_EQ(std::string(c.response ? r.chp : r.otp),
                  c.reuse != 0 ? (c.response ? response : otp) : "");
        // The cache of the other kind must stay empty: an accepted response is no reusable OTP,
        // and the reverse.
        EXPECT_EQ(c.response ? r.set_otp : r.set_chp, 0u);
        if (c.reuse != 0) {
            // And the cache accepts it again, now under the decided key.
            rc = c.response ? check_chpass(NOW + 1, &r, response.c_str(), "", QUESTION)
                            : check_password(NOW + 1, &r, otp.c_str(), "");
            EXPECT_EQ(rc, 0);
        }
    }
}

// ---- mutual-1 ----------------------------------------------------------------

struct MutualCase {
    // Length of the whole code, including the check digit at its end.
    uint32_t upresp_len;
    const char *code;
    const char *k2_hex;
};

std::string hex_of(const std::string &b)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : b) {
        // The loop variable is unsigned, so the shift gives 0 to 15. With a signed char a byte
        // such as 0xf8 would give a negative index. 0x2f becomes "2" and "f".
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

TEST(KeyUpdate, MutualOneLayouts)
{
    // Python: R1 = 1452998940 for the challenge, R2 = 0341524570 for the
    // nonce question, both under "OCRA-1:HOTP-SHA1-10:QN64".
    const MutualCase cases[] = {
        {8, "94045705", "2ff8e2ec44e11b4e812f5ca230725645c2d9e4b7"},
        {4, "9407", "852da10d6e3a1f5ab2aa1982ba7b38f9b3fc1ad7"},
        {14, "94003415245704", "fb813e6f711f650be45b11ee5b92d7a2796f67b6"},
    };
    // The code is the last 3 digits of R1, the last upresp_len - 4 digits of R2 and a Luhn digit.
    // For 8 that is 940, 4570 and 5; for 4 it is 940 and 7 with no nonce digits; for 14 it is 940,
    // the whole of R2 and 4.
    for (const MutualCase &c : cases) {
        SCOPED_TRACE(c.upresp_len);
        pdata r = rv5_token(RV5, M1);
        r.upresp_len = c.upresp_len;
        char out[16];
        ASSERT_EQ(update_key(&r, CHALLENGE, NONCE_QUESTION, out), 0);
        EXPECT_STREQ(out, c.code);
        EXPECT_EQ(hex_of(k2_of(r)), c.k2_hex);
        EXPECT_EQ(r.st_new, M1 | PENDING);
        // Starting an update puts the new key into k2 and leaves the stored key in force until a
        // verification commits.
        EXPECT_EQ(key_of(r), OLD_KEY);
        EXPECT_TRUE(survives_storage(r));
    }
}

TEST(KeyUpdate, MutualOneWithARandomNonce)
{
    pdata r = rv5_token(RV5, M1);
    char out[16];
    ASSERT_EQ(update_key(&r, CHALLENGE, nullptr, out), 0);
    std::string code = out;
    ASSERT_EQ(code.size(), 8u);
    // This part answers the challenge and does not depend on the nonce, so it is known even though
    // the rest of the code is random.
    EXPECT_EQ(code.substr(0, 3), "940");
    // Luhn over the first seven digits. For 9404570 the digit sum, with every second digit doubled
    // from the right, is 25, which makes the check digit 5.
    EXPECT_EQ(code[7], luhn_digit_of(code.substr(0, 7)));
    EXPECT_EQ(r.upresp_len, 8u); // the default, written back
    // The new key is SHA-1 over the stored key, the challenge with its check digit and the four
    // nonce digits taken from the code: 20 + 8 + 4 = 32 bytes. A token that knows the old key can
    // compute it from what it is shown.
    EXPECT_EQ(k2_of(r), sha1_of(OLD_KEY + CHALLENGE + code.substr(3, 4)));
    EXPECT_EQ(r.k2_len, r.key_len);
}

TEST(KeyUpdate, MutualOneRefusals)
{
    struct Case {
        const char *what;
        const char *challenge;
        const char *data;
        bool out;
        uint32_t key_len;
        uint32_t upresp_len;
        int result;
        uint32_t upresp_len_after;
    };
    // 65 zeros. The Luhn digit of zeros is 0, so the check digit is right and the length alone
    // causes the refusal.
    const std::string long_challenge = std::string(64, '0') + "0";
    // The longest code is 3 + 10 + 1 = 14 digits, as one nonce response has ten; 15 is therefore
    // refused and left in the record. The row with length 0 shows that the default of 8 is written
    // even when the challenge is then rejected.
    const Case cases[] = {
        {"no challenge", nullptr, nullptr, true, 20, 8, 18, 8},
        {"no key", CHALLENGE, nullptr, true, 0, 8, 14, 8},
        {"no output", CHALLENGE, nullptr, false, 20, 8, 16, 8},
        {"wrong check digit", "12345675", nullptr, true, 20, 0, 18, 8},
        {"too short for a check digit", "4", nullptr, true, 20, 8, 18, 8},
        {"longer than a question", long_challenge.c_str(), nullptr, true, 20, 8, 18, 8},
        {"nonce question with a letter", CHALLENGE, "8765432a", true, 20, 8, 18, 8},
        {"code longer than one nonce response", CHALLENGE, nullptr, true, 20, 15, 18, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pdata r = rv5_token(RV5, M1);
        r.key_len = c.key_len;
        r.upresp_len = c.upresp_len;
        pdata expected = r;
        // The one field a refused call may change. The rest of the record is compared byte for
        // byte.
        expected.upresp_len = c.upresp_len_after;
        char out[20] = "unset";
        EXPECT_EQ(update_key(&r, c.challenge, c.data, c.out ? out : nullptr), c.result);
        EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
    }
}

TEST(KeyUpdate, MutualOneOnTheSm3Suite)
{
    pdata r = rv5_token(RV5SM3, M1);
    char out[16];
    ASSERT_EQ(update_key(&r, CHALLENGE, NONCE_QUESTION, out), 0);

    auto response = [](const char *q) {
        sm3ocra_handle *h =
            sm3ocra_new("OTP-SM3-10:QN64", reinterpret_cast<const uint8_t *>(OLD_KEY.data()), 20);
        // EXPECT, not ASSERT, because a fatal assertion returns without a value and cannot be used
        // in a lambda that returns a string.
        EXPECT_EQ(sm3ocra_set_question(h, q, static_cast<uint32_t>(std::strlen(q))), 0);
        char text[16] = "";
        sm3ocra_compute(h, text, nullptr);
        sm3ocra_free(h);
        // Copies the digits out of the local buffer; the handle is already released.
        return std::string(text);
    };
    // The responses have ten digits, so substr(7) leaves the last three and substr(6) the last
    // four. With the check digit that gives the default length of eight.
    std::string code = response(CHALLENGE).substr(7) + response(NONCE_QUESTION).substr(6);
    code += luhn_digit_of(code);
    EXPECT_EQ(out, code);
}

// ---- token-1 ------------------------------------------------------------------

TEST(KeyUpdate, TokenOneDerivesTheKeyFromTheAcceptedOtp)
{
    // update_key takes no time argument and token-1 verifies a code inside it, so the code has to
    // be made for the library's own clock and not for NOW.
    varnok_time_t now = get_passcode_time();
    pdata r = rv5_token(RV5, T1);
    set_otp_reused(&r, 2);
    set_chpass_reused(&r, 2);
    // Both caches are given entries made just now, which are within their lifetime. If they are
    // empty afterwards, the update emptied them and they did not simply expire.
    r.set_otp = static_cast<uint32_t>(now);
    std::strcpy(r.otp, "111111");
    r.set_chp = static_cast<uint32_t>(now);
    std::strcpy(r.chlg, QUESTION);
    std::strcpy(r.chp, "222222");

    std::string otp = hotp_of(OLD_KEY, now / 60);
    char out[8] = "unset";
    ASSERT_EQ(update_key(&r, otp.c_str(), nullptr, out), 0);
    // The token supplies the code in this method, so there is nothing to hand out and the text is
    // set to empty.
    EXPECT_STREQ(out, "");
    EXPECT_EQ(r.st_new, T1 | PENDING);
    EXPECT_EQ(k2_of(r), sha1_of(OLD_KEY + otp));
    // Neither the accepted OTP nor the old entries stay in the caches.
    EXPECT_EQ(r.set_otp, 0u);
    EXPECT_STREQ(r.otp, "");
    EXPECT_EQ(r.set_chp, 0u);
    EXPECT_STREQ(r.chp, "");

    // A pending key of its own is decided first: here it commits.
    pdata p = rv5_token(RV5, T1 | PENDING);
    // The code fits NEW_KEY, so verifying it first commits that key. The new update then starts
    // from it: the state is pending again, and k2 is derived from NEW_KEY and not from OLD_KEY.
    set_k2(&p, NEW_KEY);
    otp = hotp_of(NEW_KEY, now / 60);
    ASSERT_EQ(update_key(&p, otp.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(key_of(p), NEW_KEY);
    EXPECT_EQ(p.st_new, T1 | PENDING);
    EXPECT_EQ(k2_of(p), sha1_of(NEW_KEY + otp));

    pdata w = rv5_token(RV5, T1);
    // A wrong code counts as a failed login and starts no update; a missing one is refused as bad
    // input.
    EXPECT_EQ(update_key(&w, hotp_of(OLD_KEY, 12345).c_str(), nullptr, nullptr), 4);
    EXPECT_EQ(w.login_err, 1u);
    EXPECT_EQ(w.st_new, T1);
    EXPECT_EQ(update_key(&w, nullptr, nullptr, nullptr), 18);
}

// update_key runs only the validity checks; token-1 verifies an OTP and so
// also keeps to the lock.
TEST(KeyUpdate, TokenOneKeepsToTheLock)
{
    uint32_t now32 = static_cast<uint32_t>(get_passcode_time());
    struct Case {
        const char *what;
        uint32_t st2;
        uint32_t lock_time;
        uint32_t lock_interval;
        int result;
        uint32_t st2_after;
        uint32_t lock_interval_after;
    };
    // The lock of 700 seconds ago with an interval of 600 is over, so the state returns to 1 and
    // the update goes ahead. A disabled token may update and stays disabled. An interval of 0 is
    // rewritten to 0xffffffff, as in an ordinary check.
    const Case cases[] = {
        {"locked", 2, now32, 600, 9, 2, 600},
        {"locked for good", 2, now32 - 100000, 0xffffffffu, 9, 2, 0xffffffffu},
        {"lock interval 0 means never", 2, now32 - 100000, 0, 9, 2, 0xffffffffu},
        {"the lock has run out", 2, now32 - 700, 600, 0, 1, 600},
        {"disabled tokens may update", 0, now32, 600, 0, 0, 600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pdata r = rv5_token(RV5, T1);
        r.st2 = c.st2;
        r.lock_time = c.lock_time;
        r.lock_interval = c.lock_interval;
        // A starting value that tells the outcomes apart: an accepted code clears it to 0, while a
        // locked token answers without looking at the code and leaves it at 3.
        r.login_err = 3;
        // Read again for each row, so that a minute that ends during the loop does not leave the
        // later rows with an old code.
        std::string otp = hotp_of(OLD_KEY, get_passcode_time() / 60);
        EXPECT_EQ(update_key(&r, otp.c_str(), nullptr, nullptr), c.result);
        EXPECT_EQ(r.st2, c.st2_after);
        EXPECT_EQ(r.lock_interval, c.lock_interval_after);
        EXPECT_EQ(r.st_new, c.result == 0 ? T1 | PENDING : T1);
        EXPECT_EQ(r.login_err, c.result == 0 ? 0u : 3u);
    }

    // The other methods do not verify anything and go on.
    pdata m = rv5_token(RV5, M1);
    // A lock that has just begun. mutual-1 still succeeds, since there is no code to verify.
    m.st2 = 2;
    m.lock_time = now32;
    char out[16];
    EXPECT_EQ(update_key(&m, CHALLENGE, NONCE_QUESTION, out), 0);
}

// ---- server-1 and server-2 ------------------------------------------------------

// server-1 answers its random question under the stored key, server-2
// under the key derived from the first half of the code; the verification
// then derives the new key from the whole code (server-1) or its first half
// (server-2), so the server-2 key is the one its response used.
TEST(KeyUpdate, ServerCodes)
{
    struct Case {
        uint32_t method;
        uint32_t upresp_len;
        int digits;
    };
    // The response has half the length up to ten digits: 12 gives 6 and 6, while 32 gives a
    // question of 22 and a response of 10.
    const Case cases[] = {{S1, 12, 6}, {S2, 32, 10}, {S2, 12, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.method) + " " + std::to_string(c.upresp_len));
        pdata r = rv5_token(RV5, c.method);
        r.upresp_len = c.upresp_len;
        char out[40];
        ASSERT_EQ(update_key(&r, nullptr, nullptr, out), 0);
        std::string code = out;
        ASSERT_EQ(code.size(), c.upresp_len);
        EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
        size_t q = c.upresp_len - c.digits;
        // The half used for the key lies inside the question: 16 of 22 digits, or 6 of 6. The
        // server can therefore derive the key before the response exists and answer with it.
        std::string half_key = sha1_of(OLD_KEY + code.substr(0, c.upresp_len / 2));
        const std::string &response_key = c.method == S1 ? OLD_KEY : half_key;
        EXPECT_EQ(code.substr(q),
                  ocra_of(response_key, c.digits, static_cast<int>(q), code.substr(0, q)));
        EXPECT_EQ(k2_of(r), code);
        EXPECT_EQ(r.st_new, c.method | PENDING);

        // Handed out again until a verification uses it.
        char again[40];
        // A second request returns the stored code, so a code that was lost on the way can be
        // shown again without making the first one useless.
        ASSERT_EQ(update_key(&r, nullptr, nullptr, again), 0);
        EXPECT_EQ(code, again);
        char otp[12];
        // Generation is refused because it cannot tell which key the token uses by now. The update
        // stays pending and the verification below can still commit it.
        EXPECT_EQ(genotp(NOW, &r, otp), 19);

        std::string new_key = c.method == S1 ? sha1_of(OLD_KEY + code) : half_key;
        EXPECT_EQ(check_password(NOW, &r, hotp_of(new_key, NOW / 60).c_str(), ""), 0);
        EXPECT_EQ(key_of(r), new_key);
        EXPECT_EQ(r.st_new, c.method | COMMITTED);
        EXPECT_EQ(r.k2_len, 0u);
        EXPECT_TRUE(survives_storage(r));
        // After the commit there is one key again, so generation works and has to use the new one.
        ASSERT_EQ(genotp(NOW, &r, otp), 0);
        EXPECT_EQ(otp, hotp_of(new_key, NOW / 60));
    }
}

TEST(KeyUpdate, ServerCodeLengths)
{
    struct Case {
        uint32_t upresp_len;
        uint32_t used;
        size_t question;
    };
    // Lengths from 8 to 32 are used as they are; 0, 7 and 33 become 12. The question takes half
    // until the response reaches ten digits at 20. From then on it takes the rest: 21 - 10 = 11
    // and 32 - 10 = 22.
    const Case cases[] = {{0, 12, 6},   {7, 12, 6},   {8, 8, 4},  {20, 20, 10},
                          {21, 21, 11}, {32, 32, 22}, {33, 12, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.upresp_len);
        pdata r = rv5_token(RV5, S1);
        r.upresp_len = c.upresp_len;
        char out[40];
        ASSERT_EQ(update_key(&r, nullptr, nullptr, out), 0);
        std::string code = out;
        EXPECT_EQ(code.size(), c.used);
        // The replaced length is stored, so the record describes the code that was really handed
        // out.
        EXPECT_EQ(r.upresp_len, c.used);
        int digits = static_cast<int>(c.used - c.question);
        EXPECT_EQ(code.substr(c.question), ocra_of(OLD_KEY, digits, static_cast<int>(c.question),
                                                   code.substr(0, c.question)));
    }

    pdata r = rv5_token(RV5, S1);
    // Here the code is the result, so a missing buffer is an error. token-1, which has nothing to
    // hand out, accepts one.
    EXPECT_EQ(update_key(&r, nullptr, nullptr, nullptr), 16);
    r.key_len = 0;
    char out[40];
    EXPECT_EQ(update_key(&r, nullptr, nullptr, out), 14);
    // Neither refusal may leave a pending state behind, as generation would then be blocked.
    EXPECT_EQ(r.st_new, S1);
}

// ---- token-2 ------------------------------------------------------------------

TEST(KeyUpdate, TokenTwoQuestionAndResponse)
{
    // Python: "740202" answers the question under "OCRA-1:HOTP-SHA1-6:QN64".
    ASSERT_EQ(ocra_of(OLD_KEY, 6, 64, QUESTION), "740202");
    struct Case {
        const char *what;
        // For token-2 this is the number of response digits and not the length of the whole text.
        uint32_t upresp_len;
        const char *text;
        const char *data;
        int result;
        // Null in the refused rows, where it is not read.
        const char *k2;
        uint32_t upresp_len_after;
    };
    // 59 digits and the response of 6 make 65, one more than the 64 a question may have.
    const std::string too_long = std::string(59, '1');
    // The last upresp_len characters are the response and the rest is the question:
    // "12345678740202" splits into "12345678" and "740202". Given alone, "740202" leaves no
    // question. Lengths 0 and 11 fall back to 6, but 3 is kept and then refused by the suite. A
    // well-formed text with a wrong response gives 4, a malformed one 18.
    const Case cases[] = {
        {"one text", 6, "12345678740202", nullptr, 0, "12345678740202", 6},
        {"question and response apart", 6, "12345678", "740202", 0, "12345678740202", 6},
        {"length 0 means 6", 0, "12345678740202", nullptr, 0, "12345678740202", 6},
        {"wrong response", 6, "12345678740203", nullptr, 4, nullptr, 6},
        {"response of the wrong length", 6, "12345678", "74020", 4, nullptr, 6},
        {"longer than a question together", 6, too_long.c_str(), "740202", 18, nullptr, 6},
        {"no room for a question", 6, "740202", nullptr, 18, nullptr, 6},
        {"question with a letter", 6, "1234567a740202", nullptr, 18, nullptr, 6},
        {"no text", 6, nullptr, "740202", 18, nullptr, 6},
        {"response digits the suite refuses", 3, "12345678202", nullptr, 17, nullptr, 3},
        {"more than ten digits means 6", 11, "12345678740202", nullptr, 0, "12345678740202", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pdata r = rv5_token(RV5, T2);
        r.upresp_len = c.upresp_len;
        char out[8] = "unset";
        EXPECT_EQ(update_key(&r, c.text, c.data, out), c.result);
        EXPECT_EQ(r.upresp_len, c.upresp_len_after);
        if (c.result == 0) {
            EXPECT_EQ(k2_of(r), c.k2);
            EXPECT_EQ(r.st_new, T2 | PENDING);
            EXPECT_STREQ(out, "");
        } else {
            // A refused response must not store material, or the next verification would derive a
            // key from it.
            EXPECT_EQ(r.k2_len, 0u);
            EXPECT_EQ(r.st_new, T2);
        }
    }
}

TEST(KeyUpdate, RvthHasNoUpdateKey)
{
    pdata r = rv5_token(RV5TH, M1);
    const pdata before = r;
    char out[16];
    // This type can settle a pending update, as a row of StateTransitions shows, but cannot start
    // one. The record stays as it was, with no defaults filled in.
    EXPECT_EQ(update_key(&r, CHALLENGE, NONCE_QUESTION, out), 10);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

// ---- derive_key_by_hash -------------------------------------------------------

TEST(KeyUpdate, DeriveKeyByHash)
{
    const std::string key = OLD_KEY;
    const std::string d1 = "question";
    const std::string d2 = "nonce";
    struct Case {
        uint32_t hash_id;
        const EVP_MD *md;
        uint32_t out_len;
    };
    // The lengths cover a digest cut short (10 of 20), an exact fit, and chains: 30 takes one and
    // a half SHA-1 digests, 64 takes three and 4 bytes of a fourth. Id 7 names no hash here and
    // falls back to SHA-1.
    const Case cases[] = {
        {0, EVP_sha1(), 10},   {0, EVP_sha1(), 20},   {0, EVP_sha1(), 30},   {0, EVP_sha1(), 64},
        {1, EVP_sha256(), 20}, {1, EVP_sha256(), 40}, {2, EVP_sha512(), 64}, {2, EVP_sha512(), 16},
        {66, EVP_sm3(), 48},   {7, EVP_sha1(), 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.hash_id) + " " + std::to_string(c.out_len));
        // H(key d1 d2), then H(previous digest d1 d2), ... cut to the length.
        std::string expected;
        std::string link = digest_of(c.md, key + d1 + d2);
        while (expected.size() < c.out_len) {
            expected += link;
            // The previous digest takes the place of the key, while d1 and d2 are hashed again in
            // full. Repeating the key instead would give the same block over and over.
            link = digest_of(c.md, link + d1 + d2);
        }
        expected.resize(c.out_len);

        uint8_t out[64];
        derive_key_by_hash(c.hash_id, reinterpret_cast<const uint8_t *>(key.data()), 20,
                           reinterpret_cast<const uint8_t *>(d1.data()),
                           static_cast<uint32_t>(d1.size()),
                           reinterpret_cast<const uint8_t *>(d2.data()),
                           static_cast<uint32_t>(d2.size()), out, c.out_len);
        // Built with an explicit length, because derived bytes may include zeros that would end a
        // C string early.
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out), c.out_len), expected);
    }
}

TEST(KeyUpdate, DeriveKeyByHashReadsAtMost128Bytes)
{
    // A key of 64 bytes leaves 128 - 64 = 64 for the data, so d1 is cut in the first link and d2
    // is not read at all.
    const std::string key(64, 'k');
    const std::string d1(100, '1');
    const std::string d2(50, '2');
    // The first link takes 64 bytes of d1; the next all of d1 and 8 of d2.
    std::string h0 = sha1_of(key + d1.substr(0, 64));
    // The digest is shorter than the key it replaces, so more data fits: 20 + 100 + 8 = 128. The
    // limit applies to each link anew and not to the data once.
    std::string h1 = sha1_of(h0 + d1 + d2.substr(0, 8));
    // Two SHA-1 digests of 20 bytes, so both links appear whole in the comparison.
    uint8_t out[40];
    derive_key_by_hash(0, reinterpret_cast<const uint8_t *>(key.data()), 64,
                       reinterpret_cast<const uint8_t *>(d1.data()), 100,
                       reinterpret_cast<const uint8_t *>(d2.data()), 50, out, sizeof out);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), sizeof out), h0 + h1);
}

} // namespace
