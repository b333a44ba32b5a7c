// Dispatch of the token operations, the setters and the banner.
#include "engine/memory.h"
#include "engine/record_cipher_key.h"
#include "varnok.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Pairs an export with a closure that fixes every argument except the record, so one loop can
// drive functions of different signatures. The name only labels a failed expectation.
struct Operation {
    const char *name;
    std::function<int(pdata *)> call;
};

// One call per dispatching export, with plausible arguments.
std::vector<Operation> all_operations()
{
    // These have static storage because the closures are called after this function has returned,
    // and a lambda without captures can name such buffers directly. The operations share out, so
    // its content belongs to whichever call wrote last.
    static char out[256];
    static unsigned char hash[16], session[16];
    static const unsigned char bytes[16] = {1, 2, 3};
    return {
        {"check_password", [](pdata *r) { return check_password(1000, r, "123456", ""); }},
        {"genotp", [](pdata *r) { return genotp(1000, r, out); }},
        {"resynch_token", [](pdata *r) { return resynch_token(1000, r, "123456"); }},
        {"resynch2_token", [](pdata *r) { return resynch2_token(1000, r, "123456", "654321"); }},
        {"check_chpass", [](pdata *r) { return check_chpass(1000, r, "123456", "", "12345678"); }},
        {"gen_chpass", [](pdata *r) { return gen_chpass(1000, r, out, "12345678"); }},
        {"get_puk", [](pdata *r) { return get_puk(r, "1234", out); }},
        {"get_puk2", [](pdata *r) { return get_puk2(r, "1234", out); }},
        {"gen_hacode", [](pdata *r) { return gen_hacode(r, "1234", out); }},
        {"gen_chlg", [](pdata *r) { return gen_chlg(r, out); }},
        {"check_sigpass", [](pdata *r) { return check_sigpass(1000, r, "123456", "", "data"); }},
        {"gen_sigpass", [](pdata *r) { return gen_sigpass(1000, r, out, "data"); }},
        {"update_key", [](pdata *r) { return update_key(r, "123456", "data", out); }},
        {"check_chap_pass",
         [](pdata *r) { return check_chap_pass(1000, r, bytes, 16, bytes, 17); }},
        {"check_mschap_pass",
         [](pdata *r) {
             return check_mschap_pass(1000, r, 0, bytes, 8, bytes, 16, hash, session);
         }},
        {"gen_ac", [](pdata *r) { return gen_ac(r, "", "text", out); }},
        {"gen_ac_cipher", [](pdata *r) { return gen_ac_cipher(r, "", "text", "salt", out); }},
    };
}

TEST(Dispatch, NullRecordAnswersOneEverywhere)
{
    // A null record has no type to dispatch on, so each export has to refuse it before it looks
    // for an implementation.
    for (const Operation &op : all_operations())
        EXPECT_EQ(op.call(nullptr), VARNOK_E_RECORD) << op.name;
}

TEST(Dispatch, TypesWithoutKindAnswerTenAndLeaveTheRecord)
{
    // 3, 4, 15 and 16 are gaps between numbers that have a kind, 23 is the first number after the
    // last kind, and 0xffffffff is the largest type a record can hold.
    for (uint32_t type : {3u, 4u, 15u, 16u, 23u, 1000u, 0xffffffffu}) {
        for (const Operation &op : all_operations()) {
            pdata rec;
            // A non-zero fill makes a stray write of zero visible to the memcmp below, which an
            // all-zero record would hide.
            std::memset(&rec, 0x5a, sizeof rec);
            rec.type = type;
            pdata before = rec;
            EXPECT_EQ(op.call(&rec), VARNOK_E_UNSUPPORTED) << op.name << " type " << type;
            EXPECT_EQ(std::memcmp(&before, &rec, sizeof rec), 0) << op.name << " type " << type;
        }
    }
}

// The call runs twice: first on the prepared record, whose fields check then inspects, and later
// on a null record.
struct SetterCase {
    const char *name;
    std::function<int(pdata *)> call;
    std::function<void(const pdata &)> check;
};

