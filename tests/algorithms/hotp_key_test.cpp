// The prepared-key path gives exactly the values of hotp_generate and
// hotp_value, refusals included.
#include "algorithms/hotp.h"
#include "algorithms/hotp_key.h"
#include "algorithms/otp_digits.h"
#include "compression_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Every listed id, and unknown ones that mean SHA-1.
const uint32_t hash_ids[] = {0, 1, 2, 64, 65, 66, 3, 0xFFFFFFFFu};
// Settings at both ends of the range are included, as the prepared path must agree with the plain
// one on them too. One test picks an entry with counter % 8, so the list must keep at least eight.
const uint32_t digit_settings[] = {0, 1, 4, 6, 8, 9, 10, 11};

// Repeatable test bytes: pattern(3, 1) is 17, 48, 79. The i >> 3 term keeps long inputs from
// repeating every 256 bytes, since byte 256 comes out 32 above byte 0.
std::vector<uint8_t> pattern(size_t n, unsigned seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = static_cast<uint8_t>(i * 31 + seed * 17 + (i >> 3));
    return v;
}

// The SHA-1 and SHA-256 candidates take shortcuts of their own on each
// compression path.
VARNOK_BOTH_COMPRESSION_PATHS(HotpKey);

TEST_P(HotpKey, MatchesHotpGenerateOverCounters)
{
    // Key lengths around both block sizes (64 and 128) and the limit.
    const size_t key_lens[] = {1, 20, 64, 65, 128, 129, 4096};
    // Both sides of the 32-bit limit, the top bit alone and the largest value, so a counter cut to
    // 32 bits or treated as signed would show.
    const uint64_t far_counters[] = {0xFFFFFFFFull, 0x100000000ull, 0x8000000000000000ull,
                                     UINT64_MAX};
    for (size_t key_len : key_lens) {
        const auto key = pattern(key_len, static_cast<unsigned>(key_len));
        for (uint32_t id : hash_ids) {
            hotp_key k;
            ASSERT_EQ(hotp_key_prepare(&k, key.data(), static_cast<uint32_t>(key_len), id), 0);
            std::vector<uint64_t> counters(std::begin(far_counters), std::end(far_counters));
            // The multiplication is done before the shift. c = 0 gives counter 0, c = 1 gives
            // 0x4F1BBCDCBFA53E0A, and later ones are shifted further, which spreads the counters
            // over many magnitudes.
            for (uint64_t c = 0; c < 40; c++)
                counters.push_back(c * 0x9E3779B97F4A7C15ull >> (c % 64));
            for (uint64_t c : counters) {
                // Ties the setting to the low three bits of the counter: 0xFFFFFFFF picks entry 7,
                // which is 11, and 0x100000000 picks entry 0. This covers the settings without
                // another loop.
                uint32_t digits = digit_settings[c % 8];
                char want[12], got[12];
                uint32_t w =
                    hotp_generate(key.data(), static_cast<uint32_t>(key_len), c, id, digits, want);
                ASSERT_EQ(hotp_key_value(&k, c, digits, got), w)
                    << "key " << key_len << " id " << id << " counter " << c;
                ASSERT_STREQ(got, want);
                // The text is optional, and leaving it out must not change the value.
                ASSERT_EQ(hotp_key_value(&k, c, digits, nullptr), w);
            }
            hotp_key_wipe(&k);
        }
    }
}

TEST_P(HotpKey, MatchesHotpValueOverMessages)
{
    // Messages inside one block, across block ends and at the limit.
    const size_t msg_lens[] = {1, 8, 55, 56, 64, 111, 112, 128, 152, 190, 4096};
    const auto key = pattern(32, 1);
    for (uint32_t id : hash_ids) {
        hotp_key k;
        ASSERT_EQ(hotp_key_prepare(&k, key.data(), 32, id), 0);
        for (size_t n : msg_lens) {
            const auto msg = pattern(n, static_cast<unsigned>(n));
            for (uint32_t digits : digit_settings) {
                char want[12], got[12];
                uint32_t w = hotp_value(key.data(), 32, msg.data(), static_cast<uint32_t>(n), id,
                                        digits, want);
                ASSERT_EQ(
                    hotp_key_message_value(&k, msg.data(), static_cast<uint32_t>(n), digits, got),
                    w)
                    << "id " << id << " message " << n;
                ASSERT_STREQ(got, want);
            }
        }
        hotp_key_wipe(&k);
    }
}

