// The tokenxml reader on small documents: profiles, parameters, dates, the
// import window, the secrets of mobile-phone tokens and the refusals.
#include "tokenxml_documents.h"

#include "container_import/result_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// base64 of the bytes 01 AB FF
constexpr const char *secret_01abff = "Aav/";

// Pastes its arguments in without escaping, so they must already be valid XML. attrs has to bring
// physicaltype, without which a token is refused; specid may be left out.
std::string plain_token(const std::string &sn, const std::string &attrs, const std::string &inner)
{
    return "    <token sn=\"" + sn + "\" " + attrs + ">" + inner + "</token>\n";
}

// Tokens are placed inside a tokenlist here. The element adds no profile, so tests that need one
// put a tokenspec in front.
std::string in_tokenlist(const std::string &tokens)
{
    return "  <tokenlist>\n" + tokens + "  </tokenlist>\n";
}

// The parameters of a token can come from a named profile or from its own child elements. This
// test fixes which of them counts for each form of specid.
TEST(TokenxmlReader, ProfilePrecedence)
{
    // The three sources give different results, so kind and length reveal which one was used: own
    // elements give kind 2 and length 8, p1 gives 64 and 6, nospec gives 70 and 4.
    const std::string own = "<tokentype>1</tokentype><otplen>8</otplen>";
    const std::string p1 = "<spec id=\"p1\"><tokentype>2</tokentype><otplen>6</otplen></spec>";
    const std::string nospec = "<spec id=\"nospec\"><tokentype>20</tokentype>"
                               "<otplen>4</otplen></spec>";
    struct Case {
        const char *what;
        std::string specs;
        const char *specid;
        uint32_t kind;
        int32_t otp_len;
    };
    // The token carries its own elements in every case, yet they count just where specid is
    // "nospec" and no profile has that id. An empty or unknown specid does not fall back to them:
    // the block stays zero, which reads as kind 1 with length 0.
    const Case cases[] = {
        {"a named profile wins over own elements", p1, "p1", 64, 6},
        {"nospec without such a profile: own elements", p1, "nospec", 2, 8},
        {"nospec with a profile of that id: the profile", p1 + nospec, "nospec", 70, 4},
        {"empty specid: an all-zero block", p1, "", 1, 0},
        {"unknown specid: an all-zero block", p1, "p2", 1, 0},
        {"the id is compared exactly", p1, "P1", 1, 0},
    };
    for (const Case &c : cases) {
        scratch_dir dir;
        const std::string path = dir.write(
            "c.xml",
            tokenxml_document(
                "  <tokenspec>" + c.specs + "</tokenspec>\n" +
                in_tokenlist(plain_token(
                    "T1", std::string("specid=\"") + c.specid + "\" physicaltype=\"0\"", own))));
        tokenxml_read r;
        read_tokenxml(r, path);
        ASSERT_EQ(r.code, 0) << c.what;
        ASSERT_EQ(r.size(), 1u) << c.what;
        EXPECT_EQ(r[0].algorithm_kind, c.kind) << c.what;
        EXPECT_EQ(r[0].otp_len, c.otp_len) << c.what;
    }
}

