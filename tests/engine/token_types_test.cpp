// The table of token types: every type against every operation slot, as
// the exports see it, and the table of kinds in README.md against
// the descriptors.
#include "engine/token_types.h"
#include "varnok.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The slot number is the only link between slot_names, the strings in kinds, slot_calls and
// slots_of. All four must list the operations in the same order, and a new operation has to be
// added to each.
constexpr int SLOTS = 17;
constexpr varnok_time_t NOW = 1700000000;

// These names also build the rows compared with README.md, so their spelling and order must match
// the document.
const char *const slot_names[SLOTS] = {
    "check_password", "genotp",        "resynch_token", "resynch2_token",  "check_chpass",
    "gen_chpass",     "get_puk",       "get_puk2",      "gen_hacode",      "gen_chlg",
    "check_sigpass",  "gen_sigpass",   "update_key",    "check_chap_pass", "check_mschap_pass",
    "gen_ac",         "gen_ac_cipher",
};

// What each kind supports, slot by slot (y supported, . answers 10).
struct Kind {
    const char *name;
    std::vector<uint32_t> types;
    // Must hold SLOTS characters, as the sweep indexes it without checking its length.
    const char *slots;
};

// Read by position: slots 0 to 3 are check_password to resynch2_token, and slots 13 and 14 are
// check_chap_pass and check_mschap_pass.
const char OTP_KIND[] = "yyyy.........yy..";
const char RV5_KIND[] = "yyyyyyyyyyyyyyy..";
// Together the entries cover types 0 to 22, each once. Similar kinds can differ in a single slot:
// rv5th lacks update_key, which rv5th_sm3 has.
const Kind kinds[] = {
    {"hotp", {0}, OTP_KIND},
    {"totp", {1}, OTP_KIND},
    {"rv5", {2}, RV5_KIND},
    {"unknown", {3, 4, 15, 16}, "................."},
    {"rv5sm3", {5}, RV5_KIND},
    {"totpsm3", {6}, OTP_KIND},
    {"mbhotp", {7}, "yyyy.........yyyy"},
    {"mbtotp", {8}, "yyyy.........yyyy"},
    {"mbrv5", {9}, "yyyyyy..yyyy.yyyy"},
    {"rv5h", {10}, RV5_KIND},
    {"rv5hsm3", {11}, RV5_KIND},
    {"rv5th", {12}, "yyyyyyyyyyyy.yy.."},
    {"rv5th_sm3", {13}, RV5_KIND},
    {"rv5th_sm3_kdz", {14}, RV5_KIND},
    {"vxtotp", {17, 18}, OTP_KIND},
    {"smsotp", {19}, "yy...........yy.."},
    {"normalcd", {20}, "yy...........yy.."},
    {"matrixcd", {21}, "....yy...y......."},
    {"hacd", {22}, "yy......y....yy.."},
};

// Type 9 is left out although it is named mbrv5: its kind has neither PUK slot nor update_key, so
// it needs none of the fields set for this family.
bool in_rv5_family(uint32_t type)
{
    return type == 2 || type == 5 || (type >= 10 && type <= 14);
}

// Type 6 is missing because its kind supports no challenge, signature or gen_hacode slot that
// would need a suite.
bool sm3_suites(uint32_t type)
{
    return type == 5 || type == 11 || type == 13 || type == 14;
}

// A usable token of the type: assigned, enabled, keyed, with suites, PUK
// words and an update method where the kind has them.
pdata token_of(uint32_t type)
{
    pdata rec;
    // Clearing the raw bytes also zeroes any padding, which matters because the sweep compares
    // whole records with memcmp.
    std::memset(&rec, 0, sizeof rec);
    rec.type = type;
    rec.st1 = 1;
    rec.st2 = 1;
    rec.otp_len = 6;
    rec.max_repeat = 10;
    rec.lock_interval = 0xffffffff;
    rec.key_len = 20;
    // Copies exactly key_len bytes, without the literal's terminator.
    std::memcpy(rec.key, "12345678901234567890", 20);
    std::strcpy(rec.sn, "SN0001");
    // QN08 in an OCRA suite asks for a numeric challenge of up to eight digits, which the
    // "12345678" passed by slot_calls fits.
    const char *suite = sm3_suites(type) ? "OTP-SM3-6:C-QN08-T1M" : "OCRA-1:HOTP-SHA1-6:C-QN08-T1M";
    if (type == 21)
        suite = "matrix"; // any text: the card's responses use no suite
    std::strcpy(rec.cr_suite, suite);
    std::strcpy(rec.sig_suite, suite);
    std::strcpy(rec.ha_suite, suite);
    if (in_rv5_family(type)) {
        rec.puk_itv = 0x1605;
        rec.puk2_itv = 0x2800;
        rec.st_new = 0x10; // mutual-1, nothing pending
    }
    if (type == 22) {
        rec.upresp_len = 6;
        rec.puk_itv = 1;
    }
    return rec;
}