TEST_P(HotpKey, Rfc4226ThroughPreparedKey)
{
    // Indexed by the counter, so six[0] is the code for counter 0.
    const char *six[] = {"755224", "287082", "359152", "969429", "338314",
                         "254676", "287922", "162583", "399871", "520489"};
    hotp_key k;
    // Length 20 leaves out the literal's NUL, which is not part of the key. Id 0 selects SHA-1,
    // the hash these codes are defined for.
    ASSERT_EQ(
        hotp_key_prepare(&k, reinterpret_cast<const uint8_t *>("12345678901234567890"), 20, 0), 0);
    for (uint64_t c = 0; c < 10; c++) {
        char out[8];
        hotp_key_value(&k, c, 6, out);
        EXPECT_STREQ(out, six[c]);
    }
    // In pairs, in order and the second lane first.
    for (uint64_t c = 0; c < 10; c += 2) {
        char a[8], b[8];
        hotp_key_value_pair(&k, c, c + 1, 6, a, b, nullptr);
        EXPECT_STREQ(a, six[c]);
        EXPECT_STREQ(b, six[c + 1]);
        // Swapping the counters must swap the texts, so each lane answers for its own argument and
        // not for the lower counter. The null last argument means that the numeric values are not
        // wanted.
        hotp_key_value_pair(&k, c + 1, c, 6, a, b, nullptr);
        EXPECT_STREQ(a, six[c + 1]);
        EXPECT_STREQ(b, six[c]);
    }
    hotp_key_wipe(&k);
}

// Pairs of moving factors as the windows ask for them (neighbours, both
// sides of a step), across the 32-bit and 64-bit ends, and equal ones.
struct FactorPair {
    uint64_t f0, f1;
};
// 0x7FFFFFFFFFFFFFFF and 0x8000000000000000 are neighbours that differ in all 64 bits, so a lane
// that borrowed any part of the other's counter would give a wrong code.
const FactorPair factor_pairs[] = {
    {0, 1},
    {1, 0},
    {5, 5},
    {1000, 999},
    {0xFFFFFFFFull, 0x100000000ull},
    {0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull},
    {UINT64_MAX - 1, UINT64_MAX},
    {UINT64_MAX, 0},
    {0, UINT64_MAX},
    {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull},
};

TEST_P(HotpKey, PairMatchesSingleValues)
{
    const size_t key_lens[] = {1, 20, 64, 65, 129, 4096};
    const uint32_t digits_all[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xFFFFFFFFu};
    for (size_t key_len : key_lens) {
        const auto key = pattern(key_len, static_cast<unsigned>(key_len) + 3);
        const uint32_t len = static_cast<uint32_t>(key_len);
        for (uint32_t id : hash_ids) {
            hotp_key k;
            ASSERT_EQ(hotp_key_prepare(&k, key.data(), len, id), 0);
            for (const FactorPair &p : factor_pairs) {
                for (uint32_t digits : digits_all) {
                    char want[2][12], single[2][12], got[2][12];
                    // The same two factors as an array, so that the loop can match lane l with its
                    // factor, value and text.
                    const uint64_t f[2] = {p.f0, p.f1};
                    uint32_t v[2] = {0, 0};
                    hotp_key_value_pair(&k, p.f0, p.f1, digits, got[0], got[1], v);
                    // Three results must agree in each lane: hotp_generate with the raw key, the
                    // single prepared call and the pair call.
                    for (int l = 0; l < 2; l++) {
                        uint32_t w = hotp_generate(key.data(), len, f[l], id, digits, want[l]);
                        ASSERT_EQ(hotp_key_value(&k, f[l], digits, single[l]), w);
                        ASSERT_EQ(v[l], w) << "key " << key_len << " id " << id << " factor "
                                           << f[l] << " digits " << digits;
                        ASSERT_STREQ(got[l], want[l]);
                        ASSERT_STREQ(single[l], want[l]);
                    }
                    // Either text, and the values, may be left out.
                    uint32_t v_no_text[2] = {0, 0};
                    // Leaving out the first text must still produce the first value and must not
                    // disturb the second lane.
                    hotp_key_value_pair(&k, p.f0, p.f1, digits, nullptr, got[1], v_no_text);
                    ASSERT_EQ(v_no_text[0], v[0]);
                    ASSERT_STREQ(got[1], want[1]);
                    hotp_key_value_pair(&k, p.f0, p.f1, digits, got[0], nullptr, nullptr);
                    ASSERT_STREQ(got[0], want[0]);
                }
            }
            hotp_key_wipe(&k);
        }
    }
}