// Runs the parameters through XML, reader and conversion into the record, with values that show
// trimming, cutting and the skipping of unknown elements.
TEST(TokenxmlReader, ParameterElementsFillTheirFields)
{
    // Longer than the 64 characters a suite keeps; the record must hold the first 64 and the file
    // is still read.
    const std::string long_suite(70, 'S');
    // Type and length have blanks and line breaks around them, which a number may have. rowstart
    // has two characters, of which the first is kept, and unknownparameter must be passed over
    // without an error.
    const std::string spec =
        "<spec id=\"all\">"
        "<tokentype> 2 </tokentype><algid>0</algid><otplen>\n8\n</otplen>"
        "<signsuite>OCRA-1:HOTP-SHA1-8:QA08</signsuite><cvssuite>" +
        long_suite +
        "</cvssuite>"
        "<crsuite>OCRA-1:HOTP-SHA1-6:QN08</crsuite><begintime>100</begintime>"
        "<intervaltime>60</intervaltime><maxcounter>-1</maxcounter>"
        "<initauthnum>4294967297</initauthnum><maxauthcnt>50</maxauthcnt><halen>7</halen>"
        "<haformat>3</haformat><cardrow>10</cardrow><cardcol>8</cardcol>"
        "<rowstart>AB</rowstart><colstart>1</colstart><lifetime>300</lifetime>"
        "<updatemode>2</updatemode><updatelimit>1</updatelimit>"
        "<updateresplen>6</updateresplen><puk1mode>1</puk1mode><puk1len>6</puk1len>"
        "<puk1itv>3600</puk1itv><puk2mode>2</puk2mode><puk2len>8</puk2len>"
        "<puk2itv>120</puk2itv><atid>9</atid><unknownparameter>5</unknownparameter></spec>";
    scratch_dir dir;
    // The token has no elements of its own, so whatever the record holds came from the profile
    // "all".
    const std::string path = dir.write(
        "c.xml", tokenxml_document(
                     "<tokenspec>" + spec + "</tokenspec>" +
                     in_tokenlist(plain_token("T1", "specid=\"all\" physicaltype=\"1\"", ""))));
    tokenxml_read r;
    read_tokenxml(r, path);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.size(), 1u);
    const pskc_record &rec = r[0];
    EXPECT_EQ(rec.algorithm_kind, 64u);
    EXPECT_EQ(rec.otp_len, 8);
    EXPECT_STREQ(rec.sig_suite, "OCRA-1:HOTP-SHA1-8:QA08");
    // cvssuite fills ha_suite; the names on the two sides differ.
    EXPECT_EQ(std::string(rec.ha_suite), long_suite.substr(0, 64));
    EXPECT_STREQ(rec.cr_suite, "OCRA-1:HOTP-SHA1-6:QN08");
    EXPECT_EQ(rec.time, 100);
    EXPECT_EQ(rec.time_interval, 60); // lifetime only counts for SMS tokens
    // The -1 of maxcounter arrives as the 32-bit pattern of all ones, read as unsigned.
    EXPECT_EQ(rec.max_counter, 4294967295u);
    EXPECT_EQ(rec.counter, 4294967297u);
    EXPECT_EQ(rec.number, 50);
    EXPECT_EQ(rec.ha_len, 7);
    EXPECT_EQ(rec.rcounter, 10);
    EXPECT_EQ(rec.ccounter, 8);
    EXPECT_EQ(rec.row_start, 'A');
    EXPECT_EQ(rec.col_start, '1');
    EXPECT_EQ(rec.update_mode, 2);
    EXPECT_EQ(rec.update_limit, 1);
    EXPECT_EQ(rec.upresp_len, 6);
    EXPECT_EQ(rec.puk_mode, 1);
    EXPECT_EQ(rec.puk_len, 6);
    EXPECT_EQ(rec.puk_interval, 3600);
    EXPECT_EQ(rec.puk2_mode, 2);
    EXPECT_EQ(rec.puk2_len, 8);
    EXPECT_EQ(rec.puk2_interval, 120);
    EXPECT_EQ(rec.mobile, 1u);
    // A token without a seed is read without complaint and its record has no secret.
    EXPECT_EQ(rec.secret, nullptr);
}