TEST(Setters, TableOfCases)
{
    // Longer than the 32 characters that a login or a PIN keeps. Two closures capture it by
    // reference, so it must outlive cases.
    const std::string login40(40, 'u');
    // Boundary values sit next to each other on purpose. For the threshold, 0, 256 and 0xffff are
    // stored as given, while 257 and 0xfffe become 10, so 0xffff is an exception to the upper
    // limit.
    const std::vector<SetterCase> cases = {
        {"login stored", [](pdata *r) { return set_user_login(r, "alice"); },
         [](const pdata &r) {
             // Storing a login also sets st1. LoginIsRequired covers the other side, where a
             // refused login leaves it at 0.
             EXPECT_EQ(r.st1, 1u);
             EXPECT_STREQ(r.uid, "alice");
         }},
        {"login cut to 32", [&](pdata *r) { return set_user_login(r, login40.c_str()); },
         [](const pdata &r) { EXPECT_EQ(std::string(r.uid), std::string(32, 'u')); }},
        {"pin cut to 32", [&](pdata *r) { return set_pin(r, login40.c_str()); },
         [](const pdata &r) { EXPECT_EQ(std::string(r.pin), std::string(32, 'u')); }},
        {"pin emptied by NULL", [](pdata *r) { return set_pin(r, nullptr); },
         [](const pdata &r) { EXPECT_STREQ(r.pin, ""); }},
        {"pin emptied by empty", [](pdata *r) { return set_pin(r, ""); },
         [](const pdata &r) { EXPECT_STREQ(r.pin, ""); }},
        {"windows stored as given", [](pdata *r) { return set_wnd(r, 0, 7, 0xffffffffu); },
         [](const pdata &r) {
             // Zero and the largest value both go in unchanged, so the setter neither clamps a
             // window nor swaps in a default.
             EXPECT_EQ(r.auth_wnd, 0u);
             EXPECT_EQ(r.medium_wnd, 7u);
             EXPECT_EQ(r.sync_wnd, 0xffffffffu);
         }},
        {"threshold 256", [](pdata *r) { return set_nextmode_threshold(r, 256); },
         [](const pdata &r) { EXPECT_EQ(r.max_repeat, 256u); }},
        {"threshold 257 -> 10", [](pdata *r) { return set_nextmode_threshold(r, 257); },
         [](const pdata &r) { EXPECT_EQ(r.max_repeat, 10u); }},
        {"threshold 0xffff", [](pdata *r) { return set_nextmode_threshold(r, 0xffff); },
         [](const pdata &r) { EXPECT_EQ(r.max_repeat, 0xffffu); }},
        {"threshold 0", [](pdata *r) { return set_nextmode_threshold(r, 0); },
         [](const pdata &r) { EXPECT_EQ(r.max_repeat, 0u); }},
        {"otp reuse 240", [](pdata *r) { return set_otp_reused(r, 240); },
         [](const pdata &r) {
             // Each unit of the count is worth 30, so 240 * 30 = 7200. The count is accepted, and
             // the cached passcode stays.
             EXPECT_EQ(r.otp_lifecycle, 7200u);
             EXPECT_STREQ(r.otp, "123456");
         }},
        {"otp reuse 241 empties", [](pdata *r) { return set_otp_reused(r, 241); },
         [](const pdata &r) {
             // One past the limit is not clamped to 7200: reuse is switched off, and the cached
             // passcode and its set_otp go with it.
             EXPECT_EQ(r.otp_lifecycle, 0u);
             EXPECT_STREQ(r.otp, "");
             EXPECT_EQ(r.set_otp, 0u);
         }},
        {"chp reuse 1", [](pdata *r) { return set_chpass_reused(r, 1); },
         [](const pdata &r) {
             // The smallest working count: 1 * 30 = 30, with the cached response kept.
             EXPECT_EQ(r.chp_lifecycle, 30u);
             EXPECT_STREQ(r.chp, "654321");
         }},
        {"chp reuse 0 empties", [](pdata *r) { return set_chpass_reused(r, 0); },
         [](const pdata &r) {
             // The challenge is emptied together with the response, so no challenge is left behind
             // without its answer.
             EXPECT_EQ(r.chp_lifecycle, 0u);
             EXPECT_STREQ(r.chp, "");
             EXPECT_STREQ(r.chlg, "");
             EXPECT_EQ(r.set_chp, 0u);
         }},
        {"enable", [](pdata *r) { return enable_token(r); },
         [](const pdata &r) {
             // The record starts with st2 at 2, login_err at 5, last_succ at 3 and st3 at 1, so
             // each of these expectations needs a real write.
             EXPECT_EQ(r.st2, 1u);
             EXPECT_EQ(r.login_err, 0u);
             EXPECT_EQ(r.last_succ, 0u);
             EXPECT_EQ(r.st3, 0u);
             // Only a change from the prepared 99 is required; the new value is not pinned down.
             EXPECT_NE(r.lock_time, 99u);
         }},
        {"otp reuse 0 empties", [](pdata *r) { return set_otp_reused(r, 0); },
         [](const pdata &r) {
             EXPECT_EQ(r.otp_lifecycle, 0u);
             EXPECT_STREQ(r.otp, "");
             EXPECT_EQ(r.set_otp, 0u);
             EXPECT_STREQ(r.chp, "654321") << "the response cache is another setter's";
         }},
        {"chp reuse 240", [](pdata *r) { return set_chpass_reused(r, 240); },
         [](const pdata &r) {
             EXPECT_EQ(r.chp_lifecycle, 7200u);
             // 77 is the prepared value: accepting a count changes the lifecycle and leaves
             // set_chp as it was.
             EXPECT_EQ(r.set_chp, 77u);
         }},
        {"chp reuse 241 empties", [](pdata *r) { return set_chpass_reused(r, 241); },
         [](const pdata &r) {
             EXPECT_EQ(r.chp_lifecycle, 0u);
             EXPECT_STREQ(r.chp, "");
             EXPECT_STREQ(r.chlg, "");
             EXPECT_STREQ(r.otp, "123456");
         }},
        {"threshold 0xfffe -> 10", [](pdata *r) { return set_nextmode_threshold(r, 0xfffe); },
         [](const pdata &r) { EXPECT_EQ(r.max_repeat, 10u); }},
        {"pin of exactly 32",
         [](pdata *r) { return set_pin(r, "0123456789abcdef0123456789ABCDEF"); },
         [](const pdata &r) { EXPECT_STREQ(r.pin, "0123456789abcdef0123456789ABCDEF"); }},
        {"disable", [](pdata *r) { return disable_token(r); },
         [](const pdata &r) {
             // Unlike enabling, disabling keeps the error count at its prepared 5, though
             // lock_time still moves.
             EXPECT_EQ(r.st2, 0u);
             EXPECT_EQ(r.login_err, 5u);
             EXPECT_NE(r.lock_time, 99u);
         }},
    };
    for (const SetterCase &c : cases) {
        SCOPED_TRACE(c.name);
        pdata rec;
        std::memset(&rec, 0, sizeof rec);
        std::strcpy(rec.otp, "123456");
        std::strcpy(rec.chp, "654321");
        std::strcpy(rec.chlg, "CHALLENGE");
        std::strcpy(rec.pin, "0000");
        // Non-zero starting values let a check tell a field that was cleared from one that was not
        // touched.
        rec.set_otp = rec.set_chp = 77;
        rec.login_err = 5;
        rec.last_succ = 3;
        rec.st3 = 1;
        // Neither the 1 that enabling writes nor the 0 that disabling writes, so both cases prove
        // a write.
        rec.st2 = 2;
        rec.lock_time = 99;
        // Out-of-range counts and thresholds succeed too, so the return code does not tell a
        // caller that 257 became 10.
        EXPECT_EQ(c.call(&rec), VARNOK_OK);
        c.check(rec);
        // The record is judged before the other arguments matter: set_pin with both pointers null
        // still answers for the record.
        EXPECT_EQ(c.call(nullptr), VARNOK_E_RECORD);
    }
}