TEST_P(HotpKey, PairRefusesUnusableKeys)
{
    const auto key = pattern(20, 4);
    hotp_key unusable;
    // The struct is uninitialised before this call, so a failing prepare must itself mark it as
    // unusable. Otherwise the calls below would work on leftover memory.
    ASSERT_EQ(hotp_key_prepare(&unusable, key.data(), 0, 0), -1);
    hotp_key wiped;
    ASSERT_EQ(hotp_key_prepare(&wiped, key.data(), 20, 0), 0);
    hotp_key_wipe(&wiped);
    const hotp_key *refused[] = {&unusable, &wiped, nullptr};
    for (const hotp_key *k : refused) {
        // The old text shows that a refusal overwrites both outputs with an empty string, so a
        // caller cannot go on to show a stale code.
        char a[12] = "123456", b[12] = "654321";
        uint32_t v[2] = {0, 0};
        hotp_key_value_pair(k, 0, 1, 6, a, b, v);
        EXPECT_EQ(v[0], OTP_REFUSED);
        EXPECT_EQ(v[1], OTP_REFUSED);
        EXPECT_STREQ(a, "");
        EXPECT_STREQ(b, "");
        EXPECT_EQ(hotp_key_pairs_faster(k), 0);
    }
}

TEST(HotpKeyRefusals, MatchHmacById)
{
    // One byte more than the limit of 4096, so the same buffer serves as a key and as a message on
    // either side of it.
    const auto key = pattern(4097, 2);
    const uint8_t msg[8] = {1};
    struct Case {
        const uint8_t *key;
        uint32_t len;
    };
    const Case refused[] = {{nullptr, 20}, {key.data(), 0}, {key.data(), 4097}};
    for (const Case &c : refused) {
        hotp_key k;
        EXPECT_EQ(hotp_key_prepare(&k, c.key, c.len, 0), -1);
        char out[12] = "123456";
        EXPECT_EQ(hotp_key_value(&k, 0, 6, out), OTP_REFUSED);
        EXPECT_STREQ(out, "");
        // The refusal above emptied out, so it is filled again for the next call to clear.
        std::strcpy(out, "123456");
        EXPECT_EQ(hotp_key_message_value(&k, msg, 8, 6, out), OTP_REFUSED);
        EXPECT_STREQ(out, "");
    }

    hotp_key k;
    ASSERT_EQ(hotp_key_prepare(&k, key.data(), 20, 1), 0);
    char out[12] = "123456";
    EXPECT_EQ(hotp_key_message_value(&k, msg, 0, 6, out), OTP_REFUSED);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(hotp_key_message_value(&k, nullptr, 8, 6, out), OTP_REFUSED);
    EXPECT_EQ(hotp_key_message_value(&k, key.data(), 4097, 6, out), OTP_REFUSED);
    // Exactly 4096 bytes is still accepted, which places the limit between this call and the one
    // before it.
    EXPECT_NE(hotp_key_message_value(&k, key.data(), 4096, 6, out), OTP_REFUSED);

    // A wiped key is unusable, not a key of zeros.
    hotp_key_wipe(&k);
    EXPECT_EQ(hotp_key_value(&k, 0, 6, out), OTP_REFUSED);
    // Null is refused on both sides: prepare returns -1 when it has nowhere to store the key, and
    // the value call returns OTP_REFUSED when it has no key to read.
    EXPECT_EQ(hotp_key_prepare(nullptr, key.data(), 20, 0), -1);
    EXPECT_EQ(hotp_key_value(nullptr, 0, 6, out), OTP_REFUSED);
}

} // namespace