// For type 19 the lifetime is stored in the place of the time step as soon as its element is read.
// The outcome therefore depends on the order of the elements.
TEST(TokenxmlReader, SmsLifetimeIsTheTimeStep)
{
    struct Case {
        const char *params;
        int32_t interval;
    };
    // With type 19 already read, lifetime and intervaltime write the same field and the later one
    // wins: 300 after 60 leaves 300, the other way round leaves 60. If lifetime comes before the
    // type, the type is still 0 at that moment and the value is dropped. Type 1 ignores it
    // altogether.
    const Case cases[] = {
        {"<tokentype>19</tokentype><lifetime>300</lifetime>", 300},
        {"<tokentype>19</tokentype><intervaltime>60</intervaltime><lifetime>300</lifetime>", 300},
        {"<tokentype>19</tokentype><lifetime>300</lifetime><intervaltime>60</intervaltime>", 60},
        {"<lifetime>300</lifetime><tokentype>19</tokentype>", 0}, // type not known yet
        {"<tokentype>1</tokentype><lifetime>300</lifetime>", 0},
    };
    for (const Case &c : cases) {
        scratch_dir dir;
        // No profile has the id nospec in this document, so the token's own elements are used.
        const std::string path =
            dir.write("c.xml", tokenxml_document(in_tokenlist(plain_token(
                                   "T1", "specid=\"nospec\" physicaltype=\"0\"", c.params))));
        tokenxml_read r;
        read_tokenxml(r, path);
        ASSERT_EQ(r.code, 0) << c.params;
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].time_interval, c.interval) << c.params;
    }
}

// A date the record cannot hold marks the record unfit (read_pskc_rec
// refuses it); the token is read all the same.
TEST(TokenxmlReader, ValidityDates)
{
    struct Case {
        const char *birth;
        const char *death;
        // Seconds since 1970 in UTC as the record keeps them. 0 stands for no date, both when the
        // text is empty and when it is refused.
        uint32_t birth_seconds;
        uint32_t death_seconds;
        // 1 when a date given cannot be kept as it stands. The read as a whole still answers 0, so
        // this field is the trace that such a date leaves.
        uint32_t unfit;
    };
    // The fields are unsigned: 2038-01-19T03:14:08Z is 2147483648, one more than a signed 32-bit
    // number holds. An offset is taken off, so 02:00 at +02:00 is midnight UTC; a date without a
    // zone counts as UTC and a fraction of a second is dropped. The two ends differ beyond
    // 4294967295: a death one second later means no end and is accepted, while a birth at that
    // time marks the record unfit.
    const Case cases[] = {
        {"2020-01-01T00:00:00Z", "2020-01-01T00:00:00Z", 1577836800u, 1577836800u, 0},
        {"2038-01-19T03:14:08Z", "2039-01-01T00:00:00Z", 2147483648u, 2177452800u, 0},
        // the last second a u32 holds
        {"2106-02-07T06:28:15Z", "2106-02-07T06:28:15Z", 4294967295u, 4294967295u, 0},
        {"2020-01-01T02:00:00+02:00", "2020-01-01T00:00:00.5", 1577836800u, 1577836800u, 0},
        {"", "2106-02-07T06:28:16Z", 0, 0, 0}, // an end after the last second: none
        {"2106-02-07T06:28:16Z", "", 0, 0, 1},
        {"", "1971-01-01T00:00:00Z", 0, 0, 1},  // an end that would read as a lifetime
        {" 2020-01-01T00:00:00Z", "", 0, 0, 1}, // dates are not trimmed
        {"", "2020-01-01", 0, 0, 1},
        {"", "", 0, 0, 0},
    };
    for (const Case &c : cases) {
        scratch_dir dir;
        // The dates go in as they are, blanks included, because the leading blank of one case is
        // what it tests.
        const std::string inner =
            std::string("<birth>") + c.birth + "</birth><death>" + c.death + "</death>";
        const std::string path = dir.write(
            "c.xml",
            tokenxml_document(in_tokenlist(plain_token("T1", "physicaltype=\"0\"", inner))));
        tokenxml_read r;
        read_tokenxml(r, path);
        ASSERT_EQ(r.code, 0) << c.birth << " " << c.death;
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].birth, c.birth_seconds) << c.birth;
        EXPECT_EQ(r[0].death, c.death_seconds) << c.death;
        EXPECT_EQ(r[0].unfit, c.unfit) << c.birth << " " << c.death;
    }
}