TEST(Setters, EnableClearsOnlyAConfirmationFlagOfOne)
{
    // 7 has its lowest bit set and must survive, as must 2, so the setter has to compare with 1
    // exactly, not test a bit or for non-zero.
    for (uint32_t st3 : {0u, 1u, 2u, 7u}) {
        pdata rec{};
        rec.st3 = st3;
        ASSERT_EQ(enable_token(&rec), VARNOK_OK);
        EXPECT_EQ(rec.st3, st3 == 1 ? 0u : st3) << st3;
    }
}

TEST(Setters, LoginIsRequired)
{
    pdata rec{};
    EXPECT_EQ(set_user_login(&rec, nullptr), VARNOK_E_NO_LOGIN);
    EXPECT_EQ(set_user_login(&rec, ""), VARNOK_E_NO_LOGIN);
    // Neither refusal may mark the record as having a login.
    EXPECT_EQ(rec.st1, 0u);
}

TEST(Setters, SetKeyReplacesTheRecordCipherKey)
{
    // The record cipher key is shared by the whole process, so it is copied here, before set_key
    // replaces it, and put back at the end for the tests that follow.
    uint8_t saved[RECORD_CIPHER_KEY_LEN];
    std::memcpy(saved, record_cipher_key(), sizeof saved);
    const unsigned char key[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(set_key(nullptr), VARNOK_E_KEY);
    EXPECT_EQ(set_key(key), VARNOK_OK);
    EXPECT_EQ(std::memcmp(record_cipher_key(), key, 16), 0);
    // The checks above are EXPECT and not ASSERT, so this restore runs even when one of them
    // fails.
    set_key(saved);
}

TEST(Version, ThreeLines)
{
    const std::string banner = get_version();
    // The first two lines take 11 + 21 = 32 characters, newlines included. The third line's text
    // is left open.
    ASSERT_EQ(banner.compare(0, 32, "Varnok 1.1\nBuilt on Oct 24 2013\n"), 0) << banner;
    // 32 characters plus a lone newline would make 33, so a larger size means the third line is
    // not empty.
    EXPECT_GT(banner.size(), 33u);
    EXPECT_EQ(banner.back(), '\n');
    EXPECT_EQ(std::count(banner.begin(), banner.end(), '\n'), 3);
    // Both sides are char pointers, so this compares addresses: repeated calls must return the
    // same storage, not merely equal text.
    EXPECT_EQ(get_version(), get_version());
}

// Callers on several threads at once all get the one banner (and, under
// ThreadSanitizer, no write to it).
TEST(Version, SameBannerOnConcurrentCalls)
{
    const std::string expected = get_version();
    // Both vectors get their full size before any thread starts, and each thread writes only its
    // own index, so the test itself adds no data race.
    std::vector<std::string> seen(8);
    std::vector<const char *> where(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); i++) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([&seen, &where, i] {
            for (int n = 0; n < 1000; n++)
                where[i] = get_version();
            // The text is copied inside the thread, so this read can overlap with calls still
            // running in the others.
            seen[i] = where[i];
        });
    }
    // Joining comes before the results are read: it makes the threads' writes visible here and
    // ends their use of the vectors.
    for (std::thread &t : threads)
        t.join();
    for (std::size_t i = 0; i < seen.size(); i++) {
        EXPECT_EQ(seen[i], expected) << i;
        EXPECT_EQ(where[i], get_version()) << i;
    }
}

TEST(Clock, PasscodeTimeIsTheClock)
{
    // Sampled before the call, so it is a lower bound for the result.
    varnok_time_t before = static_cast<varnok_time_t>(std::time(nullptr));
    varnok_time_t t = get_passcode_time();
    EXPECT_GE(t, before);
    // Allows for the seconds counter ticking over between the two readings.
    EXPECT_LE(t, before + 2);
}

TEST(Memory, ZeroSizesGiveNull)
{
    // Null is the regular answer for a zero size and for an empty or null string, so by itself it
    // does not mean that memory ran out.
    EXPECT_EQ(alloc_zeroed(0), nullptr);
    EXPECT_EQ(dup_string(""), nullptr);
    EXPECT_EQ(dup_string(nullptr), nullptr);
    unsigned char *p = static_cast<unsigned char *>(alloc_zeroed(64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(p[i], 0);
    // The caller owns the block and releases it with free, so the allocator behind both helpers
    // must stay compatible with it.
    std::free(p);
    char *s = dup_string("abc");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "abc");
    std::free(s);
}

} // namespace
