// The checks every operation begins with: state, validity period, lock,
// password length and PIN, and the failure count that locks a token.
#include "engine/operations.h"
#include "token_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr varnok_time_t NOW = 1000000000;
constexpr uint32_t NOW32 = 1000000000u;
// A record from make_token(0) starts at counter 0, so this code verifies unless a row's setup gets
// in the way.
const char *const OTP0 = "755224"; // RFC 4226, counter 0

// One row is one call of check_password on a fresh record: setup changes the record first, check
// looks at it afterwards.
struct FrameCase {
    const char *name;
    std::function<void(pdata &)> setup;
    const char *otp;
    const char *pin;
    int expected;
    // Must not be empty, because the loop calls it without a test; rows with nothing to look at
    // pass no_check. setup, in contrast, may be null.
    std::function<void(const pdata &)> check;
};

void no_check(const pdata &) {}

TEST(Frame, CheckPasswordTable)
{
    // The rows also fix the order of the checks. The validity period comes first, then assignment
    // and state, then password length and PIN, and the search last. Lengths 3 and 9 are refused
    // and counted as failures. An absent PIN and an empty one are equal when none is stored, while
    // a stored PIN must match in full, neither shortened nor lengthened.
    const std::vector<FrameCase> cases = {
        {"valid from the second of birth", [](pdata &r) { r.birth = NOW32; }, OTP0, "", 0,
         no_check},
        {"birth one second later; death left as it was",
         [](pdata &r) {
             // The period has not begun, and the call stops before it touches death. Had the
             // lifetime been converted first, 100 would have become birth + 100.
             r.birth = NOW32 + 1;
             r.death = 100;
         },
         OTP0, "", VARNOK_E_VALIDITY, [](const pdata &r) { EXPECT_EQ(r.death, 100u); }},
        {"valid at the second of death", [](pdata &r) { r.death = NOW32; }, OTP0, "", 0, no_check},
        {"death one second earlier", [](pdata &r) { r.death = NOW32 - 1; }, OTP0, "",
         VARNOK_E_VALIDITY, no_check},
        {"a death of 158112000 is a lifetime from birth",
         [](pdata &r) {
             // A death of up to 158112000 seconds, which is 1830 days, counts from birth and is
             // replaced by the absolute end: 999999990 + 158112000 = 1158111990. That is later
             // than NOW, so the token is valid.
             r.birth = NOW32 - 10;
             r.death = 158112000;
         },
         OTP0, "", 0, [](const pdata &r) { EXPECT_EQ(r.death, NOW32 - 10 + 158112000u); }},
        {"one second more is an absolute end",
         [](pdata &r) {
             // Read either way, this end lies before NOW and the result is the same. What tells
             // the two readings apart is the stored value: a lifetime would have been rewritten to
             // 158112002.
             r.birth = 1;
             r.death = 158112001;
         },
         OTP0, "", VARNOK_E_VALIDITY, [](const pdata &r) { EXPECT_EQ(r.death, 158112001u); }},
        {"not assigned; otp_len 0 still becomes 6",
         [](pdata &r) {
             // The default length is written although the call is refused, so it is filled in
             // before the assignment is looked at.
             r.st1 = 0;
             r.otp_len = 0;
         },
         OTP0, "", VARNOK_E_NOT_ASSIGNED, [](const pdata &r) { EXPECT_EQ(r.otp_len, 6u); }},
        {"disabled", [](pdata &r) { r.st2 = 0; }, OTP0, "", VARNOK_E_DISABLED, no_check},
        {"held: the counter stays", [](pdata &r) { r.st2 = 3; }, OTP0, "", VARNOK_E_HELD,
         [](const pdata &r) { EXPECT_EQ(r.auth_base, 0u); }},
        {"state 4 raises the confirmation flag", [](pdata &r) { r.st2 = 4; }, OTP0, "", 0,
         [](const pdata &r) {
             // State 4 turns into the normal state 1 in the same call that accepts the code, and
             // st3 is what remains of it.
             EXPECT_EQ(r.st2, 1u);
             EXPECT_EQ(r.st3, 1u);
         }},
        {"locked for ever",
         [](pdata &r) {
             r.st2 = 2;
             // The lock is 100000 seconds old and still holds, because this row leaves
             // lock_interval as make_token set it.
             r.lock_time = NOW32 - 100000;
         },
         OTP0, "", VARNOK_E_LOCKED, no_check},
        {"lock interval 0 means never",
         [](pdata &r) {
             // Zero is not a lock that ends at once. It is rewritten to 0xffffffff, the value that
             // means no end.
             r.st2 = 2;
             r.lock_interval = 0;
         },
         OTP0, "", VARNOK_E_LOCKED,
         [](const pdata &r) { EXPECT_EQ(r.lock_interval, 0xffffffffu); }},
        {"lock time in the future (clock set back)",
         [](pdata &r) {
             r.st2 = 2;
             r.lock_interval = 600;
             // Unsigned, NOW32 - (NOW32 + 5) is 4294967291, far more than 600. A plain difference
             // would end the lock as soon as the clock is set back.
             r.lock_time = NOW32 + 5;
         },
         OTP0, "", VARNOK_E_LOCKED, no_check},
        {"one second before the lock runs out",
         [](pdata &r) {
             r.st2 = 2;
             r.lock_interval = 600;
             // Together with the next row this fixes the boundary: after 599 of 600 seconds the
             // lock holds, after 600 it is gone.
             r.lock_time = NOW32 - 599;
         },
         OTP0, "", VARNOK_E_LOCKED, no_check},
        {"the lock runs out and the same call verifies",
         [](pdata &r) {
             r.st2 = 2;
             r.lock_interval = 600;
             r.lock_time = NOW32 - 600;
             r.login_err = 10;
         },
         OTP0, "", 0,
         [](const pdata &r) {
             EXPECT_EQ(r.st2, 1u);
             // Ending the lock sets lock_time to the moment of release. The count of 10 is gone as
             // well, and the code is verified in the same call, so the counter moves to 1.
             EXPECT_EQ(r.lock_time, NOW32);
             EXPECT_EQ(r.login_err, 0u);
             EXPECT_EQ(r.auth_base, 1u);
         }},
        {"3 characters: counted", nullptr, "123", "", VARNOK_E_PASSWORD_LENGTH,
         [](const pdata &r) { EXPECT_EQ(r.login_err, 1u); }},
        {"9 characters: counted", nullptr, "123456789", "", VARNOK_E_PASSWORD_LENGTH,
         [](const pdata &r) { EXPECT_EQ(r.login_err, 1u); }},
        {"no password", nullptr, nullptr, "", VARNOK_E_PASSWORD_LENGTH, no_check},
        {"no stored PIN, none given (NULL)", nullptr, OTP0, nullptr, 0, no_check},
        {"no stored PIN, one given: counted", nullptr, OTP0, "1", VARNOK_E_PIN,
         [](const pdata &r) { EXPECT_EQ(r.login_err, 1u); }},
        {"stored PIN, NULL given", [](pdata &r) { set_pin(&r, "4321"); }, OTP0, nullptr,
         VARNOK_E_PIN, no_check},
        {"stored PIN, a longer one given", [](pdata &r) { set_pin(&r, "4321"); }, OTP0, "43210",
         VARNOK_E_PIN, no_check},
        {"stored PIN, a prefix given", [](pdata &r) { set_pin(&r, "4321"); }, OTP0, "432",
         VARNOK_E_PIN, no_check},
        {"stored PIN matches", [](pdata &r) { set_pin(&r, "4321"); }, OTP0, "4321", 0, no_check},
        {"a stored PIN without its NUL is read within its field",
         [](pdata &r) { std::memset(r.pin, 'p', sizeof r.pin); }, OTP0,
         "pppppppppppppppppppppppppppppppp", 0, no_check},
        {"the PIN is checked before the password is searched",
         [](pdata &r) { set_pin(&r, "4321"); }, "000000", "1111", VARNOK_E_PIN,
         [](const pdata &r) { EXPECT_EQ(r.login_err, 1u); }},
        {"wrong OTP: counted", nullptr, "000000", "", VARNOK_E_PASSWORD,
         [](const pdata &r) { EXPECT_EQ(r.login_err, 1u); }},
        {"max_repeat 0: the first failure locks", [](pdata &r) { r.max_repeat = 0; }, "000000", "",
         VARNOK_E_LOCKED,
         [](const pdata &r) {
             // With a limit of 0 the first wrong code already reaches it. The call itself reports
             // the lock, not the wrong password, and lock_time takes the time of that call.
             EXPECT_EQ(r.st2, 2u);
             EXPECT_EQ(r.lock_time, NOW32);
         }},
        {"max_repeat 0xffff: never counted",
         [](pdata &r) {
             // At this limit failures leave the count alone: it stays at 7, neither raised nor
             // cleared.
             r.max_repeat = 0xffff;
             r.login_err = 7;
         },
         "000000", "", VARNOK_E_PASSWORD, [](const pdata &r) { EXPECT_EQ(r.login_err, 7u); }},
        {"a success clears the count", [](pdata &r) { r.login_err = 5; }, OTP0, "", 0,
         [](const pdata &r) { EXPECT_EQ(r.login_err, 0u); }},
    };
    for (const FrameCase &c : cases) {
        pdata rec = make_token(0);
        // Rows without preparation hold nullptr here, and calling an empty std::function throws.
        if (c.setup)
            c.setup(rec);
        EXPECT_EQ(check_password(NOW, &rec, c.otp, c.pin), c.expected) << c.name;
        c.check(rec);
    }
}