// One call per slot with arguments its supporting kinds accept.
std::array<std::function<int(pdata *)>, SLOTS> slot_calls()
{
    static char out[128];
    static unsigned char hash[16], session[16];
    static const unsigned char challenge[16] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Sized for the MS-CHAP call, which passes all 49 bytes; the CHAP call passes the first 17. It
    // need not be a correct response, since the sweep only asks whether the operation is
    // supported.
    static const unsigned char response[49] = {1};
    return {
        [](pdata *r) { return check_password(NOW, r, "123456", ""); },
        [](pdata *r) { return genotp(NOW, r, out); },
        [](pdata *r) { return resynch_token(NOW, r, "123456"); },
        [](pdata *r) { return resynch2_token(NOW, r, "123456", "654321"); },
        [](pdata *r) { return check_chpass(NOW, r, "123456", "", "12345678"); },
        [](pdata *r) { return gen_chpass(NOW, r, out, "12345678"); },
        [](pdata *r) { return get_puk(r, "12345678", out); },
        [](pdata *r) { return get_puk2(r, "12345678", out); },
        [](pdata *r) { return gen_hacode(r, "12345678", out); },
        [](pdata *r) { return gen_chlg(r, out); },
        [](pdata *r) { return check_sigpass(NOW, r, "123456", "", "12345678"); },
        [](pdata *r) { return gen_sigpass(NOW, r, out, "12345678"); },
        [](pdata *r) { return update_key(r, "12345674", nullptr, out); },
        [](pdata *r) { return check_chap_pass(NOW, r, challenge, 16, response, 17); },
        [](pdata *r) {
            return check_mschap_pass(NOW, r, 0, challenge, 8, response, 49, hash, session);
        },
        [](pdata *r) { return gen_ac(r, nullptr, "K", out); },
        [](pdata *r) { return gen_ac_cipher(r, nullptr, "K", "salt", out); },
    };
}

TEST(TokenTypes, EveryTypeAgainstEverySlot)
{
    const auto calls = slot_calls();
    auto sweep = [&](uint32_t type, const char *slots) {
        for (int slot = 0; slot < SLOTS; slot++) {
            // Each slot gets a fresh record, because a supported operation may change the one it
            // is given and so influence the next call.
            pdata rec = token_of(type);
            const pdata before = rec;
            int r = calls[slot](&rec);
            if (slots[slot] == 'y') {
                // Any other code will do, a rejected password included: this checks that the call
                // was dispatched, not that it succeeded.
                EXPECT_NE(r, VARNOK_E_UNSUPPORTED) << "type " << type << " " << slot_names[slot];
            } else {
                EXPECT_EQ(r, VARNOK_E_UNSUPPORTED) << "type " << type << " " << slot_names[slot];
                EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0)
                    << "type " << type << " " << slot_names[slot];
            }
        }
    };
    for (const Kind &k : kinds)
        for (uint32_t type : k.types)
            sweep(type, k.slots);
    // None of these has an entry in kinds. 0x80000000 turns negative as a signed 32-bit number, so
    // a signed bounds check would let it through.
    for (uint32_t type : {23u, 0x80000000u, 0xffffffffu})
        sweep(type, ".................");
}

TEST(TokenTypes, DescriptorNames)
{
    for (const Kind &k : kinds)
        for (uint32_t type : k.types)
            EXPECT_STREQ(token_types[type]->name, k.name) << type;
    // The descriptor itself must be shared, not just its name: rows_from_table merges neighbouring
    // types by comparing these pointers.
    EXPECT_EQ(token_types[17], token_types[18]);
}

// ---- The table of kinds in the documentation ------------------------------