// A token can carry a seed and a seedfactor, but the record has room for one secret. Which one it
// gets depends on physicaltype and, except for type 1, on the order in the file.
TEST(TokenxmlReader, MobileTokensKeepTheSeedfactor)
{
    // This value is the bytes 01 02 and the factor's is 01 AB FF, so the hex in the record tells
    // which of the two was kept.
    const std::string seed = std::string("<seed cipher=\"plain\"><value>AQI=</value></seed>");
    const std::string factor = std::string("<seedfactor cipher=\"plain\"><value>") + secret_01abff +
                               "</value></seedfactor>";
    struct Case {
        const char *physicaltype;
        std::string inner;
        const char *secret; // NULL: none
    };
    // Type 1 keeps the seedfactor in either order and has no secret when there is just a seed.
    // Types 0 and 2 store whatever comes, so the later element replaces the earlier: seed then
    // factor gives 01ABFF, factor then seed gives 0102.
    const Case cases[] = {
        {"1", seed, nullptr},           {"1", seed + factor, "01ABFF"},
        {"1", factor + seed, "01ABFF"}, {"0", seed, "0102"},
        {"0", seed + factor, "01ABFF"}, {"0", factor + seed, "0102"}, // the last one read
        {"2", seed + factor, "01ABFF"},
    };
    for (const Case &c : cases) {
        scratch_dir dir;
        const std::string attrs = std::string("physicaltype=\"") + c.physicaltype + "\"";
        const std::string path =
            dir.write("c.xml", tokenxml_document(in_tokenlist(plain_token("T1", attrs, c.inner))));
        tokenxml_read r;
        read_tokenxml(r, path);
        ASSERT_EQ(r.code, 0) << c.inner;
        ASSERT_EQ(r.size(), 1u);
        if (c.secret == nullptr)
            EXPECT_EQ(r[0].secret, nullptr) << c.physicaltype << " " << c.inner;
        else
            EXPECT_STREQ(r[0].secret, c.secret) << c.physicaltype << " " << c.inner;
        // Type 1 alone marks the record as mobile; 2 does not.
        EXPECT_EQ(r[0].mobile, std::string(c.physicaltype) == "1" ? 1u : 0u);
    }
}

// The window counts tokens by their place in the file, starting at 0.
TEST(TokenxmlReader, ImportWindow)
{
    std::string tokens;
    // The serial repeats the position, so the list of serials shows which tokens were let through
    // and in which order.
    for (int i = 0; i < 6; ++i)
        tokens += plain_token("T" + std::to_string(i), "physicaltype=\"0\"", "");
    scratch_dir dir;
    const std::string path = dir.write("c.xml", tokenxml_document(in_tokenlist(tokens)));
    struct Case {
        uint32_t start;
        uint32_t count;
        std::vector<std::string> serials;
    };
    // Start 2 with count 3 skips T0 and T1 and takes T2 to T4. The largest count serves as "all",
    // so start and count must not be added in a way that overflows. A window that runs past the
    // end gives what there is, and one that is empty or begins after the last token gives no
    // records and no error.
    const Case cases[] = {
        {2, 3, {"T2", "T3", "T4"}},
        {0, 0xFFFFFFFFu, {"T0", "T1", "T2", "T3", "T4", "T5"}},
        {4, 10, {"T4", "T5"}},
        {0, 0, {}},
        {6, 1, {}},
    };
    for (const Case &c : cases) {
        tokenxml_read r;
        read_tokenxml(r, path, nullptr, nullptr, c.start, c.count);
        ASSERT_EQ(r.code, 0);
        std::vector<std::string> serials;
        for (std::size_t i = 0; i < r.size(); ++i)
            serials.push_back(r[i].serial);
        EXPECT_EQ(serials, c.serials) << c.start << "+" << c.count;
    }
}