// The record is compared as a whole, so a change in a field not named here would show as well. The
// two parts separate what is normalised from what a held token refuses.
TEST(Frame, HeldTokenKeepsItsRecord)
{
    pdata rec = make_token(0);
    rec.st2 = 3;
    rec.otp_len = 0;
    // A death of 10 is a lifetime, so the end becomes 5 + 10 = 15, long before NOW. The validity
    // error wins over the held state, which shows that the period is checked first.
    rec.birth = 5;
    rec.death = 10;
    pdata expected = rec;
    expected.otp_len = 6;
    expected.death = 15;
    EXPECT_EQ(check_password(NOW, &rec, OTP0, ""), VARNOK_E_VALIDITY);
    EXPECT_EQ(std::memcmp(&rec, &expected, sizeof rec), 0);

    // With no end set the period check passes and the held state answers. Nine refused calls,
    // three of them with a wrong code, must change nothing, not even the failure count.
    rec.death = 0;
    expected.death = 0;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(check_password(NOW, &rec, "000000", ""), VARNOK_E_HELD);
        char out[11];
        EXPECT_EQ(genotp(NOW, &rec, out), VARNOK_E_HELD);
        EXPECT_EQ(resynch_token(NOW, &rec, OTP0), VARNOK_E_HELD);
    }
    EXPECT_EQ(std::memcmp(&rec, &expected, sizeof rec), 0);
}

