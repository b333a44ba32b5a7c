// The OCRA verification search against the response that ocra_compute gives
// for each candidate on its own: the first candidate in search order with
// the wanted code wins and stays in DataInput, a miss leaves the last one.
// Suites of every hash, with and without C and T, and with T placed at
// every offset within a block (the version token, which is not checked,
// moves it), on both compression paths: the SHA-1 pairs and the single
// candidates.
#include "algorithms/ocra.h"

#include "challenge_handle.h"
#include "compression_paths.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const Engine<ocra_handle> OCRA = {ocra_new, ocra_free, ocra_set_question, ocra_compute};
using Handle = Owned<ocra_handle>;

constexpr uint64_t C0 = 500;
constexpr uint64_t T0 = 90000;

struct Candidate {
    uint64_t c, t;
    std::string code;
};

Handle at(const std::string &suite, const std::string &key, uint64_t c, uint64_t t)
{
    Handle h = make_handle(OCRA, suite.c_str(), key);
    EXPECT_TRUE(h) << suite;
    if (!h)
        return h;
    ocra_set_counter(h.get(), c);
    ocra_set_time(h.get(), t * ocra_get_time_step(h.get()));
    EXPECT_EQ(set_question_text(OCRA, h.get(), "12345678"), 0);
    return h;
}

// Every candidate of the windows in search order, with its own response.
std::vector<Candidate> candidates(const std::string &suite, const std::string &key, uint32_t cw,
                                  uint32_t tw)
{
    Handle probe = at(suite, key, C0, T0);
    uint32_t counters = ocra_has_counter(probe.get()) ? cw + 1 : 1;
    uint32_t half = ocra_has_time(probe.get()) ? tw / 2 : 0;
    std::vector<Candidate> v;
    for (uint64_t c = C0; c < C0 + counters; c++) {
        std::vector<uint64_t> times = {T0};
        for (uint32_t j = 1; j <= half; j++) {
            times.push_back(T0 - j);
            times.push_back(T0 + j);
        }
        for (uint64_t t : times) {
            Handle h = at(suite, key, c, t);
            v.push_back({ocra_has_counter(probe.get()) ? c : 0, ocra_has_time(probe.get()) ? t : 0,
                         compute_text(OCRA, h.get())});
        }
    }
    return v;
}

// Verifies each wanted code (every step-th candidate's, and one that no
// candidate has) and checks the result and the C and T left behind.
void check_search(const std::string &suite, const std::string &key, uint32_t cw, uint32_t tw,
                  size_t step)
{
    const std::vector<Candidate> all = candidates(suite, key, cw, tw);
    std::vector<std::pair<std::string, const Candidate *>> wanted;
    std::set<std::string> codes;
    for (const Candidate &x : all)
        codes.insert(x.code);
    for (size_t i = 0; i < all.size(); i += step) {
        const Candidate *first = &all[i];
        for (const Candidate &x : all)
            if (x.code == all[i].code) {
                first = &x;
                break;
            }
        wanted.emplace_back(all[i].code, first);
    }
    std::string absent(all[0].code.size(), '0');
    while (codes.count(absent) != 0)
        absent[absent.size() - 1]++;
    wanted.emplace_back(absent, &all.back());

    for (const auto &w : wanted) {
        Handle h = at(suite, key, C0, T0);
        int expected = w.first == absent ? -1 : 0;
        EXPECT_EQ(ocra_verify(h.get(), cw, tw, w.first.c_str()), expected)
            << suite << " code " << w.first;
        EXPECT_EQ(ocra_get_counter(h.get()), w.second->c) << suite << " code " << w.first;
        EXPECT_EQ(ocra_get_time(h.get()), w.second->t) << suite << " code " << w.first;
    }
}

VARNOK_BOTH_COMPRESSION_PATHS(OcraSearch);

TEST_P(OcraSearch, EveryHashAndFieldSet)
{
    const struct {
        const char *suite;
        const std::string &key;
    } cases[] = {
        {"OCRA-1:HOTP-SHA1-4:C-QN08-T1M", KEY20},
        {"OCRA-1:HOTP-SHA256-4:C-QN08-T1M", KEY32},
        {"OCRA-1:HOTP-SHA512-4:C-QN08-T1M", KEY64},
        {"OCRA-1:HOTP-SHA1-4:QN08-T30S", KEY20},
        {"OCRA-1:HOTP-SHA256-4:QN08-T1M", KEY32},
        {"OCRA-1:HOTP-SHA1-4:C-QN08", KEY20},
        {"OCRA-1:HOTP-SHA512-4:C-QN08", KEY64},
        {"OCRA-1:HOTP-SHA1-6:QN08", KEY20},
        {"OCRA-1:HOTP-SHA1-4:C-QN08-PSHA512-S512-T1M", KEY20},
        {"OCRA-1:HOTP-SHA512-4:C-QN08-PSHA1-S064-T1M", KEY64},
        // Without T and too long to copy per candidate: C written in place.
        {"OCRA-1:HOTP-SHA1-4:C-QN08-PSHA512-S512", KEY20},
        {"OCRA-1:HOTP-SHA256-4:C-QN08-S256", KEY32},
    };
    for (const auto &c : cases)
        check_search(c.suite, c.key, 3, 8, 1);
}

// 41 x 41 candidates of four digits: codes repeat, and the earliest wins.
TEST_P(OcraSearch, DefaultWindowsWithRepeatedCodes)
{
    check_search("OCRA-1:HOTP-SHA1-4:C-QN08-T1M", KEY20, 40, 40, 97);
    check_search("OCRA-1:HOTP-SHA256-4:C-QN08-T1M", KEY32, 40, 40, 211);
}

TEST_P(OcraSearch, TimeAtEveryOffsetWithinItsBlock)
{
    for (size_t pad = 0; pad < 130; pad++) {
        std::string version = "1" + std::string(pad, 'x');
        check_search("OCRA-" + version + ":HOTP-SHA1-4:C-QN08-T1M", KEY20, 1, 2, 2);
        if (pad % 2 == 0)
            check_search("OCRA-" + version + ":HOTP-SHA512-4:QN08-T1M", KEY64, 0, 2, 2);
    }
}

// A DataInput longer than the HMAC takes: every candidate is refused, and
// the search still ends on the last one.
TEST_P(OcraSearch, RefusedDataInputMatchesNothing)
{
    const std::string suite = "OCRA-1:HOTP-SHA1-6:C-QN08-T" + std::string(4000, '0') + "1M";
    Handle h = at(suite, KEY20, C0, T0);
    ASSERT_TRUE(h);
    EXPECT_EQ(compute_text(OCRA, h.get()), "");
    EXPECT_EQ(ocra_verify(h.get(), 2, 2, "123456"), -1);
    EXPECT_EQ(ocra_get_counter(h.get()), C0 + 2);
    EXPECT_EQ(ocra_get_time(h.get()), T0 + 1);
}

} // namespace
