// From tokenxml tokens to import records: the algorithm kind of a
// (tokentype, algid) pair, and every field of a token in its record.
#include "container_import/import_records.h"
#include "container_import/tokenxml_import.h"
#include "container_import/tokenxml_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Checks the mapping from both halves of the pair; the type alone does not settle the kind.
TEST(TokenxmlKinds, TypeAndHashSelectTheAlgorithmKind)
{
    struct Case {
        int32_t tokentype;
        int32_t algid;
        uint32_t kind;
    };
    // The kinds follow no formula, so each known type is listed with the hash it requires: 66 for
    // the sm3 types, 0 for the others. Type 17 takes either and gets a different kind for each.
    // The two failures stay distinct: 0 for a known type with the wrong hash, 128 for an unknown
    // type. The type is signed, so -1 must also end as 128.
    const Case cases[] = {
        {0, 0, 1},    // hotp
        {1, 0, 2},    // totp
        {2, 0, 64},   // rv5
        {17, 66, 68}, // vxtotp-sm3
        {17, 0, 69},  // vxtotp-sha1
        {19, 0, 66},  // smsotp
        {20, 0, 70},  // normalcard
        {21, 0, 72},  // the format's 21 is the HA card...
        {22, 0, 71},  // ...and 22 the matrix card
        {23, 66, 67}, // rv5sm3
        {24, 66, 76}, // rv5thsm3
        {25, 66, 65}, // totp-sm3
        {26, 66, 74}, // rv5hsm3
        {27, 0, 73},  // rv5h
        {28, 0, 75},  // rv5th
        {29, 66, 77}, // rv5th_sm3_kdz
        // a known type with another hash: invalid
        {0, 66, 0},
        {1, 1, 0},
        {17, 1, 0},
        {21, 66, 0},
        {23, 0, 0},
        {29, 0, 0},
        // types the format does not have
        {3, 0, 128},
        {16, 0, 128},
        {18, 0, 128},
        {30, 66, 128},
        {128, 0, 128},
        {-1, 0, 128},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tokenxml_algorithm_kind(c.tokentype, c.algid), c.kind)
            << c.tokentype << "/" << c.algid;
}

// Fills the fields with values that mostly differ from one another, so that a value copied into
// the wrong record field shows up.
TEST(TokenxmlConversion, EveryFieldOfTheBlock)
{
    tokenxml_token_list *tokens = new_tokenxml_token_list();
    tokenxml_token *token = new_tokenxml_token();
    std::strcpy(token->sn, "SN-1");
    // The seed is a heap copy held by pointer, while sn is written into storage the token already
    // has.
    token->seed = strdup("01ABFF");
    token->birth = 1577836800;
    // The largest 32-bit unsigned value, which a signed field on the way would turn into -1.
    token->death = 4294967295u;
    token->physicaltype = 1;
    key_spec &s = token->spec;
    s.tokentype = 2;
    s.algid = 0;
    s.otplen = 8;
    std::strcpy(s.crsuite, "OCRA-1:HOTP-SHA1-6:QN08");
    std::strcpy(s.signsuite, "OCRA-1:HOTP-SHA1-8:QA08");
    s.begintime = 100;
    s.intervaltime = 60;
    s.maxcounter = -1;
    // This is 2^32 + 1; cut to 32 bits on the way it would arrive as 1.
    s.initauthnum = 4294967297LL;
    s.maxauthcnt = 50;
    s.halen = 7;
    s.haformat = 3;
    s.cardrow = 10;
    s.cardcol = 8;
    std::strcpy(s.rowstart, "A");
    std::strcpy(s.colstart, "1");
    // Set next to an intervaltime of 60 to show that the conversion takes the time step from
    // intervaltime: the record must say 60, not 300.
    s.lifetime = 300;
    s.updatemode = 2;
    s.updatelimit = 1;
    s.updateresplen = 6;
    s.puk1mode = 1;
    s.puk1len = 6;
    s.puk1itv = 3600;
    s.puk2mode = 2;
    s.puk2len = 8;
    s.puk2itv = 120;
    s.atid = 9;
    // From here on the list holds the token; freeing the list at the end is the only release.
    push_record(tokens, token);
    push_record(tokens, new_tokenxml_token()); // all zero: hotp, nothing else

    pskc_record_list *records = new_record_list();
    ASSERT_EQ(tokens_to_pskc_records(tokens, records), 0);
    ASSERT_EQ(records->size(), 2u);
    // Records keep the order of the tokens, so index 0 is the filled token and index 1 the empty
    // one.
    const pskc_record &r = *(*records)[0];
    EXPECT_EQ(r.algorithm_kind, 64u);
    EXPECT_STREQ(r.serial, "SN-1");
    EXPECT_STREQ(r.secret, "01ABFF");
    EXPECT_EQ(r.birth, 1577836800u);
    EXPECT_EQ(r.death, 4294967295u);
    EXPECT_EQ(r.otp_len, 8);
    EXPECT_EQ(r.counter, 4294967297u);
    EXPECT_EQ(r.max_counter, 4294967295u); // -1, zero-extended
    EXPECT_EQ(r.time, 100);
    EXPECT_EQ(r.time_interval, 60);
    // Nothing set in the block above feeds the drift, so it stays 0.
    EXPECT_EQ(r.time_drift, 0);
    EXPECT_EQ(r.update_mode, 2);
    EXPECT_EQ(r.upresp_len, 6);
    EXPECT_EQ(r.update_limit, 1);
    EXPECT_EQ(r.puk_mode, 1);
    EXPECT_EQ(r.puk_len, 6);
    EXPECT_EQ(r.puk_interval, 3600);
    EXPECT_EQ(r.puk2_mode, 2);
    EXPECT_EQ(r.puk2_len, 8);
    EXPECT_EQ(r.puk2_interval, 120);
    // The names differ between the two sides: maxauthcnt arrives as number, cardrow and cardcol as
    // rcounter and ccounter.
    EXPECT_EQ(r.number, 50);
    EXPECT_EQ(r.rcounter, 10);
    EXPECT_EQ(r.ccounter, 8);
    // The record keeps a single character where the block has a text.
    EXPECT_EQ(r.row_start, 'A');
    EXPECT_EQ(r.col_start, '1');
    EXPECT_EQ(r.ha_len, 7);
    // Comes from physicaltype 1; the second token, with type 0, has 0 here.
    EXPECT_EQ(r.mobile, 1u);
    EXPECT_STREQ(r.cr_suite, "OCRA-1:HOTP-SHA1-6:QN08");
    EXPECT_STREQ(r.sig_suite, "OCRA-1:HOTP-SHA1-8:QA08");
    EXPECT_EQ(r.ha_suite, nullptr); // empty texts stay NULL

    const pskc_record &z = *(*records)[1];
    // Type 0 with hash 0 is a valid pair, so an untouched token converts as kind 1 rather than
    // being refused.
    EXPECT_EQ(z.algorithm_kind, 1u);
    EXPECT_EQ(z.serial, nullptr);
    EXPECT_EQ(z.secret, nullptr);
    EXPECT_EQ(z.otp_len, 0); // no default length for tokenxml
    EXPECT_EQ(z.mobile, 0u);

    // A missing list on either side is refused with 86, and the records already converted stay as
    // they were.
    EXPECT_EQ(tokens_to_pskc_records(nullptr, records), 86);
    EXPECT_EQ(tokens_to_pskc_records(tokens, nullptr), 86);
    EXPECT_EQ(records->size(), 2u);
    free_pskc_record_list(&records);
    free_tokenxml_token_list(&tokens);
}

} // namespace