TEST(Frame, ThreeWrongPinsLock)
{
    pdata rec = make_token(0);
    set_pin(&rec, "4321");
    // Failures 1 and 2 report the wrong PIN. The third reaches the limit and reports the lock
    // instead, so a caller does not see VARNOK_E_PIN a third time. After that the right PIN does
    // not help, because the lock is looked at before the PIN.
    rec.max_repeat = 3;
    EXPECT_EQ(check_password(NOW, &rec, OTP0, "1"), VARNOK_E_PIN);
    EXPECT_EQ(check_password(NOW, &rec, OTP0, "1"), VARNOK_E_PIN);
    EXPECT_EQ(rec.st2, 1u);
    EXPECT_EQ(check_password(NOW, &rec, OTP0, "1"), VARNOK_E_LOCKED);
    EXPECT_EQ(rec.st2, 2u);
    EXPECT_EQ(check_password(NOW, &rec, OTP0, "4321"), VARNOK_E_LOCKED);
}

TEST(Frame, ResynchronisationLengthsAreNotCounted)
{
    pdata rec = make_token(0);
    EXPECT_EQ(resynch_token(NOW, &rec, "123"), VARNOK_E_PASSWORD_LENGTH);
    EXPECT_EQ(resynch_token(NOW, &rec, nullptr), VARNOK_E_PASSWORD_LENGTH);
    // Both codes are measured: here the first is fine and the second too long, in the next line
    // the first is empty.
    EXPECT_EQ(resynch2_token(NOW, &rec, "755224", "123456789"), VARNOK_E_PASSWORD_LENGTH);
    EXPECT_EQ(resynch2_token(NOW, &rec, "", "287082"), VARNOK_E_PASSWORD_LENGTH);
    EXPECT_EQ(rec.login_err, 0u);
    // Wrong OTPs are not counted by resynchronisation either.
    EXPECT_EQ(resynch_token(NOW, &rec, "000000"), VARNOK_E_PASSWORD);
    EXPECT_EQ(resynch2_token(NOW, &rec, "000000", "111111"), VARNOK_E_PASSWORD);
    EXPECT_EQ(rec.login_err, 0u);
}

