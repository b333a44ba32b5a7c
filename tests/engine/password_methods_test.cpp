// CHAP (RFC 1994) and MS-CHAP v1 (RFC 2433, RFC 2548 layout) checks over the
// PIN and the token's OTP.
#include "algorithms/mschap.h"
#include "token_records.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Passed as the current time to the checks below, so no result depends on the real clock.
constexpr varnok_time_t NOW = 1000000000;
constexpr uint32_t HOTP = 0;
const std::string OTP0 = "755224"; // RFC 4226, counter 0
typedef std::vector<uint8_t> bytes;

// Sixteen bytes: the CHAP helpers hash the whole vector by default, while the MS-CHAP helper
// passes a length of 8 by default and so uses the leading half.
const bytes CHALLENGE = {0x10, 0x2d, 0xb5, 0xdf, 0x08, 0x5d, 0x30, 0x41,
                         0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc};

// RFC 1994: identifier, then MD5 over identifier, secret and challenge; the
// secret is the PIN followed by the OTP.
bytes chap_response(uint8_t id, const std::string &secret, const bytes &challenge = CHALLENGE)
{
    // The order of the three parts is fixed by the protocol; swapping them gives another digest.
    // For identifier 7, "1234755224" and the 16-byte challenge, 1 + 10 + 16 = 27 bytes are hashed.
    bytes data = {id};
    data.insert(data.end(), secret.begin(), secret.end());
    data.insert(data.end(), challenge.begin(), challenge.end());
    // One identifier byte plus the 16 bytes of the MD5 digest, which is written from index 1 so
    // that it does not overwrite the identifier.
    bytes response(17);
    response[0] = id;
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), response.data() + 1, &len, EVP_md5(), nullptr);
    return response;
}

// Takes both lengths from the vectors, so pointer and length agree here. Rows that need a null
// pointer or a negative length call check_chap_pass themselves.
int check_chap(pdata &rec, const bytes &response, const bytes &challenge = CHALLENGE)
{
    return check_chap_pass(NOW, &rec, challenge.data(), static_cast<int>(challenge.size()),
                           response.data(), static_cast<int>(response.size()));
}

// One row: setup may be null and alters a fresh record, call builds and checks a response, and the
// last two fields are the expected result and the login_err count afterwards.
struct ChapCase {
    const char *name;
    std::function<void(pdata &)> setup;
    std::function<int(pdata &)> call;
    int expected;
    uint32_t login_err;
};

TEST(Chap, Table)
{
    // p is captured by value because the returned function runs in the loop below, after pin
    // itself has returned.
    auto pin = [](const char *p) { return [p](pdata &r) { set_pin(&r, p); }; };
    const bytes good = chap_response(7, "1234" + OTP0);
    const std::vector<ChapCase> cases = {
        {"PIN and OTP", pin("1234"), [&](pdata &r) { return check_chap(r, good); }, 0, 0},
        {"no PIN on either side", nullptr,
         [](pdata &r) { return check_chap(r, chap_response(9, OTP0)); }, 0, 0},
        {"wrong OTP: counted", pin("1234"),
         [](pdata &r) { return check_chap(r, chap_response(7, "1234000000")); }, VARNOK_E_PASSWORD,
         1},
        {"the stored PIN enters the hash", pin("9999"),
         [&](pdata &r) { return check_chap(r, good); }, VARNOK_E_PASSWORD, 1},
        {"other identifier", pin("1234"),
         [&](pdata &r) {
             // Only the leading identifier becomes 8. The digest was made over 7, so a check that
             // hashes the received identifier can't match it.
             bytes b = good;
             b[0] = 8;
             return check_chap(r, b);
         },
         VARNOK_E_PASSWORD, 1},
        {"16-byte response", pin("1234"),
         [&](pdata &r) { return check_chap(r, bytes(good.begin(), good.end() - 1)); },
         VARNOK_E_RESPONSE, 0},
        {"no response", nullptr,
         [](pdata &r) { return check_chap_pass(NOW, &r, CHALLENGE.data(), 16, nullptr, 17); },
         VARNOK_E_RESPONSE, 0},
        {"empty challenge before a wrong response", nullptr,
         [](pdata &r) { return check_chap(r, bytes(3), bytes()); }, VARNOK_E_CHALLENGE, 0},
        {"no challenge", nullptr,
         [&](pdata &r) { return check_chap_pass(NOW, &r, nullptr, 16, good.data(), 17); },
         VARNOK_E_CHALLENGE, 0},
        {"negative challenge length", nullptr,
         [&](pdata &r) { return check_chap_pass(NOW, &r, CHALLENGE.data(), -1, good.data(), 17); },
         VARNOK_E_CHALLENGE, 0},
        {"a one-byte challenge", nullptr,
         [](pdata &r) {
             // Here just 1 + 6 + 1 = 8 bytes are hashed: a short challenge is valid, an empty one
             // is not.
             const bytes one = {0x42};
             return check_chap(r, chap_response(1, OTP0, one), one);
         },
         0, 0},
        {"nine-digit OTPs pass (no length step)", [](pdata &r) { r.otp_len = 9; },
         [](pdata &r) {
             return check_chap(r, chap_response(1, reference_hotp(RFC_KEY_SHA1, 0, 9)));
         },
         0, 0},
        // otp_len above 10 means six digits: only the OTP's own characters
        // are hashed.
        {"otp_len 12 hashes the six digits", [](pdata &r) { r.otp_len = 12; },
         [](pdata &r) { return check_chap(r, chap_response(1, OTP0)); }, 0, 0},
        {"disabled token", [](pdata &r) { r.st2 = 0; },
         [&](pdata &r) { return check_chap(r, good); }, VARNOK_E_DISABLED, 0},
    };
    for (const ChapCase &c : cases) {
        // A fresh record per row starts at counter 0, the one OTP0 belongs to, and lets login_err
        // show the failures of that row alone.
        pdata rec = make_token(HOTP);
        // A row with nullptr holds an empty std::function, and calling that would throw.
        if (c.setup)
            c.setup(rec);
        EXPECT_EQ(c.call(rec), c.expected) << c.name;
        EXPECT_EQ(rec.login_err, c.login_err) << c.name;
        // The accepted rows use the OTP of counter 0, which moves the counter to 1. Refusals leave
        // it at 0, whether or not they add to login_err.
        EXPECT_EQ(rec.auth_base, c.expected == 0 ? 1u : 0u) << c.name;
    }
}