// Each document breaks one rule of the format, and the code has to say which kind of rule it was.
TEST(TokenxmlReader, RefusedDocuments)
{
    const std::string token = plain_token("T1", "physicaltype=\"0\"", "");
    struct Case {
        const char *what;
        std::string text;
        int code;
    };
    // The groups of codes: 65 for a missing version, 67 for an attribute that is missing or empty,
    // 33 for an element in the wrong place and for text that is no complete XML document, 34 for
    // an empty or impossible key detail. The empty file counts as incomplete XML. Among the
    // numbers, 4294967326 is 2^32 + 30: wrapped to 32 bits it would pass for a common 30-second
    // step.
    const Case cases[] = {
        {"no version", "<tokenxml>" + in_tokenlist(token) + "</tokenxml>", 65},
        {"empty encryptionkey cipher",
         tokenxml_document("<encryptionkey cipher=\" \"><keyname>k</keyname></encryptionkey>"), 67},
        {"spec without id", tokenxml_document("<tokenspec><spec/></tokenspec>"), 67},
        {"token without sn", tokenxml_document(in_tokenlist("<token sn=\"\" physicaltype=\"0\"/>")),
         67},
        {"token without physicaltype", tokenxml_document(in_tokenlist("<token sn=\"T1\"/>")), 67},
        {"parameter outside a block",
         tokenxml_document("<tokenlist><tokentype>1</tokentype></tokenlist>"), 33},
        {"value outside a token", tokenxml_document("<seed><value>AQI=</value></seed>"), 33},
        {"birth outside a token", tokenxml_document("<birth>2020-01-01T00:00:00Z</birth>"), 33},
        {"empty mackey", tokenxml_document("<mackey> </mackey>"), 34},
        {"empty keyname",
         tokenxml_document("<encryptionkey cipher=\"aes128-cbc\"><keyname/></encryptionkey>"), 34},
        {"empty salt",
         tokenxml_document("<encryptionkey cipher=\"aes128-cbc\"><salt/></encryptionkey>"), 34},
        {"empty cert",
         tokenxml_document("<encryptionkey cipher=\"rsa-1_5\"><cert/></encryptionkey>"), 34},
        {"negative iteration count",
         tokenxml_document(
             "<encryptionkey cipher=\"aes128-cbc\"><iterationcount>-1</iterationcount>"
             "</encryptionkey>"),
         34},
        {"iteration count past the cap",
         tokenxml_document("<encryptionkey cipher=\"aes128-cbc\"><iterationcount>10000001"
                           "</iterationcount></encryptionkey>"),
         34},
        // numbers strtol would read in part, or wrap to another value
        {"a parameter with trailing letters",
         tokenxml_document(
             in_tokenlist(plain_token("T1", "physicaltype=\"0\"", "<otplen>6abc</otplen>"))),
         KC_BAD_NUMBER_VALUE},
        {"a time step beyond 32 bits",
         tokenxml_document(in_tokenlist(
             plain_token("T1", "physicaltype=\"0\"", "<intervaltime>4294967326</intervaltime>"))),
         KC_BAD_NUMBER_VALUE},
        {"a negative first counter",
         tokenxml_document(in_tokenlist(
             plain_token("T1", "physicaltype=\"0\"", "<initauthnum>-1</initauthnum>"))),
         KC_BAD_NUMBER_VALUE},
        {"a first counter beyond 63 bits",
         tokenxml_document(in_tokenlist(plain_token(
             "T1", "physicaltype=\"0\"", "<initauthnum>9223372036854775808</initauthnum>"))),
         KC_BAD_NUMBER_VALUE},
        {"an SMS lifetime with a unit",
         tokenxml_document(in_tokenlist(plain_token(
             "T1", "physicaltype=\"0\"", "<tokentype>19</tokentype><lifetime>300s</lifetime>"))),
         KC_BAD_NUMBER_VALUE},
        {"a physicaltype that is no number",
         tokenxml_document(in_tokenlist(plain_token("T1", "physicaltype=\"1x\"", ""))),
         KC_BAD_NUMBER_VALUE},
        {"cut inside tokenlist", "<tokenxml version=\"1\"><tokenlist>" + token, 33},
        {"not XML", "tokenxml version=1", 33},
        {"empty file", "", 33},
    };
    for (const Case &c : cases) {
        scratch_dir dir;
        tokenxml_read r;
        read_tokenxml(r, dir.write("c.xml", c.text));
        // The reader's own code comes through directly here, unlike refusals by the import step,
        // which show as 36.
        EXPECT_EQ(r.code, c.code) << c.what;
        // Stays 0 because the import step raised no objection; the document was refused while
        // being read.
        EXPECT_EQ(r.import_error, 0) << c.what;
    }
}