TEST(Frame, KeyLengthOutsideOneTo64)
{
    // These are the two values just outside the range. The u suffixes make the list one of
    // uint32_t, which the loop variable needs.
    for (uint32_t len : {0u, 65u}) {
        pdata rec = make_token(0);
        rec.key_len = len;
        char out[11];
        EXPECT_EQ(check_password(NOW, &rec, OTP0, ""), VARNOK_E_KEY) << len;
        EXPECT_EQ(genotp(NOW, &rec, out), VARNOK_E_KEY) << len;
        EXPECT_EQ(resynch_token(NOW, &rec, OTP0), VARNOK_E_KEY) << len;
        EXPECT_EQ(resynch2_token(NOW, &rec, OTP0, "287082"), VARNOK_E_KEY) << len;
    }
}

// The operations of the challenge side, run on stub primitives that only
// record that they were reached.
int reached;
int stub_verify_response_keysel(varnok_time_t, pdata *, const char *, const char *, int purpose,
                                const token_primitives *)
{
    // The hundreds name the stub and the rest carries its argument, so one number shows both which
    // primitive ran and with what purpose: 101 is a verification with purpose 1.
    reached = 100 + purpose;
    return 0;
}
int stub_gen_response_keysel(const token_primitives *, varnok_time_t, pdata *, char *, int *,
                             const char *, int purpose)
{
    reached = 200 + purpose;
    return 0;
}
int stub_gen_challenge(pdata *, const char *, char *)
{
    reached = 300;
    return 0;
}
int stub_gen_puk(const token_primitives *, pdata *, const char *, char *, int which)
{
    // which tells the two words apart: get_puk arrives as 400, get_puk2 as 401.
    reached = 400 + which;
    return 0;
}
int stub_key_update(const token_primitives *, varnok_time_t, pdata *, const char *, const char *,
                    char *)
{
    reached = 500;
    return 0;
}

// Filled by position, so the order must follow the members of token_primitives; a member added in
// the middle would shift the stubs. Slots left null must not be reached by a row, since calling
// through them is undefined.
const token_primitives stubs = {
    password_methods, nullptr,
    nullptr,          nullptr,
    nullptr,          nullptr,
    nullptr,          nullptr,
    nullptr,          stub_gen_challenge,
    nullptr,          stub_verify_response_keysel,
    nullptr,          stub_gen_response_keysel,
    stub_gen_puk,     stub_key_update,
};

// Like FrameCase, but the row brings its own call, because these operations differ in their
// arguments.
struct SlotCase {
    const char *name;
    std::function<void(pdata &)> setup;
    std::function<int(pdata *)> call;
    int expected;
    int expected_reached; // 0: no primitive reached
    // Called without a test for empty, so rows with nothing to check use no_check.
    std::function<void(const pdata &)> check;
};