TEST(Chap, NineDigitTokenFailsThePlainLengthStep)
{
    // The code is the right one for counter 0, so only its nine digits can cause the refusal. The
    // CHAP table accepts the same code because a hash gives no OTP length to test.
    pdata rec = make_token(HOTP, RFC_KEY_SHA1, 9);
    EXPECT_EQ(check_password(NOW, &rec, reference_hotp(RFC_KEY_SHA1, 0, 9).c_str(), ""),
              VARNOK_E_PASSWORD_LENGTH);
}

TEST(Chap, CachedOtpAnswers)
{
    pdata rec = make_token(HOTP);
    set_otp_reused(&rec, 2);
    // The plain check accepts counter 0 and moves auth_base to 1, so the CHAP check of the same
    // OTP depends on the reuse cache. auth_base is still 1 at the end because a cached answer uses
    // up no counter.
    ASSERT_EQ(check_password(NOW, &rec, OTP0.c_str(), ""), 0);
    EXPECT_EQ(check_chap(rec, chap_response(3, OTP0)), 0);
    EXPECT_EQ(rec.auth_base, 1u);
}

// The 50-byte MS-CHAP-Response: identifier, flags, LM response at 2, NT
// response at 26, each made with the RFC 2433 functions.
bytes mschap_response(bool lm, uint8_t flags, const std::string &password)
{
    // The response that is not made stays 24 zero bytes, so a check that reads the wrong one of
    // the two fails.
    bytes r(50, 0);
    r[0] = 1;
    r[1] = flags;
    const uint8_t *pw = reinterpret_cast<const uint8_t *>(password.data());
    int len = static_cast<int>(password.size());
    if (lm)
        lm_challenge_response(CHALLENGE.data(), pw, len, r.data() + 2);
    else
        nt_challenge_response(CHALLENGE.data(), pw, len, r.data() + 26);
    return r;
}

// Result and both 16-byte outputs of one call, kept together so that a test can see what was
// written and what was left alone.
struct MschapOutcome {
    int result;
    uint8_t pw_hash[16];
    uint8_t session_key[16];
};

MschapOutcome check_mschap(pdata &rec, int use_lm, const bytes &response, int challenge_len = 8)
{
    MschapOutcome o;
    // Two different fill patterns tell an untouched output from one that was cleared to zeros.
    std::memset(o.pw_hash, 0xaa, 16);
    std::memset(o.session_key, 0xbb, 16);
    o.result =
        check_mschap_pass(NOW, &rec, use_lm, CHALLENGE.data(), challenge_len, response.data(),
                          static_cast<int>(response.size()), o.pw_hash, o.session_key);
    return o;
}

// Works for the NT and the LM hash alike, since both fit password_hash_fn and write 16 bytes.
bytes hash_of(password_hash_fn fn, const std::string &password)
{
    bytes h(16);
    fn(reinterpret_cast<const uint8_t *>(password.data()), static_cast<int>(password.size()),
       h.data());
    return h;
}

// Copies the 16 bytes into a vector so that EXPECT_EQ compares contents; two raw arrays would
// compare as pointers.
bytes as_bytes(const uint8_t *p)
{
    return bytes(p, p + 16);
}