// The counterpart of the refusals above: input that looks doubtful but has to be read, so a
// stricter check added later would fail here.
TEST(TokenxmlReader, AcceptedOddities)
{
    const std::string token = plain_token("T1", "physicaltype=\"0\"", "");
    struct Case {
        const char *what;
        std::string text;
        // Tokens expected from the file. It matters most where the answer is 0, since there
        // success and "nothing found" look the same from the code.
        std::size_t tokens;
    };
    // Element names match in any letter case but have to be without a namespace. With
    // xmlns="urn:x" none is recognised, so the file reads as one without tokens and even its token
    // is passed over silently. An empty version passes although a missing one is refused with 65.
    // An empty number element, a plus sign and blanks around a number or physicaltype are accepted
    // too.
    const Case cases[] = {
        {"unknown elements anywhere",
         tokenxml_document(
             "<note>x<b>y</b></note>" +
             in_tokenlist(plain_token("T1", "physicaltype=\"0\"", "<extra>1</extra>"))),
         1},
        {"element names in other letter case",
         tokenxml_document("<TokenList>" + plain_token("T1", "physicaltype=\"0\"", "") +
                           "</TokenList>"),
         1},
        {"a default namespace hides every element",
         "<tokenxml xmlns=\"urn:x\" version=\"1\">" + in_tokenlist(token) + "</tokenxml>", 0},
        {"an empty version", "<tokenxml version=\"\">" + in_tokenlist(token) + "</tokenxml>", 1},
        {"no tokens", tokenxml_document(""), 0},
        {"an empty parameter, a signed one and blanks around one",
         tokenxml_document(in_tokenlist(
             plain_token("T1", "physicaltype=\" 0 \"",
                         "<otplen></otplen><begintime>-5</begintime><halen> +7 </halen>"))),
         1},
        {"iteration count 0: the default count",
         tokenxml_document("<encryptionkey cipher=\"aes128-cbc\"><iterationcount>0</iterationcount>"
                           "</encryptionkey>"),
         0},
    };
    for (const Case &c : cases) {
        scratch_dir dir;
        tokenxml_read r;
        read_tokenxml(r, dir.write("c.xml", c.text));
        EXPECT_EQ(r.code, 0) << c.what;
        EXPECT_EQ(r.size(), c.tokens) << c.what;
    }
}