template <typename Fn>
bool supported(Fn slot)
{
    // Slots have different function types, so unsupported_operation is first converted to the
    // slot's own type and then compared.
    return slot != static_cast<Fn>(unsupported_operation);
}

std::array<bool, SLOTS> slots_of(const token_type_descriptor *d)
{
    return {supported(d->check_password),    supported(d->genotp),
            supported(d->resynch_token),     supported(d->resynch2_token),
            supported(d->check_chpass),      supported(d->gen_chpass),
            supported(d->get_puk),           supported(d->get_puk2),
            supported(d->gen_hacode),        supported(d->gen_chlg),
            supported(d->check_sigpass),     supported(d->gen_sigpass),
            supported(d->update_key),        supported(d->check_chap_pass),
            supported(d->check_mschap_pass), supported(d->gen_ac),
            supported(d->gen_ac_cipher)};
}

// "kind | types | operations" of each kind, in type order, from the table.
std::vector<std::string> rows_from_table()
{
    std::vector<std::string> rows;
    for (uint32_t type = 0; type < TOKEN_TYPE_COUNT; type++) {
        const token_type_descriptor *d = token_types[type];
        // A type that shares its descriptor with the type before it is already in that row. The
        // type > 0 test keeps the index from wrapping below zero.
        if (std::strcmp(d->name, "unknown") == 0 || (type > 0 && token_types[type - 1] == d))
            continue;
        std::string types = std::to_string(type);
        // Looks ahead for neighbours with the same descriptor: type 17 yields "17, 18", and the
        // outer loop then skips 18.
        for (uint32_t t = type + 1; t < TOKEN_TYPE_COUNT && token_types[t] == d; t++)
            types += ", " + std::to_string(t);
        std::string ops;
        const auto slots = slots_of(d);
        for (int s = 0; s < SLOTS; s++)
            if (slots[s])
                ops += std::string(ops.empty() ? "" : ", ") + "`" + slot_names[s] + "`";
        rows.push_back(std::string("`") + d->name + "` | " + types + " | " + ops);
    }
    return rows;
}

std::string trim(const std::string &s)
{
    // For an empty or all-blank cell both searches give npos, so that case is answered before the
    // length is computed.
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The same columns of the document's table rows; the description column
// (the third) is free text.
std::vector<std::string> rows_from_document(const std::string &path)
{
    std::ifstream in(path);
    // A missing file is reported here and then yields no rows, so the comparison with the table
    // fails as well.
    EXPECT_TRUE(in.good()) << path;
    std::vector<std::string> rows;
    std::string line;
    bool in_section = false;
    while (std::getline(in, line)) {
        // Every second-level heading decides anew whether the section is open. A third-level
        // heading does not match the prefix, so it leaves the state alone.
        if (line.rfind("## ", 0) == 0)
            in_section = line == "## Token kinds and their operations";
        // Requiring a backquote in the first cell drops the table's header and separator rows.
        if (!in_section || line.rfind("| `", 0) != 0)
            continue;
        std::vector<std::string> cells;
        // Skipping the leading bar avoids an empty first cell. A bar at the very end of the line
        // adds no cell, because getline then finds nothing more to read.
        std::stringstream cut(line.substr(1));
        for (std::string cell; std::getline(cut, cell, '|');)
            cells.push_back(trim(cell));
        EXPECT_EQ(cells.size(), 4u) << line;
        // A row with another number of cells has been reported above and is left out, which keeps
        // the indexing in range.
        if (cells.size() == 4)
            rows.push_back(cells[0] + " | " + cells[1] + " | " + cells[3]);
    }
    return rows;
}

TEST(TokenKindsInReadme, ListsEveryKindWithTheOperationsOfTheTable)
{
    // The path is derived from this source file, so the test does not depend on the working
    // directory but needs the source tree where it was compiled.
    std::string here = __FILE__;
    std::string doc = here.substr(0, here.rfind('/')) + "/../../README.md";
    const std::vector<std::string> table = rows_from_table();
    // kinds has 19 entries, and "unknown" gets no row, which leaves 18. A fixed count also catches
    // a table and a document that lost the same kind.
    EXPECT_EQ(table.size(), 18u);
    // Order counts as well as content: the document must list the kinds by ascending type and the
    // operations in slot order.
    EXPECT_EQ(rows_from_document(doc), table);
}

} // namespace