TEST(Mschap, NtResponseGivesHashAndSessionKey)
{
    const std::string password = "1234" + OTP0;
    const bytes nt_hash = hash_of(nt_password_hash, password);
    // The expected session key is the hash of the NT hash, not of the password.
    bytes session(16);
    hash_nt_password_hash(nt_hash.data(), session.data());
    // Flags 1, or a use-LM flag other than 1, choose the NT response.
    struct Case {
        int use_lm;
        uint8_t flags;
    };
    // The pair 1/1 shows that flags 1 wins over a use-LM argument of 1. The LM field is zero in
    // these responses, so a choice of LM would fail.
    for (Case c : {Case{0, 1}, Case{0, 0}, Case{2, 0}, Case{1, 1}, Case{-1, 0}}) {
        pdata rec = make_token(HOTP);
        set_pin(&rec, "1234");
        MschapOutcome o = check_mschap(rec, c.use_lm, mschap_response(false, c.flags, password));
        EXPECT_EQ(o.result, 0) << c.use_lm << "/" << int(c.flags);
        EXPECT_EQ(as_bytes(o.pw_hash), nt_hash);
        EXPECT_EQ(as_bytes(o.session_key), session);
    }
}

TEST(Mschap, LmResponseGivesZeroSessionKey)
{
    pdata rec = make_token(HOTP);
    set_pin(&rec, "12");
    // "12755224" has eight characters, so it reaches into the second seven-character half of the
    // LM hash.
    const std::string password = "12" + OTP0;
    MschapOutcome o = check_mschap(rec, 1, mschap_response(true, 0, password));
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(as_bytes(o.pw_hash), hash_of(lm_password_hash, password));
    // The zeros replace the 0xbb fill: the key is written on LM success, not skipped.
    EXPECT_EQ(as_bytes(o.session_key), bytes(16, 0));

    // The LM flag checks bytes 2-25 only.
    pdata other = make_token(HOTP);
    set_pin(&other, "12");
    // Bytes 26-49 hold a correct NT response, but use-LM 1 with flags 0 selects the zero bytes at
    // 2-25.
    EXPECT_EQ(check_mschap(other, 1, mschap_response(false, 0, password)).result,
              VARNOK_E_PASSWORD);
}

TEST(Mschap, FailureClearsTheHashAndLeavesTheSessionKey)
{
    pdata rec = make_token(HOTP);
    MschapOutcome o = check_mschap(rec, 0, mschap_response(false, 1, "000000"));
    EXPECT_EQ(o.result, VARNOK_E_PASSWORD);
    EXPECT_EQ(rec.login_err, 1u);
    // The 0xaa fill must be gone, so a caller that ignores the result finds no hash, while the
    // 0xbb fill of the session key stays.
    EXPECT_EQ(as_bytes(o.pw_hash), bytes(16, 0));
    EXPECT_EQ(as_bytes(o.session_key), bytes(16, 0xbb));
}

TEST(Mschap, LengthsAreCheckedFirstAndNotCounted)
{
    // One record serves the whole test: the final success with the OTP of counter 0 needs the
    // refusals before it to have left the counter alone.
    pdata rec = make_token(HOTP);
    bytes good = mschap_response(false, 1, OTP0);
    EXPECT_EQ(check_mschap(rec, 0, good, 7).result, VARNOK_E_CHALLENGE);
    EXPECT_EQ(check_mschap(rec, 0, bytes(good.begin(), good.end() - 1)).result, VARNOK_E_RESPONSE);
    EXPECT_EQ(check_mschap_pass(NOW, &rec, 0, CHALLENGE.data(), 8, nullptr, 50, nullptr, nullptr),
              VARNOK_E_RESPONSE);
    EXPECT_EQ(rec.login_err, 0u);
    // Longer challenges and responses are accepted; the first 8 and 50 bytes count.
    bytes longer = good;
    longer.push_back(0x5a);
    EXPECT_EQ(check_mschap(rec, 0, longer, 16).result, 0);
}

// The LM hash keeps 14 characters: a longer PIN and OTP would leave the OTP
// unchecked, so such an LM response is refused before any search.
TEST(Mschap, LmResponseWithPinAndOtpBeyond14Characters)
{
    struct Case {
        const char *pin;
        int use_lm;
        int expected;
    };
    // 8 + 6 = 14 characters still fit the LM hash and 9 + 6 = 15 do not. The NT hash has no such
    // limit, so the third row passes with the same 15.
    for (Case c : {Case{"12345678", 1, 0}, Case{"123456789", 1, VARNOK_E_RESPONSE},
                   Case{"123456789", 0, 0}}) {
        pdata rec = make_token(HOTP);
        set_pin(&rec, c.pin);
        const std::string password = c.pin + OTP0;
        bytes response = mschap_response(c.use_lm == 1, 0, password);
        EXPECT_EQ(check_mschap(rec, c.use_lm, response).result, c.expected) << c.pin;
        // Zero in the refused row too: the length refusal does not count as a failed login.
        EXPECT_EQ(rec.login_err, 0u);
        EXPECT_EQ(rec.auth_base, c.expected == 0 ? 1u : 0u);
    }
}

TEST(Mschap, NullOutputsAreAllowed)
{
    pdata rec = make_token(HOTP);
    bytes good = mschap_response(false, 1, OTP0);
    // The caller may leave out both outputs and still get the verdict.
    EXPECT_EQ(
        check_mschap_pass(NOW, &rec, 0, CHALLENGE.data(), 8, good.data(), 50, nullptr, nullptr), 0);
}

} // namespace