// Collects the answers to missing arguments. They are checked before any work is done, so a caller
// gets a code instead of a crash.
TEST(TokenxmlReader, FileAndArgumentCodes)
{
    tokenxml_token_list *tokens = new_tokenxml_token_list();
    // The output list is looked at first: a null list gives 86, and the same holds further down
    // for a path that does not exist.
    EXPECT_EQ(read_tokenxml_file("x.xml", nullptr, nullptr, nullptr, 0, 1), 86);
    EXPECT_EQ(read_tokenxml_file(nullptr, nullptr, nullptr, tokens, 0, 1), 2);
    EXPECT_EQ(read_tokenxml_file("", nullptr, nullptr, tokens, 0, 1), 2);
    // A path that cannot be opened gives 3, apart from the 2 for a path that is null or empty.
    EXPECT_EQ(read_tokenxml_file("/nonexistent/c.xml", nullptr, nullptr, tokens, 0, 1), 3);
    EXPECT_TRUE(tokens->empty());
    free_tokenxml_token_list(&tokens);

    pskc_record_list *records = new_record_list();
    EXPECT_EQ(read_tokenxml_records("/nonexistent/c.xml", nullptr, nullptr, records, 0, 1), 3);
    EXPECT_EQ(read_tokenxml_records("/nonexistent/c.xml", nullptr, nullptr, nullptr, 0, 1), 86);
    free_pskc_record_list(&records);

    tokenxml_reader *reader = nullptr;
    // The place for the new reader is missing, so there is nowhere to put it: 5, the same code the
    // setters give for a null reader.
    EXPECT_EQ(new_kc_reader(nullptr, tokenxml_validator, tokenxml_start_element,
                            tokenxml_end_element, tokenxml_elements),
              5);
    ASSERT_EQ(new_kc_reader(&reader, tokenxml_validator, tokenxml_start_element,
                            tokenxml_end_element, tokenxml_elements),
              0);
    // A null container answers 1 when the reader exists. When both are null the reader is checked
    // first and the answer is 5.
    EXPECT_EQ(kc_reader_set_container(reader, nullptr), 1);
    EXPECT_EQ(kc_reader_set_container(nullptr, nullptr), 5);
    EXPECT_EQ(kc_reader_set_callback(nullptr, nullptr, nullptr), 5);
    // A null reader counts as not ok, and its error text is empty rather than null, so it can be
    // printed.
    EXPECT_EQ(kc_reader_ok(nullptr), 0);
    EXPECT_STREQ(kc_reader_error_text(nullptr), "");
    // There is nothing to compare; the call just has to return.
    kc_reader_feed(nullptr, "x", 1);
    // Freeing also sets the caller's pointer to null, which is what makes the second call
    // harmless. A null address is accepted as well.
    free_tokenxml_reader(&reader);
    EXPECT_EQ(reader, nullptr);
    free_tokenxml_reader(&reader);
    free_tokenxml_reader(nullptr);
}

// Names beyond 32 characters are cut, not refused. For the serial that matters later, so the
// record is marked; for profile ids it means that two long ids can become equal.
TEST(TokenxmlReader, LongNamesAreCut)
{
    const std::string sn(40, 'N');
    // This id and the token's specid share their first 32 characters and differ after them,
    // "12345678" against "xyz".
    const std::string id = std::string(32, 'p') + "12345678";
    scratch_dir dir;
    // The version is 20 characters long and must not cause a refusal either.
    const std::string path = dir.write(
        "c.xml", "<tokenxml version=\"12345678901234567890\"><tokenspec><spec id=\"" + id +
                     "\"><tokentype>1</tokentype></spec></tokenspec>" +
                     in_tokenlist(plain_token(
                         sn, "specid=\"" + std::string(32, 'p') + "xyz\" physicaltype=\"0\"", "")) +
                     "</tokenxml>");
    tokenxml_read r;
    read_tokenxml(r, path);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(std::string(r[0].serial), sn.substr(0, 32));
    EXPECT_EQ(r[0].unfit, 1u);          // a cut serial is no serial to import under
    // Kind 2 comes from tokentype 1 in the profile. Without a match the block would be zero and
    // the kind 1.
    EXPECT_EQ(r[0].algorithm_kind, 2u); // both ids keep their first 32 characters
}