TEST(Frame, ChallengeSideSlots)
{
    // One buffer shared by the lambdas through a reference. That works because the table and its
    // calls stay inside this function; the stubs do not write to it.
    char out[80];
    const std::vector<SlotCase> cases = {
        {"check_chpass runs the credentials", nullptr,
         [](pdata *r) { return check_chpass_op(&stubs, NOW, r, "123", "", "1234"); },
         VARNOK_E_PASSWORD_LENGTH, 0, [](const pdata &r) { EXPECT_EQ(r.login_err, 1u); }},
        {"check_chpass reaches purpose 1", nullptr,
         [](pdata *r) { return check_chpass_op(&stubs, NOW, r, "123456", "", "1234"); }, 0, 101,
         no_check},
        {"check_sigpass reaches purpose 0", nullptr,
         [](pdata *r) { return check_sigpass_op(&stubs, NOW, r, "123456", "", "100"); }, 0, 100,
         no_check},
        {"gen_chpass on a disabled token", [](pdata &r) { r.st2 = 0; },
         [&out](pdata *r) { return gen_chpass_op(&stubs, NOW, r, out, "1234"); }, VARNOK_E_DISABLED,
         0, no_check},
        {"gen_chpass reaches purpose 1", nullptr,
         [&out](pdata *r) { return gen_chpass_op(&stubs, NOW, r, out, "1234"); }, 0, 201, no_check},
        {"gen_sigpass reaches purpose 0", nullptr,
         [&out](pdata *r) { return gen_sigpass_op(&stubs, NOW, r, out, "100"); }, 0, 200, no_check},
        {"gen_hacode reaches purpose 2", nullptr,
         [&out](pdata *r) { return gen_hacode_op(&stubs, r, "1234", out); }, 0, 202, no_check},
        {"gen_chlg leaves state 4 and otp_len 0",
         [](pdata &r) {
             // Generating a challenge does not go through the common state handling. There, state
             // 4 would become 1 with st3 raised, and a length of 0 would become 6.
             r.st2 = 4;
             r.otp_len = 0;
         },
         [&out](pdata *r) { return gen_chlg_op(&stubs, r, out); }, 0, 300,
         [](const pdata &r) {
             EXPECT_EQ(r.st2, 4u);
             EXPECT_EQ(r.st3, 0u);
             EXPECT_EQ(r.otp_len, 0u);
         }},
        {"get_puk runs no check at all",
         [](pdata &r) {
             // Neither assigned nor enabled, and the primitive is still reached.
             r.st1 = 0;
             r.st2 = 0;
         },
         [&out](pdata *r) { return get_puk_op(&stubs, r, "1234", out); }, 0, 400, no_check},
        {"get_puk2 takes the second word", nullptr,
         [&out](pdata *r) { return get_puk2_op(&stubs, r, "1234", out); }, 0, 401, no_check},
        {"update_key on a disabled, unassigned token",
         [](pdata &r) {
             // Updating a key ignores assignment and state but keeps to the validity period, as
             // the last row shows. It is given no time argument, so NOW plays no part in these
             // rows.
             r.st1 = 0;
             r.st2 = 0;
         },
         [&out](pdata *r) { return update_key_op(&stubs, r, "1234", nullptr, out); }, 0, 500,
         no_check},
        {"update_key outside the validity period", [](pdata &r) { r.death = 1000; },
         [&out](pdata *r) { return update_key_op(&stubs, r, "1234", nullptr, out); },
         VARNOK_E_VALIDITY, 0, no_check},
    };
    for (const SlotCase &c : cases) {
        pdata rec = make_token(2);
        if (c.setup)
            c.setup(rec);
        // Cleared before each call; otherwise a row expecting 0 would see the number left by the
        // row before it.
        reached = 0;
        EXPECT_EQ(c.call(&rec), c.expected) << c.name;
        EXPECT_EQ(reached, c.expected_reached) << c.name;
        c.check(rec);
    }
}

} // namespace