// Checks how the children of encryptionkey settle the protection mode, straight from the context,
// since the mode does not appear in a record.
TEST(TokenxmlReader, ProtectionModeOfTheLastKeyElement)
{
    struct Case {
        const char *children;
        // As the cases show: 0 when no child sets it, 1 after a keyname, 2 after a salt, 3 after a
        // cert.
        int32_t mode;
        int32_t cipher;
    };
    // Each of these children overwrites the mode, so the order counts: keyname then salt gives 2,
    // salt then keyname gives 1. iterationcount and keylength are details and leave it alone. The
    // cipher comes from the attribute and is the same throughout.
    const Case cases[] = {
        {"", 0, 2},
        {"<keyname>k</keyname>", 1, 2},
        {"<keyname>k</keyname><salt>AAAA</salt>", 2, 2},
        {"<salt>AAAA</salt><keyname>k</keyname>", 1, 2},
        {"<cert>AAAA</cert>", 3, 2},
        {"<keyname>k</keyname><cert>AAAA</cert>", 3, 2},
        {"<iterationcount>1000</iterationcount><keylength>16</keylength>", 0, 2},
    };
    for (const Case &c : cases) {
        const std::string text = tokenxml_document(
            std::string("<encryptionkey cipher=\"aes128-cbc\">") + c.children + "</encryptionkey>");
        tokenxml_context *context = nullptr;
        ASSERT_EQ(new_tokenxml_context(&context), 0);
        tokenxml_reader *reader = nullptr;
        ASSERT_EQ(new_kc_reader(&reader, tokenxml_validator, tokenxml_start_element,
                                tokenxml_end_element, tokenxml_elements),
                  0);
        // The reader fills this context while it is fed, so the context has to live until the
        // feeding is done.
        kc_reader_set_container(reader, context);
        kc_reader_feed(reader, text.data(), text.size());
        kc_reader_feed(reader, "", 0);
        // The document has no token, so no secret has to be decrypted, and the key name k does not
        // have to lead to a file.
        EXPECT_EQ(kc_reader_ok(reader), 1) << c.children;
        EXPECT_EQ(context->protection.mode, c.mode) << c.children;
        EXPECT_EQ(context->protection.cipher, c.cipher) << c.children;
        EXPECT_STREQ(context->version, "1.0");
        // The reader goes first, as it was given the context.
        free_tokenxml_reader(&reader);
        free_tokenxml_context(&context);
    }
}

// The callback is asked once a token is complete and decides whether it enters the list. The
// answer for T2, the middle one, varies, so the effect on the tokens before and after it can be
// seen.
TEST(TokenxmlReader, CallbackDropsOrStops)
{
    const std::string text = tokenxml_document(in_tokenlist(
        plain_token("T1", "physicaltype=\"0\"", "") + plain_token("T2", "physicaltype=\"0\"", "") +
        plain_token("T3", "physicaltype=\"0\"", "")));
    struct Case {
        int answer_for_t2;
        int code;
        std::size_t kept;
        std::size_t seen;
    };
    // Keep: all three are seen and kept. Drop: T2 is left out and reading goes on, so 2 kept of 3
    // seen. Stop: T2 is seen but not kept and T3 is not reached, so 1 kept and 2 seen, with code
    // 36.
    const Case cases[] = {
        {PACKAGE_KEEP, 0, 3, 3}, {PACKAGE_DROP, 0, 2, 3}, {PACKAGE_STOP, 36, 1, 2}};
    for (const Case &c : cases) {
        struct State {
            int answer;
            // The braces below set answer alone; seen starts from this 0 in each case.
            std::size_t seen = 0;
        } state{c.answer_for_t2};
        tokenxml_context *context = nullptr;
        ASSERT_EQ(new_tokenxml_context(&context), 0);
        tokenxml_reader *reader = nullptr;
        ASSERT_EQ(new_kc_reader(&reader, tokenxml_validator, tokenxml_start_element,
                                tokenxml_end_element, tokenxml_elements),
                  0);
        kc_reader_set_container(reader, context);
        // The function captures nothing, so it can be passed as a plain function pointer. The
        // counters reach it through the user pointer, and state must live as long as the reader
        // can call back.
        kc_reader_set_callback(
            reader,
            [](void *user, tokenxml_context *, tokenxml_token *token) {
                auto *s = static_cast<State *>(user);
                ++s->seen;
                // The other tokens get 0, which is PACKAGE_KEEP.
                return std::string(token->sn) == "T2" ? s->answer : 0;
            },
            &state);
        kc_reader_feed(reader, text.data(), text.size());
        kc_reader_feed(reader, "", 0);
        EXPECT_EQ(kc_reader_ok(reader), c.code == 0 ? 1 : 0);
        EXPECT_EQ(reader->error, c.code);
        // Stopping does not empty the list: T1, accepted before the stop, is still there.
        EXPECT_EQ(context->tokens->size(), c.kept);
        EXPECT_EQ(state.seen, c.seen);
        free_tokenxml_reader(&reader);
        free_tokenxml_context(&context);
    }
}

} // namespace
